/*
 * Builds sun avatars on a recording graphics device and checks what they hold and draw. The
 * fixture sets up planet properties and the planets' avatar over resources in a temporary folder.
 * Each test then makes a sun, puts an avatar over it and reads back its shader, flares and random
 * draws. A sun avatar takes one of the shared hidden planets while it lives, so the count of
 * hidden planets also shows whether it was cleaned up.
 */
#include "VisualsTesting.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/render/Shader.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "game/universe/Sun.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/PlanetsAvatar.h"
#include "game/visuals/SunAvatar.h"
#include "support/SceneTesting.h"

namespace
{
using E = KcGraphicsEngine;
using tVector = E::tVector;

class SunAvatarTest : public VisualsTest
{
protected:
    SunAvatarTest()
    {
        WriteModel("tint", "planet0");
        WritePlanets("planet_models[]=model:/models/planet0\r\nplanet_models[]=model:/models/planet0\r\n"
                     "planet_models[]=model:/models/planet0\r\n");
        // The base class has already entered the folder and m_device is already built, so both
        // singletons find their files and a device. The destructor takes them down in reverse
        // order.
        qcPlanetProperties::Create();
        qcPlanetsAvatar::Create();
        KResetSceneEngine(1.0f);
    }
    ~SunAvatarTest() override
    {
        qcPlanetsAvatar::Destroy();
        qcPlanetProperties::Destroy();
    }
    SunAvatarTest(const SunAvatarTest&) = delete;
    SunAvatarTest& operator=(const SunAvatarTest&) = delete;

    // The caller keeps the sun: an avatar gets only the raw pointer, so the sun is declared first
    // and outlives it.
    static std::unique_ptr<qcSun> MakeSun(unsigned sun_class, float radius)
    {
        auto sun = std::make_unique<qcSun>();
        sun->SetClass(static_cast<qcSun::eClass>(sun_class));
        sun->SetRadius(radius);
        return sun;
    }

    KcRecordingDeviceScope m_device;
};

TEST_F(SunAvatarTest, TheBodyCarriesTheSunTextureOfItsClassSelfLit)
{
    struct sCase
    {
        unsigned sun_class;
        const char* texture;
    };
    for (const sCase& c : {sCase{2, "sun_blue"}, sCase{3, "sun_yellow"}, sCase{6, "sun_yellow"}, sCase{7, "sun_red"}}) {
        auto sun = MakeSun(c.sun_class, 500);
        qcSunAvatar avatar(sun.get());
        EXPECT_FLOAT_EQ(avatar.Scale().x, 500.0f);
        EXPECT_FLOAT_EQ(avatar.Radius(), 1.4f);
        ASSERT_NE(avatar.Shader(), nullptr);
        ASSERT_EQ(avatar.Shader()->NumLayers(), 1u);
        const KiShader::cLayer& layer = *avatar.Shader()->Layer(0);
        EXPECT_TRUE(layer.Flags().IsSet(KiShader::cLayer::F_SelfIlluminated));
        ASSERT_NE(layer.Texture().Image(), nullptr);
        EXPECT_EQ(std::string(layer.Texture().Image()->Name().CString()),
                  std::string("texture:/images/planets/") + c.texture);
        // The avatar dies at the end of each pass, so the count is 1 every time and does not climb
        // to 4.
        EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 1u);
    }
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 0u);
}

TEST_F(SunAvatarTest, AfterOneHundredAndFiftySecondsTheFlaresLieOppositeAndSizedApart)
{
    auto sun = MakeSun(4, 100);
    qcSunAvatar avatar(sun.get());
    avatar.SetPosition(tVector(0, 0, 5000));
    {
        // 1500 ticks of 100 milliseconds make the 150 seconds of the test's name.
        KcGameFrames frames(100);
        for (int i = 0; i < 1500; ++i) {
            frames.Tick();
            avatar.Prepare();
        }
    }
    // Each turns 90 degrees, in opposite senses.
    EXPECT_NEAR(avatar.FlareAngle(), M_PI / 2, 1e-4);
    // The two flares counted below must come from the single Render that follows.
    m_device->Forget();
    E& engine = E::Instance();
    engine.SetTransform(avatar.WorldTransform());
    avatar.Render(engine);
    std::vector<const KcRecordingGraphicsDevice::sPrimitive*> flares;
    for (const auto& primitive : m_device->Primitives()) {
        if (primitive.m_texture == qcPlanetProperties::sun_halo_url) {
            flares.push_back(&primitive);
        }
    }
    ASSERT_EQ(flares.size(), 2u);
    const KcRect<float> first = KBoundsOf(*flares[0]);
    const KcRect<float> second = KBoundsOf(*flares[1]);
    EXPECT_NEAR((second.right - second.left) / (first.right - first.left), 1.05f, 1e-3f);
    EXPECT_FALSE(m_device->SurfaceDraws().empty());
}

TEST_F(SunAvatarTest, TheFlaresTakeTheClassColourWithoutMovingTheGamesRandomSequence)
{
    auto sun = MakeSun(5, 100);
    KSRand(77);
    const int expected = KRand();
    // Seeding again with 77 makes the next draw equal expected, unless building the avatar draws
    // from the same sequence.
    KSRand(77);
    qcSunAvatar avatar(sun.get());
    EXPECT_EQ(KRand(), expected);
    EXPECT_EQ(avatar.FlareColour(0), avatar.FlareColour(1));
    const KcColour& low = qcSun::m_colours[5][0];
    const KcColour& high = qcSun::m_colours[5][1];
    // The class's two colours may come in either order, hence min and max; the margin allows for
    // rounding.
    EXPECT_GE(avatar.FlareColour(0).g, std::min(low.g, high.g) - 1e-6f);
    EXPECT_LE(avatar.FlareColour(0).g, std::max(low.g, high.g) + 1e-6f);
}

TEST_F(SunAvatarTest, AnAvatarMadeByClassNameFreesItsOwnSun)
{
    auto* avatar = dynamic_cast<qcSunAvatar*>(KcRegistry::Instance().CreateInstance(KcString("qcSunAvatar")));
    ASSERT_NE(avatar, nullptr);
    EXPECT_NE(avatar->Sun(), nullptr);
    // Only the avatar is deleted, since the sun it came with belongs to it.
    delete avatar;
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 0u);
}
}  // namespace
