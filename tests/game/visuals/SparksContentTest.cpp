/*
 * Loads the sample universe's alien swarm and its disruptor and infection effects, and checks that
 * each is built from the expected classes and has its textures. The swarm test goes from the
 * ship's file to the avatar's scene and on to its emitter, dynamics and draw. The effects are
 * created straight from their URLs. Each step is asserted before the next follows its pointer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/render/AvatarLoader.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/ParticleDrawBillBoard.h"
#include "engine/resources/ResourceManager.h"
#include "game/visuals/AlienSwarmAvatar.h"
#include "game/visuals/AlienSwarmDraw.h"
#include "game/visuals/AlienSwarmDynamics.h"
#include "game/visuals/DisruptorDynamics.h"
#include "game/visuals/ElectricEffectAvatar.h"
#include "support/GraphicsTesting.h"

namespace
{
// The sample universe's swarm avatar and crackles, where the generator wrote them.
class SparksContentTest : public ::testing::Test
{
protected:
    SparksContentTest()
    {
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(Resources().c_str());
    }
    ~SparksContentTest() override
    {
        // The purge needs the manager still running, and the device, being a member, outlasts both
        // calls.
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }
    static std::filesystem::path Resources() { return std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource"; }

    KcRecordingDeviceScope m_device;
};

TEST_F(SparksContentTest, TheSwarmWearsItsMotesAndTheLensFlaresHaveTheirPicture)
{
    // Read as plain text, not through the resource manager: the name must stand directly under its
    // section header, with both lines ending in CR LF. A file that cannot be opened leaves the
    // text empty and fails the search.
    std::ifstream file(Resources() / "sims" / "ships" / "alien_swarm.ini");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("[Avatar]\r\nname=lws:/sfx/alien_swarm/swarm\r\n"), std::string::npos);
    KcAvatarLoader loader;
    // This pointer owns the whole scene; the swarm, emitter and draw below are borrowed from it.
    std::unique_ptr<KiSceneNode> avatar(loader.Load("lws:/sfx/alien_swarm/swarm", false, false, true));
    ASSERT_NE(avatar, nullptr);
    const auto* swarm = dynamic_cast<const qcAlienSwarmAvatar*>(avatar->FirstChildNode());
    ASSERT_NE(swarm, nullptr);
    EXPECT_FLOAT_EQ(swarm->Scale().x, 0.4f) << "the cloud within the swarm's radius";
    ASSERT_NE(swarm->Emitter(), nullptr);
    EXPECT_TRUE(swarm->Emitter()->Eternal());
    EXPECT_NE(dynamic_cast<const qcAlienSwarmDynamics*>(swarm->Emitter()->Dynamics()), nullptr);
    const auto* draw = dynamic_cast<const qcAlienSwarmDraw*>(swarm->Emitter()->Draw());
    ASSERT_NE(draw, nullptr);
    EXPECT_GT(draw->Radius(), 1.0f);
    // Both start null and are filled in by the call, so a style without a texture would show.
    KiTextureImage* flares = nullptr;
    const KcLensFlareNode::sTexCoord* corners = nullptr;
    KcLensFlareNode::GetStyleTexture(qcAlienSwarmDraw::flare_style, flares, corners);
    EXPECT_NE(flares, nullptr);
    EXPECT_NE(KcResourceManager::Instance().Load(KcLensFlareNode::m_texture_url), nullptr);
}

TEST_F(SparksContentTest, DisruptionAndInfectionCrackleWithPlasmaStreaks)
{
    for (const char* url : {"ini:/sfx/disruptor/node", "ini:/sfx/infection/node"}) {
        std::unique_ptr<KiSceneNode> node(KiSceneNode::Create(url));
        // The cast also catches a failed Create, since null casts to null; the node keeps
        // ownership.
        const auto* effect = dynamic_cast<const qcElectricEffectAvatar*>(node.get());
        ASSERT_NE(effect, nullptr) << url;
        ASSERT_NE(effect->Dynamics(), nullptr) << url;
        EXPECT_GT(effect->Dynamics()->ProbJump(), 0.0f) << url;
        const auto* draw = dynamic_cast<const KcParticleDrawBillBoard*>(effect->Emitter()->Draw());
        ASSERT_NE(draw, nullptr) << url;
        EXPECT_NE(draw->TextureImage(), nullptr) << url;
        // Only a blue above one half is asked for, which leaves the exact shade to the content.
        EXPECT_GT(draw->Colour().b, 0.5f) << url;
    }
    EXPECT_NE(KcResourceManager::Instance().Load("texture:/images/sfx/plasma"), nullptr);
}
}  // namespace
