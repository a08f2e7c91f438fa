/*
 * Loads the sample universe's planet, cockpit and waypoint content through the resource manager
 * and checks that the visuals classes find what they name. The fixture points the manager at the
 * content's resource directory, with a recording device standing in for the screen, and takes it
 * all down after each test. The tests build the game's own objects and follow them to the models,
 * pictures and emitters they hold. Casts serve as checks throughout: a null pointer or an object
 * of another class both come out null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/AvatarLoader.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/render/ParticleEmitterNode.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/ResourceManager.h"
#include "game/visuals/CockpitAvatar.h"
#include "game/visuals/CornflakeDraw.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/TeleportDynamics.h"
#include "support/GraphicsTesting.h"

namespace
{
// The sample universe's resources, searched where the generator wrote them.
class SceneryContentTest : public ::testing::Test
{
protected:
    SceneryContentTest()
    {
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(
            (std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource").c_str());
    }
    ~SceneryContentTest() override
    {
        // Taken down from user to owner: the properties, which hand out loaded models, then the
        // test resources, and the manager last.
        qcPlanetProperties::Destroy();
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }

    static bool IsPicture(const std::string& url, unsigned side = 64)
    {
        // A cast from null gives null, so a picture that fails to load and a resource of another
        // type both return false.
        auto* bitmap = dynamic_cast<KcBitmap*>(KcResourceManager::Instance().Load(("bitmap:" + url).c_str()));
        return bitmap && bitmap->Width() == side && bitmap->Height() == side;
    }

    // Members outlive the destructor's body, so the device is still there while the resources are
    // purged.
    KcRecordingDeviceScope m_device;
};

TEST_F(SceneryContentTest, ThePlanetLooksNameModelsAndPicturesThatLoad)
{
    const qcPlanetProperties& properties = *qcPlanetProperties::Create();
    EXPECT_GE(properties.NumRock(), 2u);
    EXPECT_GE(properties.NumGas(), 2u);
    EXPECT_GE(properties.NumAtmosphere(), 1u);
    EXPECT_EQ(properties.DetailSwitch().Count(), 3u);
    EXPECT_GT(properties.Colours().Count(), 0u);
    EXPECT_GT(properties.MaxRings(), 0);
    EXPECT_GT(properties.AtmosphereHeight(), 1.0f);
    ASSERT_EQ(properties.Models().Count(), 3u);
    // Starting from 0 makes the first level prove it has vertices at all; each later level must
    // then have strictly more than the one before.
    unsigned previous = 0;
    for (unsigned level = 0; level < 3; ++level) {
        const auto* model = dynamic_cast<KcModel*>(properties.Model(level));
        ASSERT_NE(model, nullptr) << level;
        ASSERT_EQ(model->Surfaces().Count(), 1u) << level;
        // Finer at each level.
        const unsigned vertices = model->Surfaces()[0]->NumVertices();
        EXPECT_GT(vertices, previous) << level;
        previous = vertices;
    }
    for (const char* name : {"sun_halo", "sun_red", "sun_yellow", "sun_blue", "planethalo", "ring", "rock_basalt",
                             "gas_amber", "air_clouds"}) {
        EXPECT_TRUE(IsPicture(std::string("/images/planets/") + name)) << name;
    }
}

TEST_F(SceneryContentTest, TheCockpitSceneAndTheWaypointBoxLoad)
{
    qcCockpitAvatar cockpit;
    ASSERT_NE(cockpit.FirstChildNode(), nullptr);
    const auto* canopy = dynamic_cast<const KcModelNode*>(cockpit.FindChildByClass(KcModelNode::StaticClassID()));
    ASSERT_NE(canopy, nullptr);
    ASSERT_NE(canopy->Model(), nullptr);
    EXPECT_GT(canopy->Model()->Surfaces().Count(), 0u);
    qcWaypointAvatar waypoint;
    const auto* box = dynamic_cast<const KcModelNode*>(waypoint.FirstChildNode());
    // The && stops at a missing node, so one assertion guards both pointers that the next line
    // follows.
    ASSERT_TRUE(box && box->Model());
    EXPECT_EQ(box->Model()->Surfaces().Count(), 1u);
}

TEST_F(SceneryContentTest, TheCockpitCarriesTheDustAsFlakesAndTheCloudsHaveTheirWisps)
{
    qcCockpitAvatar cockpit;
    const auto* node =
        dynamic_cast<const KcParticleEmitterNode*>(cockpit.FindChildByClass(KcParticleEmitterNode::StaticClassID()));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->Emitter(), nullptr);
    EXPECT_TRUE(node->Emitter()->Eternal());
    // The emitter hands out its dynamics and draw as base classes; the casts show which kinds the
    // content chose.
    const auto* dust = dynamic_cast<const qcTeleportDynamics*>(node->Emitter()->Dynamics());
    ASSERT_NE(dust, nullptr);
    EXPECT_GT(dust->MaxParticles(), 1000u);
    EXPECT_NE(dynamic_cast<const qcCornflakeDraw*>(node->Emitter()->Draw()), nullptr);
    EXPECT_EQ(node->RenderPosition(), qcCornflakeDraw::flake_render_order);
    EXPECT_NE(qcCornflakeDraw::Texture(), nullptr);
    // These pictures are 128 pixels square, twice the side that IsPicture takes by default.
    for (const char* name : {"cornflakes", "cornflake_masks", "cloud"}) {
        EXPECT_TRUE(IsPicture(std::string("/images/sfx/") + name, 128)) << name;
    }
}
}  // namespace
