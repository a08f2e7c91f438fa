/*
 * Checks generated content against the classes that use it, loading scenes and templates from the
 * sample universe instead of writing small files of its own. The fixture points the resource
 * manager at that content, AvatarOf goes from an object template to the scene it names, and
 * NodesOf collects the nodes of one class from a loaded scene. The tests then check counts,
 * pictures, channels and placement, so a change in the content or in a class's properties shows up
 * here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/AvatarLoader.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/ObjectTemplate.h"
#include "game/core/Missile.h"
#include "game/visuals/BeamAvatar.h"
#include "game/visuals/FlameConeAvatar.h"
#include "game/visuals/LDAAvatar.h"
#include "game/visuals/MissileTrailAvatar.h"
#include "game/visuals/MovieAvatar.h"
#include "game/visuals/ShockwaveAvatar.h"
#include "game/visuals/VisualEffects.h"
#include "support/GraphicsTesting.h"

namespace
{
// The sample universe's effect scenes and pictures, where the generator wrote them.
class EffectsContentTest : public ::testing::Test
{
protected:
    EffectsContentTest()
    {
        // The manager is initialised before the search path is added, and both are in place before
        // a test loads anything.
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(
            (std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource").c_str());
    }
    ~EffectsContentTest() override
    {
        // Resources are purged before the manager is terminated. The recording device is a member,
        // so it is destroyed only after this body and still exists while textures are released.
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }

    // The scene the template's avatar names, loaded.
    static std::unique_ptr<KiSceneNode> AvatarOf(const char* url)
    {
        // A template that fails to load is reported without stopping the helper, so callers check
        // the returned pointer themselves. The caller owns the scene.
        KcINIFile ini;
        bool found = false;
        EXPECT_TRUE(KLoadObjectTemplate(url, ini, found)) << url;
        KcAvatarLoader loader;
        return std::unique_ptr<KiSceneNode>(loader.Load(ini.String("Avatar", "name", ""), false, false, true));
    }

    KcRecordingDeviceScope m_device;
};

// Every node of the class in the scene.
template<class T>
std::vector<T*> NodesOf(KiSceneNode& scene)
{
    // Walks the tree with its own stack instead of recursion and includes the root, so a scene
    // that is itself of the class is found. Children are popped last first, so callers should not
    // rely on the order of the results. Derived classes match as well, and the pointers are valid
    // only as long as the scene.
    std::vector<T*> found;
    std::vector<KiSceneNode*> work{&scene};
    while (!work.empty()) {
        KiSceneNode* node = work.back();
        work.pop_back();
        if (auto* match = dynamic_cast<T*>(node)) {
            found.push_back(match);
        }
        for (KiSceneNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
            work.push_back(child);
        }
    }
    return found;
}

TEST_F(EffectsContentTest, EveryKindHasItsScenesOfTheFlipBookAndTheFlashAndSignsHavePictures)
{
    auto effects = std::make_unique<qcVisualEffects>();
    for (unsigned kind = 0; kind < qcVisualEffects::VE_Count; ++kind) {
        // Relies on the explosions coming first in the enumeration, up to and including the small
        // one. They have two detailed variants and the other kinds one; the scene checks below
        // look at variant 0 and the low version.
        const bool explosion = kind <= qcVisualEffects::VE_SmallExplosion;
        EXPECT_EQ(effects->HighVariants(kind), explosion ? 2u : 1u) << kind;
        ASSERT_NE(effects->LowTemplate(kind), nullptr) << kind;
        for (const KiSceneNode* scene : {effects->HighTemplate(kind, 0), effects->LowTemplate(kind)}) {
            // The checks run on a copy, which is freed at the end of each pass and leaves the
            // templates alone.
            std::unique_ptr<KiSceneNode> copy(scene->Clone());
            ASSERT_TRUE(dynamic_cast<qcEffectSceneNode*>(copy.get())) << "under the root that sees it played";
            const auto* movie = dynamic_cast<const qcMovieAvatar*>(copy->FirstChildNode());
            ASSERT_NE(movie, nullptr) << kind;
            ASSERT_NE(movie->FrameSet(), nullptr);
            ASSERT_EQ(movie->FrameSet()->m_frames.Count(), 16u);
            for (unsigned i = 0; i < 16; ++i) {
                EXPECT_NE(movie->FrameSet()->m_frames[i].Get(), nullptr) << i;
            }
            // Explosions and shockwaves come at their sim's radius, the rest near scale 1.
            const bool by_radius =
                explosion || kind == qcVisualEffects::VE_Shockwave || kind == qcVisualEffects::VE_AntimatterShockwave;
            EXPECT_FLOAT_EQ(movie->Scale().x, by_radius ? 1.0f : qcVisualEffects::kinds[kind].m_radius)
                << kind << ": the flip book keeps its size under the root a spawn places";
        }
    }
    // An instance is constructed before the static texture is asked for, and it stays alive while
    // the check runs.
    qcLDAAvatar flash;
    EXPECT_NE(qcLDAAvatar::Texture(), nullptr);
    for (const char* sign : {"texture:/images/sfx/sign_on", "texture:/images/sfx/sign_off"}) {
        EXPECT_NE(KcResourceManager::Instance().Load(sign), nullptr) << sign;
    }
}
TEST_F(EffectsContentTest, ShipsBurnFlamesAftOnTheirThrustMissilesTrailBeamsAndReactorsSpread)
{
    KcAvatarLoader loader;
    const struct
    {
        const char* hull;
        unsigned flames;
    } hulls[] = {{"lws:/sims/ships/player_fighter_hull", 2}, {"lws:/sims/ships/drone_hull", 4}};
    for (const auto& h : hulls) {
        std::unique_ptr<KiSceneNode> hull(loader.Load(h.hull, false, false, true));
        ASSERT_NE(hull, nullptr) << h.hull;
        // The channel is added to the hull's root, and the flames below it are expected to name
        // the same one in their property.
        hull->AddChannel("lz", 1);
        const std::vector<qcFlameConeAvatar*> flames = NodesOf<qcFlameConeAvatar>(*hull);
        ASSERT_EQ(flames.size(), h.flames) << h.hull;
        for (qcFlameConeAvatar* flame : flames) {
            const KiSceneNode::tMatrix& orientation = flame->WorldOrientation();
            // This element is the z part of the flame's own z axis in the world. A value of -1
            // points straight back, and the limit of -0.99 allows a tilt of about 8 degrees.
            EXPECT_LT(orientation.m22, -0.99f) << "burning aft";
            EXPECT_LT(flame->WorldPosition().z, 0) << "from the back of the hull";
            EXPECT_EQ(flame->Property("channel").String(), KcString("lz"));
        }
        EXPECT_NE(qcFlameConeAvatar::Texture(), nullptr);
    }
    for (const char* missile : {"ini:/sims/munitions/seeker", "ini:/sims/munitions/rocket",
                                "ini:/sims/munitions/ldsi_missile", "ini:/sims/munitions/remote_missile"}) {
        // The scene is owned by this pass of the loop, so the trail pointers taken from it must
        // not be kept beyond it.
        std::unique_ptr<KiSceneNode> avatar = AvatarOf(missile);
        ASSERT_NE(avatar, nullptr) << missile;
        const std::vector<qcMissileTrailAvatar*> trails = NodesOf<qcMissileTrailAvatar>(*avatar);
        ASSERT_EQ(trails.size(), 1u) << missile;
        EXPECT_NE(trails[0]->Image(), nullptr);
        EXPECT_FALSE(trails[0]->Started()) << "held back until the motor lights";
        EXPECT_EQ(trails[0]->Property("channel").String(), KcString(qcMissile::m_lz_channel)) << "the motor's channel";
    }
    std::unique_ptr<KiSceneNode> beam = AvatarOf("ini:/sims/munitions/beam");
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(NodesOf<qcBeamAvatar>(*beam).size(), 1u);
    EXPECT_NE(NodesOf<qcBeamAvatar>(*beam)[0]->Image(), nullptr);
    // Goes through the explosion's template, so the intensity below is the one set in the content
    // for this avatar.
    std::unique_ptr<KiSceneNode> wave = AvatarOf("ini:/sims/explosions/reactor_explosion");
    ASSERT_NE(wave, nullptr);
    const std::vector<qcShockwaveAvatar*> waves = NodesOf<qcShockwaveAvatar>(*wave);
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_NE(waves[0]->Image(), nullptr);
    EXPECT_FLOAT_EQ(waves[0]->Intensity(), 0.6f);
}
}  // namespace
