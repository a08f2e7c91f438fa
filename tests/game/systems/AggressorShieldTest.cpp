// Aggressor shields: charge and duration, the protected cone, ram damage to
// both sides, sparing the collision damage, and when the shield raises itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SystemsTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Maths.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/ai/AITarget.h"
#include "game/systems/AggressorShield.h"
#include "game/systems/CPU.h"
#include "game/visuals/LDAAvatar.h"
#include "support/TestClock.h"

namespace
{
// Directions and velocities are floats, positions in the world doubles.
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

constexpr float ship_max_hit_points = 1000;
// So many hit points that no ram here destroys anything, and what is missing afterwards is the
// damage dealt.
constexpr float plenty = 1e6f;

// A ship whose steering is avoiding an obstacle when told so.
class AvoidingShip : public qcShip
{
public:
    // The steering is a member, so it already exists when the body runs and can be tied to the
    // ship that holds it.
    AvoidingShip() { m_steering.SetSim(this); }

    qcAITarget* AITarget() override { return &m_steering; }
    const qcAITarget* AITarget() const override { return &m_steering; }

    qcAITarget m_steering;
};

// The player's ship, at rest at the origin facing +z, with a shield of
// coverage pi, sweet speed 100 and damage factor 1, charging 10 a tick.
class AggressorShieldTest : public ShipSystemTest
{
protected:
    // The ship's maximum is 1000 but its hit points are a million: ram damage is reckoned from the
    // maximum, while the larger store keeps the ship alive and its losses measurable. The self
    // damage factor of 3 differs from the damage factor of 1 so that a test can tell which of them
    // was used.
    void SetUp() override
    {
        ShipSystemTest::SetUp();
        m_ship->AddPower(plenty);
        m_ship->SetMaxHitPoints(ship_max_hit_points);
        m_ship->SetHitPoints(plenty);
        m_ship->AttachPilot(qcPlayerPilot::Instance());
        m_shield = Fit<qcAggressorShield>("qcAggressorShield",
                                          "capacity=10\nduration=2\ncoverage=" + std::to_string(KMathPi) +
                                              "\nsweet_speed=100\ndamage_factor=1\nself_damage_factor=3\npower=10\n");
        ASSERT_NE(m_shield, nullptr);
    }
    void TearDown() override
    {
        // The pilot is one shared instance that goes on to the next test, so it is taken off while
        // the ship is still there.
        m_ship->DetachPilot();
        ShipSystemTest::TearDown();
    }

    // The sim is handed to the world, and callers that want it gone earlier must remove it from
    // there first. The maximum is set before the hit points, so that both stand at the same value.
    qiSim* PlaceSim(const tPosition& position, qiSim::eType type = qiSim::T_Asteroid)
    {
        qiSim* sim = new qiSim();
        sim->SetType(type);
        sim->SetMaxHitPoints(plenty);
        sim->SetHitPoints(plenty);
        m_world.PlaceSim(sim, position);
        return sim;
    }

    // Fires directly, without asking IsReadyToFire, so the energy is first set to the full
    // capacity of 10. Repeated calls start each case with a fresh charge.
    void Raise()
    {
        m_shield->SetEnergy(10);
        m_shield->Fire(tVector(0, 0, 1), 0);
    }

    qcAggressorShield* m_shield = nullptr;
};

TEST(AggressorShieldClass, IsAWeaponWithItsDefaults)
{
    // The class is reached by its name, the way templates name it, and the instance is created
    // through its record, so the test covers the registration as well as the defaults.
    const KcClass* record = KcRegistry::Instance().FindClass("qcAggressorShield");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BaseClass()->Name(), KcString("qiWeapon"));
    std::unique_ptr<KcObject> made(record->CreateInstance());
    const qcAggressorShield* shield = dynamic_cast<const qcAggressorShield*>(made.get());
    ASSERT_NE(shield, nullptr);
    EXPECT_FLOAT_EQ(shield->SweetSpeed(), 2000);
    EXPECT_FLOAT_EQ(shield->Property("penetration_armour_factor"), 0.7f);
    EXPECT_FLOAT_EQ(shield->Property("max_damage_factor"), 5);
    EXPECT_FLOAT_EQ(shield->Property("min_damage_factor"), 0.25f);
    EXPECT_EQ(shield->FireChannel(), qiWeapon::FC_Primary);
    EXPECT_FLOAT_EQ(shield->Range(), 0);
    tVector direction(1, 0, 0);
    // No target is needed, and the direction passed in is overwritten: it goes in along +x and
    // comes back along +z, the ship's nose.
    EXPECT_TRUE(shield->ComputeFiringSolution(nullptr, direction));
    EXPECT_FLOAT_EQ(direction.z, 1);
}

TEST_F(AggressorShieldTest, ItChargesPerTickAndStaysRaisedForItsDuration)
{
    // Were the charge by the second, this tick would bring only 10 x 0.02 = 0.2.
    m_shield->Simulate(0.02f);
    EXPECT_FLOAT_EQ(m_shield->Energy(), 10) << "power 10 a tick, whatever the tick's length";
    EXPECT_EQ(m_shield->IsReadyToFire(), qiWeapon::FR_Fired);
    m_shield->SetEnergy(9.99f);
    EXPECT_EQ(m_shield->IsReadyToFire(), qiWeapon::FR_NoEnergy) << "only a full charge raises it";
    Raise();
    EXPECT_EQ(m_shield->IsReadyToFire(), qiWeapon::FR_NotReady);
    // A charge of 10 over 2 s drains 5 a second, so each tick takes 1.5. Six ticks take 9 and
    // leave 1, and the seventh needs more than is left, which ends at zero and lowers the shield.
    // Nothing is charged while it is raised, or 10 a tick would keep it up for good.
    for (int i = 0; i < 6; ++i) {
        m_shield->Simulate(0.3f);
        EXPECT_TRUE(m_shield->IsActive()) << "after " << (i + 1) * 0.3f << " s";
    }
    EXPECT_NEAR(m_shield->Energy(), 1, 1e-4f);
    m_shield->Simulate(0.3f);
    EXPECT_FALSE(m_shield->IsActive()) << "a full charge lasts 2 s";
    EXPECT_FLOAT_EQ(m_shield->Energy(), 0);
    // Both start at values other than the expected ones, so the call has to write them.
    bool is_percentage = false;
    unsigned value = 1;
    m_shield->GetHUDInfo(is_percentage, value);
    EXPECT_TRUE(is_percentage);
    EXPECT_EQ(value, 0u);

    // With no duration there is no rate to drain by, and one tick of any length must end the
    // shield. Later tests use this to lower it.
    m_shield->SetProperty("duration", KcValue(0.0f));
    Raise();
    m_shield->Simulate(0.02f);
    EXPECT_FALSE(m_shield->IsActive()) << "no duration spends the charge at once";
}

TEST_F(AggressorShieldTest, ARaisedShieldSparksOnTheShipsNose)
{
    m_ship->SetRadius(7);
    // The spark is attached below the ship's avatar, so the ship needs one before the shield is
    // simulated.
    m_ship->AttachAvatar(new KcSceneNode());
    Raise();
    m_shield->Simulate(0.02f);
    const qcLDAAvatar* spark = nullptr;
    // Goes through the avatar's direct children and keeps the first one that is a spark.
    for (KiSceneNode* child = m_ship->Avatar()->FirstChildNode(); child; child = child->NextSiblingNode())
        spark = spark ? spark : dynamic_cast<const qcLDAAvatar*>(child);
    ASSERT_NE(spark, nullptr);
    // The nose is taken to be one radius ahead of the centre.
    EXPECT_FLOAT_EQ(spark->Position().z, 7);
}

// Coverage is the full angle of the cone, so pi reaches 90 degrees to each side of the nose. The
// point (10, 0, 0.1) lies about 89.4 degrees off and is taken, (10, 0, -0.1) about 90.6 and is
// not. One raise serves all the cases, as a contact does not lower the shield.
TEST_F(AggressorShieldTest, CoverageOfPiTakesTheFrontHemisphereOnly)
{
    Raise();
    const struct
    {
        tPosition m_position;
        bool m_taken;
    } cases[] = {{tPosition(0, 0, 10), true},
                 {tPosition(10, 0, 0.1), true},
                 {tPosition(0, -10, 0.1), true},
                 {tPosition(10, 0, -0.1), false},
                 {tPosition(0, 0, -10), false}};
    for (const auto& c : cases) {
        qiSim* other = PlaceSim(c.m_position);
        EXPECT_EQ(m_shield->ProcessContact(*other, c.m_position, tVector(0, 0, -1)), c.m_taken) << c.m_position.z;
        // The ship is at rest, yet a taken contact hurts: the lower bound on ram damage gives 0.25
        // x 1000 = 250 even at no speed.
        EXPECT_EQ(other->HitPoints() < plenty, c.m_taken) << c.m_position.z;
    }
}

TEST_F(AggressorShieldTest, RamDamageGrowsWithTheSquareOfTheSpeedWithinBounds)
{
    // The factor is (speed / 100) squared, held between 0.25 and 5: 200 gives 4, 10 gives 0.01 and
    // is lifted to 0.25, 1000 gives 100 and is cut to 5. The fitted template leaves both bounds at
    // the class defaults.
    const struct
    {
        float m_speed;
        float m_factor;
    } cases[] = {{200, 4}, {100, 1}, {10, 0.25f}, {0, 0.25f}, {1000, 5}};
    for (const auto& c : cases)
        EXPECT_NEAR(m_shield->RamDamage(c.m_speed), ship_max_hit_points * c.m_factor, 0.01f) << c.m_speed;
}

TEST_F(AggressorShieldTest, ARamAtTwiceTheSweetSpeedHurtsTheOtherFourfoldAndTheShipOnce)
{
    // The shares are what armour lets through. They fit a penetration of 0.7 times the ship's
    // armour, here 7, with the damage halving for every 7 of armour above it: 14 is one step over,
    // giving 0.5, and the ship's own 10 is 3/7 of a step, giving 2^(-3/7) = 0.743.
    const struct
    {
        float m_ship_armour;
        float m_other_armour;
        float m_share;
        float m_self_share;
    } cases[] = {{0, 0, 1, 1}, {10, 14, 0.5f, 0.74299714f}};
    for (const auto& c : cases) {
        m_ship->SetArmour(c.m_ship_armour);
        // Armour, hit points and charge are renewed for each case, or the second would be measured
        // on top of the first one's losses.
        m_ship->SetHitPoints(plenty);
        m_ship->SetVelocity(tVector(0, 0, 200));
        qiSim* other = PlaceSim(tPosition(0, 0, 10));
        other->SetArmour(c.m_other_armour);
        Raise();
        ASSERT_TRUE(m_shield->ProcessContact(*other, tPosition(0, 0, 5), tVector(0, 0, -1)));
        EXPECT_NEAR(plenty - other->HitPoints(), 4 * ship_max_hit_points * c.m_share, 0.1f) << c.m_other_armour;
        EXPECT_NEAR(plenty - m_ship->HitPoints(), ship_max_hit_points * c.m_self_share, 0.1f)
            << "by the damage factor, not the self damage factor of 3";
        // The ram is credited to the ship that carries the shield, not to the shield.
        EXPECT_EQ(other->LastAggressor(false), m_ship->ID());
    }
    // The loop left the ship damaged, so it is made whole before the ram at exactly the sweet
    // speed, up to which it takes nothing.
    m_ship->SetHitPoints(plenty);
    m_ship->SetVelocity(tVector(0, 0, 100));
    Raise();
    ASSERT_TRUE(m_shield->ProcessContact(*PlaceSim(tPosition(0, 0, 10)), tPosition(0, 0, 5), tVector(0, 0, -1)));
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), plenty) << "at the sweet speed the ship is spared";
}

// A lowered shield with the computer's program raises itself against an
// unfriendly sim that is no munition, pod or power-up, and only when charged.
TEST_F(AggressorShieldTest, TheProgramRaisesItOnlyWhenChargedAndAgainstUnfriendlyTargets)
{
    // The program that raises the shield is given through the computer's property, which the end
    // of the test sets to 0 to show that nothing else raises it.
    qcCPU* cpu = Fit<qcCPU>("qcCPU", "programs=4096\n");
    ASSERT_NE(cpu, nullptr);
    qiSim* friendly = PlaceSim(tPosition(0, 0, 10), qiSim::T_Fighter);
    // Sharing a group is what makes the fighter friendly. An ungrouped fighter at the same place
    // and charge does raise the shield further down the table.
    KcGroup group;
    group.AddSim(m_ship);
    group.AddSim(friendly);
    // Each refusal has one cause: the type, the group, or a charge of 9 out of 10. The last case
    // lies behind the ship and still raises the shield, so raising does not depend on the cone,
    // only taking the contact does.
    const struct
    {
        qiSim* m_other;
        float m_energy;
        bool m_raised;
    } cases[] = {
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_Missile), 10, false},
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_Mine), 10, false},
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_CargoPod), 10, false},
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_PowerUp), 10, false},
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_Weapon), 10, false},
        {friendly, 10, false},
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_Fighter), 9, false},
        {PlaceSim(tPosition(0, 0, 10), qiSim::T_Fighter), 10, true},
        {PlaceSim(tPosition(0, 0, -10), qiSim::T_Asteroid), 10, true},
    };
    for (const auto& c : cases) {
        m_shield->SetEnergy(c.m_energy);
        // A raised shield takes the contact only within its cone, so the asteroid at z = -10
        // expects a raised shield and a contact not taken.
        const bool front = c.m_other->Position().z > 0;
        EXPECT_EQ(m_shield->ProcessContact(*c.m_other, c.m_other->Position(), tVector(0, 0, -1)), c.m_raised && front)
            << qiSim::TypeName(c.m_other->Type());
        EXPECT_EQ(m_shield->IsActive(), c.m_raised) << qiSim::TypeName(c.m_other->Type());
        // Lowers the shield between cases: without a duration one tick spends the whole charge.
        // The 2 s are put back at once, and whatever this tick charges on a shield already down is
        // overwritten by the next SetEnergy.
        m_shield->SetProperty("duration", KcValue(0.0f));
        m_shield->Simulate(0.02f);
        m_shield->SetProperty("duration", KcValue(2.0f));
        ASSERT_FALSE(m_shield->IsActive());
    }
    // The group is a local and goes before the ship does, so its members leave it first.
    group.RemoveSim(friendly);
    group.RemoveSim(m_ship);
    cpu->SetProperty("programs", KcValue(0));
    // Fully charged and facing an unfriendly fighter, as in the case that raised it, so only the
    // missing program can make the difference.
    m_shield->SetEnergy(10);
    EXPECT_FALSE(m_shield->ProcessContact(*PlaceSim(tPosition(0, 0, 10), qiSim::T_Fighter), tPosition(0, 0, 5),
                                          tVector(0, 0, -1)))
        << "without the program";
    EXPECT_FALSE(m_shield->IsActive());
}

TEST_F(AggressorShieldTest, AnAutomaticShieldRisesOnlyWhileItsShipAvoidsAnObstacle)
{
    // The shield has to sit on a ship whose steering the test controls. That ship is placed 100
    // above the fixture's, and the shield is removed from the old one before it is added to the
    // new.
    AvoidingShip* ship = new AvoidingShip();
    m_world.PlaceSim(ship, tPosition(0, 100, 0));
    ship->AddPower(plenty);
    m_ship->RemoveSubsim(m_shield);
    ship->AddSubsim(m_shield);
    m_shield->SetMode(qiWeapon::M_Automatic);
    // A target set in the usual way is deliberately present, and the shield still answers that it
    // has none: in automatic mode only an obstacle being avoided counts.
    m_shield->SetTarget(PlaceSim(tPosition(0, 100, 20))->ID());
    m_shield->SetEnergy(10);
    EXPECT_EQ(m_shield->IsReadyToFire(), qiWeapon::FR_NoTarget);
    const qiSim* rock = PlaceSim(tPosition(0, 100, 10));
    ship->m_steering.SetAvoidanceParameters(KcGenericVector<float>(0, 0, 1), 1, 1, rock->ID());
    EXPECT_EQ(m_shield->IsReadyToFire(), qiWeapon::FR_Fired);
    // Nobody calls Fire here. The automatic shield raises itself within its own tick.
    m_shield->Simulate(0.02f);
    EXPECT_TRUE(m_shield->IsActive());
}

// The shield spares the ordinary collision damage of a contact it takes, and
// only of that one.
TEST_F(AggressorShieldTest, ATakenContactDealsNoCollisionDamage)
{
    // The game timer is ticked on either side of a step of the test clock, so the contact happens
    // with a frame of real length behind it.
    KcTestClock clock;
    KnTimeWin32::GameTimerStart();
    KnTimeWin32::Tick();
    clock.Advance(100);
    KnTimeWin32::Tick();
    // The same contact in front of the ship and behind it. Position, velocity and normal all
    // change sign together, so only the cone tells the two apart.
    for (float z : {10.0f, -10.0f}) {
        qiSim* other = PlaceSim(tPosition(0, 0, z));
        for (KiSim* sim : {static_cast<KiSim*>(m_ship), static_cast<KiSim*>(other)}) {
            sim->SetMass(1000);
            sim->SetRadius(5);
            sim->SetMomentOfInertia(KcGenericMatrix3x3<float>(KIdentity));
            // The qualified call runs the base class's step alone, and for no time, so nothing
            // moves or charges while mass, radius and inertia are taken up.
            sim->KiSim::Simulate(0);
        }
        // Small enough for the collision's fraction of a point to show.
        m_ship->SetHitPoints(ship_max_hit_points);
        // At a million a float moves in steps of 0.0625, which would swallow part of a small loss;
        // at 1000 the steps are below 0.0001.
        other->SetHitPoints(ship_max_hit_points);
        m_ship->SetVelocity(tVector(0, 0, z > 0 ? 50.0f : -50.0f));
        Raise();
        const float hit_points = other->HitPoints();
        // Goes through the ship, not the shield as elsewhere, because the ship is where the
        // shield's answer decides whether collision damage follows.
        ASSERT_TRUE(m_ship->ProcessContact(*other, tPosition(0, 0, z / 2), tVector(0, 0, z > 0 ? -1.0f : 1.0f)));
        if (z > 0) {
            EXPECT_FLOAT_EQ(m_ship->HitPoints(), ship_max_hit_points) << "below the sweet speed, spared";
            // At 50 the factor is 0.5 squared = 0.25, so the ram costs the other 250 of its 1000.
            EXPECT_NEAR(hit_points - other->HitPoints(), m_shield->RamDamage(m_ship->Velocity().Length()), 0.1f)
                << "the ram's damage alone";
        } else {
            EXPECT_LT(m_ship->HitPoints(), ship_max_hit_points) << "behind the cone the collision hurts";
            EXPECT_LT(other->HitPoints(), hit_points);
        }
        // Taken out of the world before it is deleted, so the world keeps no pointer to it and the
        // second pass meets only its own sim.
        m_world.RemoveSim(other);
        delete other;
    }
    KnTimeWin32::GameTimerStop();
}
}  // namespace
