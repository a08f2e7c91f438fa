#include "VisualsTesting.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "engine/render/GraphicsEngine.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/visuals/VisualEffects.h"
#include "support/LWSWriter.h"

namespace
{
using tVector = KiSceneNode::tVector;
using tPosition = KcGenericVector<double>;
using tQuaternion = KcGenericUnitQuaternion<float>;
typedef qcVisualEffects V;

// Explosions with high variants 0 and 2 but not 1 and a low scene; hull
// impacts with a high scene only. Scene i of the list holds i + 2 models.
class VisualEffectsTest : public VisualsTest
{
protected:
    VisualEffectsTest()
    {
        m_folder.MakeFolder("sfx");
        WriteModel("tint", "../sfx/shape");
        for (unsigned i = 0; i < std::size(scenes); ++i) {
            KcLWSWriter scene;
            for (unsigned k = 0; k < i + 2; ++k) {
                scene.AddObject("Objects\\shape.lwo");
            }
            m_folder.Write(std::string("sfx/") + scenes[i] + ".lws", scene.Text());
        }
        m_world.SetAsActiveWorld();
        m_world.SetGraphicsFocus(tPosition(1e9, 0, 0));
        m_effects = std::make_unique<qcVisualEffects>();
        m_ship = new qcShip;
        m_world.AddSim(m_ship);
    }
    ~VisualEffectsTest() override
    {
        m_world.RemoveSim(m_ship);
        delete m_ship;
    }
    VisualEffectsTest(const VisualEffectsTest&) = delete;
    VisualEffectsTest& operator=(const VisualEffectsTest&) = delete;

    static constexpr const char* scenes[] = {"explosion_high_0", "explosion_high_2", "explosion_low",
                                             "hull_impact_high_0"};

    // The name of the scene spawned, empty when none.
    static std::string Spawned(const KiSceneNode* effect)
    {
        if (!effect) {
            return "";
        }
        unsigned models = 0;
        for (const KiSceneNode* child = effect->FirstChildNode(); child; child = child->NextSiblingNode()) {
            ++models;
        }
        return models >= 2 && models - 2 < std::size(scenes) ? scenes[models - 2] : "?";
    }
    // The distance at which the kind's effect of the scale turns low or is culled.
    static double Threshold(unsigned kind, float scale, float detail)
    {
        return scale * V::kinds[kind].m_radius / (detail * KcGraphicsEngine::Instance().Camera().m_tan_half_fov);
    }

    KcRecordingDeviceScope m_device;
    KcWorld m_world;
    std::unique_ptr<qcVisualEffects> m_effects;
    qcShip* m_ship = nullptr;
};

TEST_F(VisualEffectsTest, TheProjectedSizeChoosesTheDetailOrNothing)
{
    EXPECT_EQ(m_effects->HighVariants(V::VE_Explosion), 1u) << "a missing variant 1 stops the loading";
    EXPECT_NE(m_effects->LowTemplate(V::VE_Explosion), nullptr);
    EXPECT_EQ(m_effects->LowTemplate(V::VE_BulletHit), nullptr);
    EXPECT_EQ(m_effects->HighVariants(V::VE_Shockwave), 0u);
    const float low = V::m_low_detail, cull = V::m_cull_detail;
    const struct
    {
        unsigned kind;
        float scale;
        double distance;  // a multiple of the threshold it is near
        float detail;
        const char* expected;
    } cases[] = {
        {V::VE_Explosion, 1, 0.01, low, "explosion_high_0"},
        {V::VE_Explosion, 1, 0.99, low, "explosion_high_0"},
        {V::VE_Explosion, 1, 1.01, low, "explosion_low"},
        {V::VE_Explosion, 1, 0.99, cull, "explosion_low"},
        {V::VE_Explosion, 1, 1.01, cull, ""},
        // Twice the scale doubles both distances.
        {V::VE_Explosion, 2, 0.99, low, "explosion_high_0"},
        {V::VE_Explosion, 2, 1.01, low, "explosion_low"},
        {V::VE_Explosion, 2, 0.99, cull, "explosion_low"},
        {V::VE_Explosion, 2, 1.01, cull, ""},
        // No low scene: nothing between the thresholds, the high one near.
        {V::VE_BulletHit, 1, 0.99, low, "hull_impact_high_0"},
        {V::VE_BulletHit, 1, 1.01, low, ""},
        {V::VE_Shockwave, 1, 0.01, low, ""},
    };
    for (const auto& c : cases) {
        const double d = c.distance * Threshold(c.kind, c.scale, c.detail);
        m_ship->SetPosition(m_world.GraphicsFocus() + tPosition(0, d, 0));
        EXPECT_EQ(Spawned(m_effects->AddEffect(c.kind, *m_ship, tVector(0, 0, 0), tQuaternion(), c.scale)), c.expected)
            << c.kind << " at " << c.distance << " of " << c.detail << " × " << c.scale;
    }
    // Only variant 0 is ever used while variant 1 is missing.
    m_ship->SetPosition(m_world.GraphicsFocus());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Spawned(m_effects->AddEffect(V::VE_Explosion, *m_ship, tVector(0, 0, 10), tQuaternion(), 1)),
                  "explosion_high_0");
    }
}

TEST_F(VisualEffectsTest, TheOffsetTurnsWithTheSimAndTheCopyTakesThePlace)
{
    // Half the low distance ahead of the focus, the offset turned half round
    // points on to one and a half: low detail. Unturned it would sit on the focus.
    const double h = Threshold(V::VE_Explosion, 1, V::m_low_detail);
    tQuaternion half_turn;
    half_turn.FromAxisAngle(tVector(0, 1, 0), static_cast<float>(KMathPi));
    m_ship->SetOrientation(half_turn);
    m_ship->SetPosition(m_world.GraphicsFocus() + tPosition(0.5 * h, 0, 0));
    ASSERT_EQ(m_ship->Avatar(), nullptr);
    tQuaternion tilt;
    tilt.FromAxisAngle(tVector(1, 0, 0), 0.25f);
    const tVector offset(-static_cast<float>(h), 0, 0);
    KiSceneNode* effect = m_effects->AddEffect(V::VE_Explosion, *m_ship, offset, tilt, 1.25f);
    EXPECT_EQ(Spawned(effect), "explosion_low");
    ASSERT_EQ(m_ship->Avatar(), effect) << "a sim without avatar takes the copy as its avatar";
    EXPECT_EQ(effect->Position(), offset);
    EXPECT_EQ(effect->Scale(), tVector(1.25f, 1.25f, 1.25f));
    const KiSceneNode::tMatrix expected(tilt);
    EXPECT_EQ(effect->Orientation(), expected);
    // With an avatar the next one joins it.
    KiSceneNode* next = m_effects->AddEffect(V::VE_Explosion, *m_ship, offset, tilt, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->ParentNode(), effect);
}

// A scene of one node keeps the node's own size below the spawned root: the
// spawn's scale multiplies it.
TEST_F(VisualEffectsTest, ASceneOfOneNodeKeepsItsSizeUnderTheSpawn)
{
    sLWSKey key;
    key.z = 2;
    key.scale_x = key.scale_y = key.scale_z = 15;
    KcLWSWriter scene;
    scene.AddObject("Objects\\shape.lwo", 0, {key});
    m_folder.Write("sfx/beam_impact_high_0.lws", scene.Text());
    V effects;
    m_ship->SetPosition(m_world.GraphicsFocus() + tPosition(0, 0, 100));
    KiSceneNode* effect = effects.AddEffect(V::VE_BeamHit, *m_ship, tVector(1, 0, 0), tQuaternion(), 2);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Scale(), tVector(2, 2, 2));
    const KiSceneNode* node = effect->FirstChildNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Scale(), tVector(15, 15, 15)) << "the kind's size, as the scene gives it";
    EXPECT_EQ(node->Position(), tVector(0, 0, 2));
}

TEST_F(VisualEffectsTest, OnlyTheActiveWorldShowsEffects)
{
    KcWorld other;
    other.SetGraphicsFocus(m_world.GraphicsFocus());
    qcShip* elsewhere = new qcShip;
    other.AddSim(elsewhere);
    elsewhere->SetPosition(m_world.GraphicsFocus());
    EXPECT_EQ(m_effects->AddEffect(V::VE_Explosion, *elsewhere, tVector(0, 0, 1), tQuaternion(), 1), nullptr);
    EXPECT_EQ(elsewhere->Avatar(), nullptr);
    other.RemoveSim(elsewhere);
    delete elsewhere;
    qcShip loose;
    EXPECT_EQ(m_effects->AddEffect(V::VE_Explosion, loose, tVector(0, 0, 1), tQuaternion(), 1), nullptr);
    EXPECT_EQ(m_effects->AddEffect(V::VE_Count, *m_ship, tVector(0, 0, 1), tQuaternion(), 1), nullptr);
}

TEST(VisualEffectsServerTest, WithoutAGraphicsDeviceNothingLoads)
{
    ASSERT_EQ(KiGraphicsDevice::Instance(), nullptr);
    qcVisualEffects effects;
    for (unsigned kind = 0; kind < V::VE_Count; ++kind) {
        EXPECT_EQ(effects.HighVariants(kind), 0u);
        EXPECT_EQ(effects.LowTemplate(kind), nullptr);
    }
}
}  // namespace

// A sim hit again and again keeps only the effects still playing: each goes
// once its scene has run its length and nothing in it still shows.
TEST_F(VisualEffectsTest, PlayedEffectsLeaveTheAvatarOfASimHitOften)
{
    auto* avatar = new KcSceneNode();
    m_ship->AttachAvatar(avatar);
    m_ship->SetPosition(m_world.GraphicsFocus() + tPosition(0, 0, 10));
    KiSceneNode* first = m_effects->AddEffect(V::VE_Explosion, *m_ship, tVector(0, 0, 0), tQuaternion(), 1);
    auto* effect = dynamic_cast<qcEffectSceneNode*>(first);
    ASSERT_NE(effect, nullptr);
    const float length = effect->Length();
    EXPECT_GT(length, 0) << "the scene's own length";
    KcSteadyFrames frames(50);
    const unsigned frames_per_effect = static_cast<unsigned>(length / 0.05f) + 2;
    unsigned most = 0;
    for (unsigned hit = 0; hit < 400; ++hit) {
        m_effects->AddEffect(V::VE_Explosion, *m_ship, tVector(0, 0, 0), tQuaternion(), 1);
        frames.Step();
        avatar->Prepare();
        most = std::max(most, avatar->ChildCount());
    }
    EXPECT_LE(most, frames_per_effect + 1) << "bounded by what plays at once";
    for (unsigned i = 0; i < frames_per_effect; ++i) {
        frames.Step();
        avatar->Prepare();
    }
    EXPECT_EQ(avatar->ChildCount(), 0u) << "all played out";

    // As a sim's own avatar an effect stays: the sim owns it.
    m_ship->AttachAvatar(nullptr);
    delete avatar;
    KiSceneNode* own = m_effects->AddEffect(V::VE_Explosion, *m_ship, tVector(0, 0, 0), tQuaternion(), 1);
    ASSERT_EQ(m_ship->Avatar(), own);
    for (unsigned i = 0; i < frames_per_effect; ++i) {
        frames.Step();
        own->Prepare();
    }
    EXPECT_EQ(m_ship->Avatar(), own);
}
