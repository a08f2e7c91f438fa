// Sim fields: the pool, its recycling around the player's focus, placing
// ahead of the motion, the particle node and the activation count.
#include "game/universe/SimField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/World.h"
#include "game/core/FieldSim.h"
#include "game/universe/SolarSystem.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// A rock of radius 10 (field radius 1000) and one of radius 30.
const char* const rock = "rock";
const char* const boulder = "boulder";

class SimFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dropped before and after each test, so that no sim template cached by another test
        // stands in for the ones written below.
        KiSim::DestroyCache();
        // A fixed seed repeats the same placements in each run; the checks on spread and on the
        // mix of templates rest on it.
        KSRand(1234);
        KnTimeWin32::GameTimerStart();
        KnTimeWin32::Tick();
        // The second tick, 100 ms after the first, makes the frame a tenth of a second long. No
        // test moves the clock again, so a focus step of 50 counts as a speed of 500.
        m_clock.Advance(100);
        KnTimeWin32::Tick();
        m_world = std::make_unique<qcSolarSystem>();
        // A field is never handed a world; it works in the active one, so this comes before any
        // Tick.
        m_world->SetAsActiveWorld();
        m_world->SetPlayerFocus(tPosition(0, 0, 0));
        m_templates.WriteTemplate("sims/rock", KcTemplateFolder::ClassSection("qcFieldSim") +
                                                   "[Properties]\nlength=20\nhit_points=50\n");
        m_templates.WriteTemplate("sims/boulder",
                                  KcTemplateFolder::ClassSection("qcFieldSim") + "[Properties]\nlength=60\n");
        // This template and not_a_node below must be refused: an inert sim is no field sim for the
        // pool, and a plain sim is no scene node for the particles.
        m_templates.WriteTemplate("sims/inert",
                                  KcTemplateFolder::ClassSection("qcInertSim") + "[Properties]\nlength=20\n");
        m_templates.WriteTemplate("dust", KcTemplateFolder::ClassSection("KcTestAvatar"));
        m_templates.WriteTemplate("not_a_node", KcTemplateFolder::ClassSection("KcTestSim"));
    }
    void TearDown() override
    {
        m_field.reset();
        m_world.reset();
        KnTimeWin32::GameTimerStop();
        KiSim::DestroyCache();
    }

    // A field of the properties given as INI lines.
    qiSimField& MakeField(const std::string& properties)
    {
        const KcString url = m_templates.WriteTemplate("fields/test", "[Properties]\n" + properties);
        KcINIFile ini;
        bool found = false;
        EXPECT_TRUE(KLoadObjectTemplate(url, ini, found));
        // The new field replaces the fixture's old one, which is deleted here, so a reference from
        // an earlier call dangles. Tests that call this twice must go on with the new field.
        m_field = std::make_unique<qiSimField>();
        m_field->ReadProperties(ini, "Properties");
        return *m_field;
    }
    static std::string Pool(const char* sim, int count)
    {
        return "sim_templates[0]=ini:/sims/" + std::string(sim) + "\ncount=" + std::to_string(count) + "\n";
    }
    // Sims that never collide are never moved off one another.
    void SeparateSims() const
    {
        // Reaches only the free sims, so it must run before the first tick places them.
        for (qcFieldSim* sim : m_field->FreeSims())
            sim->SetSimFlag(KiSim::sim_no_collision);
    }
    // A field that is on, its pool placed once about the focus at rest.
    qiSimField& PlacedField(const std::string& properties)
    {
        // The order matters: the flag goes on while the sims are still free, and the field must be
        // on before it ticks or nothing is placed.
        qiSimField& field = MakeField(properties);
        SeparateSims();
        field.Activate();
        field.Tick();
        return field;
    }
    // The focus moves by the step in one tenth of a second, then the field ticks.
    void MoveFocus(const tVector& step)
    {
        // The focus moves first, so the tick sees the step; the clock stands still, and each step
        // counts over the same tenth of a second.
        tPosition focus;
        KPositionAdd(m_world->PlayerFocus(), step, focus);
        m_world->SetPlayerFocus(focus);
        m_field->Tick();
    }
    // Whether the active system draws the node: it moves every particle
    // field it draws to the camera.
    bool Drawn(KiSceneNode* node) const
    {
        // An unlikely place for the camera: if the node is still there after Render, the system
        // did not draw it. The node must exist, and the call leaves it moved and the system
        // active.
        const tVector away(12345, -678, 9);
        node->SetPosition(away);
        m_world->OnBecomeActive();
        m_world->Render(nullptr);
        return node->Position() != away;
    }
    unsigned WorldSims() const
    {
        unsigned count = 0;
        for (KcCompactArrayIterator<KiSim*> it = m_world->Sims(); !it.IsDone(); it.Next())
            ++count;
        return count;
    }
    tVector Offset(const KiSim& sim) const
    {
        tVector offset;
        KPositionSubtract(sim.Position(), m_world->PlayerFocus(), offset);
        return offset;
    }

    KcTestClock m_clock;
    KcTemplateFolder m_templates;
    std::unique_ptr<qcSolarSystem> m_world;
    std::unique_ptr<qiSimField> m_field;
};

TEST(SimFieldClasses, TheClassesAreRegisteredAsTheGameNamesThem)
{
    const KcRegistry& registry = KcRegistry::Instance();
    struct sCase
    {
        const char* name;
        const char* base;
        bool creatable;
    } cases[] = {
        {"qiSimField", "KcObject", false},       {"qcAsteroidField", "qiSimField", true},
        {"qcDebrisField", "qiSimField", true},   {"qcFieldSim", "qcInertSim", true},
        {"qcAsteroidBelt", "qcGeography", true}, {"qcFieldSphere", "qcGeography", true},
    };
    for (const sCase& c : cases) {
        const KcClass* found = registry.FindClass(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        ASSERT_NE(found->BaseClass(), nullptr) << c.name;
        EXPECT_EQ(found->BaseClass()->Name(), KcString(c.base)) << c.name;
        EXPECT_EQ(found->IsAbstract(), !c.creatable) << c.name;
    }
    // The order counts: the first ten descriptions must come in exactly this sequence. The loop
    // stops at ten, and the check after it catches a shorter list.
    const char* const keys[] = {"sim_templates",     "particle_field",    "count",     "min_radius", "max_radius",
                                "min_rotation_rate", "max_rotation_rate", "min_speed", "max_speed",  "max_clump_size"};
    const qcDebrisField field;
    const KcList<KcObject::sPropertyInfo> properties = field.PropertyDescriptions();
    unsigned i = 0;
    KcListIterator<KcObject::sPropertyInfo> it(properties);
    for (it.First(); !it.IsDone() && i < 10; it.Next(), ++i)
        EXPECT_EQ(it.Current().m_name, KcString(keys[i]));
    EXPECT_EQ(i, 10u);
}

TEST_F(SimFieldTest, ThePoolIsFilledFromTheTemplatesUntilOneFails)
{
    // Two templates still give count sims in all, not count of each. No template, a sim of the
    // wrong class, a missing file and a negative count each leave the pool empty.
    struct sCase
    {
        std::string properties;
        unsigned sims;
    } cases[] = {
        {Pool(rock, 5), 5},      {"sim_templates[0]=ini:/sims/rock\nsim_templates[1]=ini:/sims/boulder\ncount=6\n", 6},
        {"count=5\n", 0},        {Pool("inert", 5), 0},
        {Pool("missing", 5), 0}, {Pool(rock, -2), 0},
    };
    for (const sCase& c : cases) {
        const int alive = KcTestSim::s_alive;
        qiSimField& field = MakeField(c.properties);
        EXPECT_EQ(field.FreeSims().Count(), c.sims) << c.properties;
        for (qcFieldSim* sim : field.FreeSims()) {
            EXPECT_EQ(sim->Owner(), &field);
            EXPECT_EQ(sim->World(), nullptr);
        }
        EXPECT_EQ(field.ActiveSims().Count(), 0u);
        EXPECT_EQ(KcTestSim::s_alive, alive);
    }
}

TEST_F(SimFieldTest, TheJumpDistanceIsAHundredMaximumRadii)
{
    // Without the property the maximum radius is 50, hence 5000.
    EXPECT_EQ(MakeField("").JumpDistance(), 5000.0f);
    EXPECT_EQ(MakeField("max_radius=7\n").JumpDistance(), 700.0f);
}

TEST_F(SimFieldTest, OnlyASceneNodeBecomesTheParticleNode)
{
    const int avatars = KcTestAvatar::s_alive;
    const int sims = KcTestSim::s_alive;
    EXPECT_NE(MakeField("particle_field=ini:/dust\n").ParticleNode(), nullptr);
    EXPECT_EQ(KcTestAvatar::s_alive, avatars + 1);
    // The second field replaces the first, whose node is deleted with it; that brings the avatar
    // count back. The sim made from the wrong template must not stay alive either.
    EXPECT_EQ(MakeField("particle_field=ini:/not_a_node\n").ParticleNode(), nullptr);
    EXPECT_EQ(KcTestSim::s_alive, sims);
    EXPECT_EQ(KcTestAvatar::s_alive, avatars);
}

TEST_F(SimFieldTest, HoldersAreCountedAndTheFirstShowsTheParticleNode)
{
    qiSimField& field = MakeField("particle_field=ini:/dust\n");
    KiSceneNode* node = field.ParticleNode();
    field.Activate();
    field.Activate();
    EXPECT_EQ(field.ActivationCount(), 2u);
    EXPECT_TRUE(Drawn(node));
    field.Deactivate();
    EXPECT_TRUE(Drawn(node));
    field.Deactivate();
    EXPECT_FALSE(Drawn(node));
    EXPECT_EQ(field.ActivationCount(), 0u);
}

// A holder that leaves after a reset of its system must not wrap the count
// round, which would hold the field on for ever.
TEST_F(SimFieldTest, AResetFieldStaysOffWhenItsHoldersLeave)
{
    qiSimField& field = MakeField(Pool(rock, 4) + "particle_field=ini:/dust\n");
    field.Activate();
    field.Activate();
    field.Tick();
    ASSERT_EQ(field.ActiveSims().Count(), 4u);
    field.Reset();
    EXPECT_EQ(field.ActivationCount(), 0u);
    EXPECT_FALSE(Drawn(field.ParticleNode()));
    EXPECT_EQ(field.ActiveSims().Count(), 0u);
    EXPECT_EQ(field.FreeSims().Count(), 4u);
    EXPECT_EQ(WorldSims(), 0u);
    field.Deactivate();
    field.Deactivate();
    EXPECT_EQ(field.ActivationCount(), 0u);
    // One holder must be enough again: had the two late calls been counted, the field would still
    // be off.
    field.Activate();
    EXPECT_EQ(field.ActivationCount(), 1u);
    EXPECT_TRUE(Drawn(field.ParticleNode()));
}

TEST_F(SimFieldTest, AnOffFieldPlacesNothingAndWithoutAWorldNothingHappens)
{
    qiSimField& field = MakeField(Pool(rock, 3));
    field.Tick();
    EXPECT_EQ(field.ActiveSims().Count(), 0u);
    field.Activate();
    m_world.reset();
    field.Tick();
    EXPECT_EQ(field.ActiveSims().Count(), 0u);
    EXPECT_EQ(field.FreeSims().Count(), 3u);
}

TEST_F(SimFieldTest, AtRestSimsLandAllRoundAtATenthToAllOfTheirFieldRadius)
{
    qiSimField& field = PlacedField(Pool(rock, 100));
    ASSERT_EQ(field.ActiveSims().Count(), 100u);
    EXPECT_EQ(WorldSims(), 100u);
    float nearest = 1e9f;
    float farthest = 0;
    unsigned octants = 0;
    for (const qcFieldSim* sim : field.ActiveSims()) {
        EXPECT_EQ(sim->World(), m_world.get());
        const tVector offset = Offset(*sim);
        const float distance = offset.Length();
        // A rock's field radius is 1000, so it lands 100 to 1000 from the focus; the factors close
        // to 1 allow for float rounding.
        EXPECT_GE(distance, 0.1f * sim->FieldRadius() * 0.9999f);
        EXPECT_LE(distance, sim->FieldRadius() * 1.0001f);
        nearest = std::min(nearest, distance);
        farthest = std::max(farthest, distance);
        // One bit for each octant, numbered by the signs: an offset with x and z positive and y
        // negative sets bit 1 + 4 = 5. All eight bits make 0xFF, so no side is left out.
        octants |= 1u << ((offset.x > 0) + 2 * (offset.y > 0) + 4 * (offset.z > 0));
    }
    EXPECT_LT(nearest, 250.0f);
    EXPECT_GT(farthest, 900.0f);
    EXPECT_EQ(octants, 0xFFu);
}

// The cone is a heading and a pitch of up to 0.4 rad each about the motion;
// its corners lie 0.557 rad off it.
TEST_F(SimFieldTest, AtFiveHundredSimsLandAtTheirFieldRadiusJustAheadOfTheMotion)
{
    // Each is of length 1, so the step is 50 long and the dot product over the distance is the
    // cosine of the angle.
    const tVector directions[] = {tVector(0, 0, 1), tVector(-1, 0, 0), tVector(0, 1, 0), tVector(0.6f, -0.8f, 0)};
    for (const tVector& direction : directions) {
        qiSimField& field = MakeField(Pool(rock, 40));
        SeparateSims();
        field.Activate();
        MoveFocus(direction * 50.0f);
        ASSERT_EQ(field.ActiveSims().Count(), 40u);
        for (const qcFieldSim* sim : field.ActiveSims()) {
            const tVector offset = Offset(*sim);
            const float distance = offset.Length();
            EXPECT_GE(distance, 0.9f * sim->FieldRadius());
            EXPECT_LE(distance, 1.1f * sim->FieldRadius());
            // Rounding can lift the cosine just above 1, where acos gives no number.
            const float angle = std::acos(std::min(1.0f, offset.Dot(direction) / distance));
            EXPECT_LE(angle, 0.5569f) << direction.x << " " << direction.y << " " << direction.z;
            // Only for motion along z do the world's axes match the cone's, so there heading and
            // pitch can be checked apart.
            if (direction.z == 1.0f) {
                EXPECT_LE(std::fabs(std::asin(offset.x / distance)), 0.4001f);
                EXPECT_LE(std::fabs(std::atan2(offset.y, offset.z)), 0.4001f);
            }
        }
    }
}

TEST_F(SimFieldTest, AFocusJumpRecyclesEverySimAndPlacesThePoolAllRound)
{
    // Sims of field radius 1000, a jump distance of 100.
    qiSimField& field = PlacedField(Pool(rock, 30) + "max_radius=1\n");
    std::vector<tPosition> before;
    for (const qcFieldSim* sim : field.ActiveSims())
        before.push_back(sim->Position());
    // 200 is beyond the jump distance of 100 yet well within a rock's reach of 1100, so without
    // the jump rule many sims would stay where they are.
    const tVector jump(0, 0, 200);
    MoveFocus(jump);
    ASSERT_EQ(field.ActiveSims().Count(), 30u);
    unsigned behind = 0;
    for (const qcFieldSim* sim : field.ActiveSims()) {
        for (const tPosition& old : before)
            EXPECT_NE(sim->Position(), old);
        const float distance = Offset(*sim).Length();
        EXPECT_GE(distance, 100.0f * 0.9999f);
        EXPECT_LE(distance, 1000.0f * 1.0001f);
        // A negative product lies behind the motion. A cone ahead would leave no sim there, so
        // more than 5 of 30 behind shows placing all round.
        behind += Offset(*sim).Dot(jump) < 0;
    }
    EXPECT_GT(behind, 5u);
}

TEST_F(SimFieldTest, AMoveWithinTheJumpDistanceKeepsTheSimsInReach)
{
    qiSimField& field = PlacedField(Pool(rock, 30) + "max_radius=1\n");
    std::vector<const qcFieldSim*> placed(field.ActiveSims().begin(), field.ActiveSims().end());
    // 90 is within the jump distance, and a sim at most 1000 away is then at most 1090 away, still
    // inside its reach of 1100; none is recycled.
    MoveFocus(tVector(90, 0, 0));
    ASSERT_EQ(field.ActiveSims().Count(), 30u);
    std::vector<const qcFieldSim*> kept(field.ActiveSims().begin(), field.ActiveSims().end());
    EXPECT_EQ(kept, placed);
}

TEST_F(SimFieldTest, ASimStaysUpToOnePointOneFieldRadiiAway)
{
    // Reach is a sphere: (777, 777, 0) is 1098.8 long and stays, while (800, 800, 0) is 1131.4 and
    // goes, though each component is far below 1100. (650, 650, 650) is 1125.8.
    struct sCase
    {
        tPosition offset;
        bool kept;
    } cases[] = {
        {tPosition(1100, 0, 0), true},     {tPosition(0, -1100, 0), true},     {tPosition(0, 0, 1100), true},
        {tPosition(1100.01, 0, 0), false}, {tPosition(0, 0, -1100.01), false}, {tPosition(777, 777, 0), true},
        {tPosition(800, 800, 0), false},   {tPosition(650, 650, 650), false},
    };
    for (const sCase& c : cases) {
        qiSimField& field = MakeField(Pool(rock, 1));
        // Off the origin, so a distance measured from there instead of from the focus would fail.
        m_world->SetPlayerFocus(tPosition(5000, -3000, 250));
        field.Activate();
        field.Tick();
        // Off again before the check: a field that is off still recycles but places nothing, so a
        // sim out of reach is not put straight back.
        field.Deactivate();
        ASSERT_EQ(field.ActiveSims().Count(), 1u);
        qcFieldSim* sim = field.ActiveSims()[0];
        sim->SetPosition(m_world->PlayerFocus() + c.offset);
        field.Tick();
        EXPECT_EQ(field.ActiveSims().Count(), c.kept ? 1u : 0u) << c.offset.x << " " << c.offset.y;
        EXPECT_EQ(sim->World() != nullptr, c.kept);
    }
}

TEST_F(SimFieldTest, PlacedSimsSpinAndDriftWithinTheFieldsRates)
{
    // The minimum speed is above the maximum; the drift must still lie between the two, 5 and 30.
    qiSimField& field = PlacedField("sim_templates[0]=ini:/sims/rock\nsim_templates[1]=ini:/sims/boulder\ncount=40\n"
                                    "min_radius=5\nmax_radius=20\nmin_rotation_rate=10\nmax_rotation_rate=90\n"
                                    "min_speed=30\nmax_speed=5\n");
    unsigned rocks = 0;
    unsigned turned = 0;
    for (const qcFieldSim* sim : field.ActiveSims()) {
        const float degrees = sim->AngularVelocity().Length() / 0.017453292f;
        if (sim->Radius() == 10.0f) {
            ++rocks;
            // A third of the way from the least to the greatest radius.
            EXPECT_GE(degrees, 10.0f + 80.0f * 0.2f / 3.0f - 0.01f);
            // Radius 10 between 5 and 20 is a third of the way up and leaves two thirds of the
            // range of 80: at most 10 + 53.3 = 63.3 degrees. The least is a tenth of that share,
            // 10 + 5.3 = 15.3.
            EXPECT_LE(degrees, 10.0f + 80.0f * 2.0f / 3.0f + 0.01f);
        } else {
            // A boulder's radius, 30, is above the maximum of 20, so it turns at the least rate
            // and no slower.
            EXPECT_NEAR(degrees, 10.0f, 0.01f);
        }
        EXPECT_GE(sim->Velocity().Length(), 5.0f - 0.01f);
        EXPECT_LE(sim->Velocity().Length(), 30.0f + 0.01f);
        const KiSim::tMatrix& m = sim->OrientationMatrix();
        turned += m.m22 < 0.99f;
        EXPECT_NEAR(tVector(m.m20, m.m21, m.m22).Length(), 1.0f, 1e-4f);
    }
    EXPECT_GT(rocks, 5u);
    EXPECT_LT(rocks, 35u);
    EXPECT_GT(turned, 30u);
}

TEST_F(SimFieldTest, WithoutRatesSimsNeitherSpinNorDrift)
{
    // A minimum alone is not enough: with no maximum given, the sims get neither spin nor drift.
    qiSimField& field = PlacedField(Pool(rock, 10) + "min_rotation_rate=10\nmin_speed=30\n");
    for (const qcFieldSim* sim : field.ActiveSims()) {
        EXPECT_EQ(sim->AngularVelocity().LengthSquared(), 0.0f);
        EXPECT_EQ(sim->Velocity().LengthSquared(), 0.0f);
    }
}

TEST_F(SimFieldTest, ADestroyedFieldSimGoesBackToThePoolWhole)
{
    qiSimField& field = MakeField(Pool(rock, 2));
    field.Activate();
    field.Tick();
    qcFieldSim* sim = field.ActiveSims()[0];
    // Damaged first, so that 50 afterwards, the template's figure, shows the sim was repaired.
    sim->SetHitPoints(1);
    sim->Destroy();
    EXPECT_EQ(sim->World(), nullptr);
    EXPECT_FALSE(sim->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(sim->HitPoints(), 50.0f);
    EXPECT_EQ(field.ActiveSims().Count(), 1u);
    ASSERT_EQ(field.FreeSims().Count(), 1u);
    // The sim is already in the pool; a second entry would let it be placed twice.
    sim->Destroy();
    EXPECT_EQ(field.FreeSims().Count(), 1u);
    EXPECT_EQ(field.ActiveSims().Count(), 1u);
}

TEST_F(SimFieldTest, AnUnownedFieldSimIsDestroyedAsAnyOther)
{
    std::unique_ptr<KiSim> sim(KiSim::Create("ini:/sims/rock"));
    ASSERT_NE(dynamic_cast<qcFieldSim*>(sim.get()), nullptr);
    sim->Destroy();
    EXPECT_TRUE(sim->IsSimFlagSet(KiSim::sim_destroyed));
}

// Either may go first: the world deleting the sims it holds, or the field
// its pool.
TEST_F(SimFieldTest, TheFieldAndTheWorldMayEndInEitherOrder)
{
    qiSimField& field = MakeField(Pool(rock, 6));
    field.Activate();
    field.Tick();
    // One sim goes back to the pool, so when the world takes the five it holds with it, exactly
    // this one is left.
    field.ActiveSims()[0]->Destroy();
    m_world.reset();
    EXPECT_EQ(field.ActiveSims().Count(), 0u);
    EXPECT_EQ(field.FreeSims().Count(), 1u);

    m_world = std::make_unique<qcSolarSystem>();
    m_world->SetAsActiveWorld();
    MakeField(Pool(rock, 6)).Activate();
    m_field->Tick();
    ASSERT_EQ(m_field->ActiveSims().Count(), 6u);
    qcFieldSim* left = m_field->ActiveSims()[0];
    m_field.reset();
    // The field must let go of its active sims as it ends: a pointer left behind would send the
    // Destroy below into a deleted field.
    EXPECT_EQ(left->Owner(), nullptr);
    EXPECT_EQ(WorldSims(), 6u);
    left->Destroy();
    EXPECT_TRUE(left->IsSimFlagSet(KiSim::sim_destroyed));
}

// Rebuilding the pool lets the sims in the world go as plain sims.
TEST_F(SimFieldTest, ANewPoolLeavesTheOldActiveSimsToTheirWorld)
{
    qiSimField& field = MakeField(Pool(rock, 3) + "particle_field=ini:/dust\n");
    field.Activate();
    field.Tick();
    qcFieldSim* left = field.ActiveSims()[0];
    // Setting one property builds the pool and the node anew: two fresh sims wait while the three
    // old ones stay in the world, without an owner.
    field.SetProperty("count", KcValue(2));
    // The old node, deleted, is drawn no more; the new one waits for a holder.
    EXPECT_FALSE(Drawn(field.ParticleNode()));
    EXPECT_EQ(left->Owner(), nullptr);
    EXPECT_EQ(field.ActiveSims().Count(), 0u);
    EXPECT_EQ(field.FreeSims().Count(), 2u);
    EXPECT_EQ(WorldSims(), 3u);
}

TEST_F(SimFieldTest, AnOwnedFieldSimLetsSimsFasterThanTenThousandPass)
{
    qiSimField& field = MakeField(Pool(rock, 1));
    qcFieldSim* owned = field.FreeSims()[0];
    std::unique_ptr<KiSim> loose(KiSim::Create("ini:/sims/rock"));
    qcFieldSim* unowned = dynamic_cast<qcFieldSim*>(loose.get());
    ASSERT_NE(unowned, nullptr);
    // 10000 itself still collides. The exact length does not decide alone: (9000, 0, -4100) is
    // only about 9890 long and passes, while (9000, 3000, 0), about 9487, collides. A mask of 2
    // keeps a sim at 20000 colliding, a mask of 1 does not.
    struct sCase
    {
        tVector velocity;
        unsigned mask;
        bool owned_collides;
    } cases[] = {
        {tVector(10000, 0, 0), 0, true},   {tVector(-10001, 0, 0), 0, false},   {tVector(0, 0, 10001), 0, false},
        {tVector(9000, 3000, 0), 0, true}, {tVector(9000, 0, -4100), 0, false}, {tVector(0, 20000, 0), 2, true},
        {tVector(0, 20000, 0), 1, false},
    };
    for (const sCase& c : cases) {
        KcTestSim other;
        other.SetVelocity(c.velocity);
        other.SetCollisionMask(static_cast<KiSim::eCollisionMask>(c.mask));
        EXPECT_EQ(owned->CanCollideWith(other), c.owned_collides) << c.velocity.x << " " << c.velocity.z;
        // The speed rule comes with the owner: the same class without a field collides in all of
        // these cases.
        EXPECT_TRUE(unowned->CanCollideWith(other));
    }
    KcTestSim slow;
    owned->SetSimFlag(KiSim::sim_no_collision);
    EXPECT_FALSE(owned->CanCollideWith(slow));
}

TEST_F(SimFieldTest, TheGamesFieldsReadTheirOwnTemplates)
{
    m_templates.WriteTemplate("fields/asteroid", "[Properties]\n" + Pool(boulder, 3) + "max_radius=40\n");
    m_templates.WriteTemplate("fields/debris", "[Properties]\n" + Pool(rock, 2));
    qcAsteroidField* asteroids = qcAsteroidField::Create();
    qcDebrisField* debris = qcDebrisField::Create();
    EXPECT_EQ(asteroids->FreeSims().Count(), 3u);
    EXPECT_EQ(asteroids->FreeSims()[0]->Radius(), 30.0f);
    EXPECT_EQ(asteroids->JumpDistance(), 4000.0f);
    EXPECT_EQ(debris->FreeSims().Count(), 2u);
    EXPECT_EQ(debris->FreeSims()[0]->Radius(), 10.0f);
    qcAsteroidField::Destroy();
    qcDebrisField::Destroy();
    EXPECT_EQ(qcAsteroidField::Instance(), nullptr);
}

TEST_F(SimFieldTest, AGameFieldWithoutItsTemplateKeepsItsDefaults)
{
    qcDebrisField field;
    EXPECT_EQ(field.FreeSims().Count(), 0u);
    EXPECT_EQ(field.ParticleNode(), nullptr);
    EXPECT_EQ(field.JumpDistance(), 5000.0f);
}
}  // namespace

namespace
{
TEST(SampleFields, TheUniversesFieldsFillTheirPoolsWithFieldSims)
{
    KcTemplateFolder templates;
    // The content is copied to where the template URLs resolve, so the game's fields read the
    // sample's own files.
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", templates.Folder().Path(),
                          std::filesystem::copy_options::recursive);
    KiSim::DestroyCache();
    const qcAsteroidField asteroids;
    const qcDebrisField debris;
    for (const qiSimField* field :
         {static_cast<const qiSimField*>(&asteroids), static_cast<const qiSimField*>(&debris)}) {
        // The pool stops at the first template that fails, so reaching the count means that each
        // pick gave a field sim.
        EXPECT_EQ(static_cast<int>(field->FreeSims().Count()), field->Property("count").Int());
        for (const qcFieldSim* sim : field->FreeSims())
            EXPECT_GT(sim->Radius(), 0.0f) << sim->TemplateName();
    }
    // A count of 0 would satisfy the loop above without a single sim.
    EXPECT_GT(asteroids.FreeSims().Count(), 0u);
    EXPECT_GT(debris.FreeSims().Count(), 0u);
    KiSim::DestroyCache();
}
}  // namespace
