// Guns: aim points, arcs, range, the shot's bullet, jitter, turrets, and
// weapon links firing them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SystemsTesting.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/player/PlayerContactList.h"
#include "game/systems/Cannon.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/Turret.h"
#include "game/systems/WeaponLink.h"
#include "support/CaptureNetworkDevice.h"
#include "support/TestClock.h"

namespace
{
// Aim directions and velocities use floats, world positions doubles. Passing the wrong one would
// convert or fail to compile at the call.
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Seconds handed to one attempt to fire or one step of a turret, so 20 ms of game time.
constexpr float gun_tick = 0.02f;

// Fixture for a single ship with guns fitted to it. It adds the sim cache, the player's contact
// list and a bullet template to what ShipSystemTest sets up.
class GunTest : public ShipSystemTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the template is written, and guns are later fitted, with
        // what it prepares. The template must exist before FitGun runs, since each gun names it in
        // its properties.
        ShipSystemTest::SetUp();
        KiSim::CreateCache();
        qcPlayerContactList::Create();
        // Speed 1000 for a lifetime of 2 s gives the range of 2000 that the range tests are built
        // on. Changing either figure moves their distances.
        m_bullet = WriteSimTemplate("qcBullet", "speed=1000\nlifetime=2\ndamage=10\nhalf_time=2\nlength=4\n");
    }
    void TearDown() override
    {
        // Must run before the base teardown, while m_ship is still valid, and before the contact
        // list goes. The cache is destroyed last, so the base teardown still finds it.
        m_ship->DetachPilot();
        qcPlayerContactList::Destroy();
        ShipSystemTest::TearDown();
        KiSim::DestroyCache();
    }

    // Ready at once, without energy to wait for, and without jitter.
    template<class T>
    T* FitGun(const std::string& class_name, const std::string& properties = "")
    {
        // The caller's properties come last, so that a later line overrides an earlier one: a test
        // that passes arcs of 10 relies on them replacing the 360 given here.
        return Fit<T>(class_name, "projectile_template=" + std::string(m_bullet) +
                                      "\nno_jitter=1\nhorizontal_fire_arc=360\nvertical_fire_arc=360\n" + properties);
    }

    // The sim is handed to the world and the caller gets a plain pointer, mostly to take its id
    // for SetTarget. The radius is set before the sim enters the world.
    qiSim* PlaceSim(const tPosition& position, float radius = 1)
    {
        qiSim* sim = new qiSim();
        sim->SetRadius(radius);
        m_world.PlaceSim(sim, position);
        return sim;
    }

    // Walks the world and returns the first bullet met, or null if there is none. With several
    // bullets in flight it would not say which shot it found, so its callers fire once.
    const qcBullet* FiredBullet()
    {
        for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
            if (const qcBullet* bullet = dynamic_cast<const qcBullet*>(it.Current()))
                return bullet;
        }
        return nullptr;
    }

    // Attaching the pilot also configures the weapons already fitted, so it matters whether a gun
    // is fitted before or after this call. The pilot is a shared instance, and the trigger stays
    // held until a test releases it.
    void FlyAsPlayer()
    {
        m_ship->AttachPilot(qcPlayerPilot::Instance());
        qcPlayerPilot::Instance()->SetWeaponFire(true);
    }

    KcString m_bullet;
};

TEST(GunClasses, AreRegisteredUnderTheGunBase)
{
    const KcClass* gun = KcRegistry::Instance().FindClass("qiGun");
    ASSERT_NE(gun, nullptr);
    EXPECT_TRUE(gun->IsAbstract());
    EXPECT_EQ(gun->BaseClass()->Name(), KcString("qiWeapon"));
    for (const char* name : {"qcCannon", "qcSlugThrower", "qcTurret"}) {
        const KcClass* record = KcRegistry::Instance().FindClass(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->BaseClass()->Name(), KcString("qiGun")) << name;
        // The new instance belongs to the caller, hence the unique_ptr. The cast proves that the
        // registered class really derives from qiGun, beyond what its record says.
        std::unique_ptr<KcObject> made(record->CreateInstance());
        EXPECT_NE(dynamic_cast<qiGun*>(made.get()), nullptr) << name;
    }
    qcTurret turret;
    EXPECT_TRUE(turret.IsSwitchable());
    EXPECT_TRUE(turret.Flags().IsSet(qiShipSystem::F_DestroyBelowZero));
    // The largest finite float, a time no game reaches. A turret with the default therefore does
    // not change targets because time has passed.
    EXPECT_FLOAT_EQ(turret.Property("reacquire_time"), 3.4028235e38f);
    // Turret tests that keep this default put hostiles at 60 degrees to be out of reach and at 20
    // or less to be within it.
    EXPECT_FLOAT_EQ(turret.Property("min_heading"), -45);
    // These two defaults are the same figures that shape the slower near shots in the next test:
    // 0.4 s of flight at least, but not below 0.75 of the full speed.
    EXPECT_FLOAT_EQ(turret.Property("min_travel_time"), 0.4f);
    EXPECT_FLOAT_EQ(turret.Property("min_speed_fraction"), 0.75f);
}

TEST(GunAim, NearTargetsAreShotSlowerButNeverBelowTheLeastFraction)
{
    const struct
    {
        float m_distance;
        float m_speed;
        // At 200 the wish is 200 / 0.4 = 500, raised to the floor of 750, so the flight takes 200
        // / 750 = 0.267 s. At 350 it is 350 / 0.4 = 875, above the floor. At 400 the flight
        // already lasts 0.4 s and the speed stays 1000.
        float m_time;
    } cases[] = {{200, 750, 0.26666667f}, {350, 875, 0.4f}, {400, 1000, 0.4f}, {2000, 1000, 2}};
    for (const auto& c : cases) {
        // Reset for each case, because the call overwrites it with the speed chosen.
        float speed = 1000;
        const tVector aim = qiGun::FindAimPoint(tVector(0, 0, c.m_distance), tVector(10, 0, 0), speed);
        EXPECT_FLOAT_EQ(speed, c.m_speed) << c.m_distance;
        // The flight time comes from the present distance, not from the exact meeting point. At
        // 2000 the lead is 10 * 2 = 20, where an exact intercept would give about 20.001 and miss
        // the tolerance.
        EXPECT_NEAR(aim.x, 10 * c.m_time, 1e-4f) << c.m_distance;
        EXPECT_FLOAT_EQ(aim.z, c.m_distance);
    }
}

TEST(GunAim, ADirectionIsInsideArcsOfTwiceItsAngle)
{
    // The sideways part of a direction 30 degrees off the axis when z is 1. Arcs are full widths,
    // so such a direction needs 60 degrees, and the cases of 59.9 and 60.01 sit on either side of
    // that edge.
    const float side = std::tan(30.0f * 0.017453292f);
    const struct
    {
        tVector m_direction;
        float m_horizontal;
        float m_vertical;
        bool m_inside;
    } cases[] = {
        {tVector(0, 0, 1), 0, 0, true},           {tVector(side, 0, 1), 60.01f, 0, true},
        {tVector(side, 0, 1), 59.9f, 0, false},   {tVector(-side, 0, 1), 60.01f, 0, true},
        {tVector(0, side, 1), 360, 59.9f, false}, {tVector(0, 0, -1), 359, 359, false},
        {tVector(0.1f, 0, -1), 360, 360, true},
    };
    // An arc of 0 still accepts dead ahead. Dead astern is 180 degrees off, beyond the 179.5 that
    // an arc of 359 reaches to each side, while full circles of 360 take in a direction close to
    // astern.
    for (const auto& c : cases) {
        EXPECT_EQ(qiGun::IsInFireArc(c.m_direction, c.m_horizontal, c.m_vertical), c.m_inside)
            << c.m_direction.x << " " << c.m_direction.y << " " << c.m_direction.z << " in " << c.m_horizontal;
    }
}

// Follows the slower near shot through to the bullet itself: the speed chosen for the aim point
// must reach its velocity, and its times must be stretched to match.
TEST_F(GunTest, ANearShotLeavesSlowerAndFliesLonger)
{
    qcCannon* cannon = FitGun<qcCannon>("qcCannon");
    ASSERT_NE(cannon, nullptr);
    EXPECT_FLOAT_EQ(cannon->MuzzleSpeed(), 1000);
    // Muzzle speed times the bullet's lifetime, 1000 * 2.
    EXPECT_FLOAT_EQ(cannon->Range(), 2000);
    cannon->SetMode(qiWeapon::M_Automatic);
    cannon->SetTarget(PlaceSim(tPosition(0, 0, 200))->ID());
    ASSERT_EQ(cannon->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_Fired);
    const qcBullet* bullet = FiredBullet();
    ASSERT_NE(bullet, nullptr);
    EXPECT_NEAR(bullet->Velocity().z, 750, 1e-3f);
    EXPECT_NEAR(bullet->Velocity().x, 0, 1e-4f);
    // The lifetime grows by the factor by which the speed fell, so the reach is unchanged: 750 *
    // 2.667 is still 2000. The half time is stretched alike, and the damage is left as it was.
    EXPECT_NEAR(bullet->Lifetime(), 2 * 1000.0f / 750, 1e-5f);
    EXPECT_NEAR(bullet->HalfTime(), 2 * 1000.0f / 750, 1e-5f);
    EXPECT_FLOAT_EQ(bullet->Damage(), 10);
    EXPECT_EQ(bullet->Aggressor(), m_ship->ID());
    // The shot uses up the charge, so the refire delay starts again from zero.
    EXPECT_FLOAT_EQ(cannon->ChargeTime(), 0);
}

TEST_F(GunTest, ATargetAtExactlyTheRangeIsEngagedOneMetreMoreIsNot)
{
    qcCannon* cannon = FitGun<qcCannon>("qcCannon");
    ASSERT_NE(cannon, nullptr);
    cannon->SetMode(qiWeapon::M_Automatic);
    // The sim has a radius of 1, so its near edge lies at exactly 2000. The refusal shows that the
    // distance is measured to the centre.
    cannon->SetTarget(PlaceSim(tPosition(0, 0, 2001))->ID());
    EXPECT_EQ(cannon->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_NoTarget);
    cannon->SetTarget(PlaceSim(tPosition(0, 0, 2000))->ID());
    // The refused attempt above must not have spent the charge, or this one could not fire at
    // once.
    EXPECT_EQ(cannon->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_Fired);
}

TEST_F(GunTest, WithoutAimAssistThePlayerFiresStraightAhead)
{
    // Arcs of 10 reach 5 degrees to each side, far short of the target's 45.
    qcCannon* cannon = FitGun<qcCannon>("qcCannon", "horizontal_fire_arc=10\nvertical_fire_arc=10\n");
    ASSERT_NE(cannon, nullptr);
    FlyAsPlayer();
    qcPlayerPilot::Instance()->SelectWeapon(cannon->ID());
    qcPlayerContactList::Instance()->SelectSubTarget(PlaceSim(tPosition(300, 0, 300))->ID());
    tVector direction;
    const KcObject* target = KcRegistry::Instance().FindInstance(qcPlayerContactList::Instance()->SubTarget());
    EXPECT_FALSE(cannon->ComputeFiringSolution(target, direction)) << "45 degrees off, outside the arcs";
    // From here the target is ignored and the solution is the gun's own forward axis, which lies
    // inside any arc.
    qcPlayerPilot::Instance()->EnableAimAssist(false);
    ASSERT_TRUE(cannon->ComputeFiringSolution(target, direction));
    EXPECT_FLOAT_EQ(direction.x, 0);
    EXPECT_FLOAT_EQ(direction.z, 1);
    ASSERT_EQ(cannon->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_Fired);
    ASSERT_NE(FiredBullet(), nullptr);
    // The whole speed lies along z. Fired at the target, the bullet would have only about 707 on
    // that axis. The target is 424 away, beyond the 400 within which shots are slowed, so its
    // distance does not enter into the result.
    EXPECT_NEAR(FiredBullet()->Velocity().z, 1000, 1e-3f);
}

// A cannon with a shot cost must hold that much energy before it can fire. The refire delay of 0
// leaves energy as the one thing to wait for.
TEST_F(GunTest, ACannonChargesFromPowerAndHeatsThePlayersShip)
{
    qcCannon* cannon = FitGun<qcCannon>("qcCannon", "capacity=10\nshot_energy_cost=4\npower=20\nrefire_delay=0\n");
    ASSERT_NE(cannon, nullptr);
    FlyAsPlayer();
    m_ship->AddPower(1000);
    qcPlayerPilot::Instance()->SelectWeapon(cannon->ID());
    EXPECT_EQ(cannon->IsReadyToFire(), qiWeapon::FR_NoEnergy);
    // Exactly the cost of one shot is enough, and firing takes it all: 4 - 4 = 0, with nothing
    // charged during the attempt.
    cannon->SetEnergy(4);
    EXPECT_EQ(cannon->IsReadyToFire(), qiWeapon::FR_Fired);
    const float heat = m_ship->InternalHeat();
    ASSERT_EQ(cannon->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_Fired);
    EXPECT_FLOAT_EQ(cannon->Energy(), 0);
    // About 1.897. The heat is compared as a difference, since the ship may already hold some.
    EXPECT_NEAR(m_ship->InternalHeat() - heat, 0.6f * std::sqrt(10.0f), 1e-5f) << "a sound cannon at balance 1";
    // Both values start out as what the cannon must not report, so a call that wrote nothing would
    // fail the checks.
    bool percentage = false;
    unsigned value = 99;
    cannon->GetHUDInfo(percentage, value);
    EXPECT_TRUE(percentage);
    EXPECT_EQ(value, 0u);
}

// The count drops with the shot itself, and an empty gun answers FR_Empty. Its HUD value is the
// plain number of rounds, where a cannon reports a percentage.
TEST_F(GunTest, ASlugThrowerCountsItsRoundsDown)
{
    qcSlugThrower* gun = FitGun<qcSlugThrower>("qcSlugThrower", "ammo_count=1\nmax_ammo_count=5\n");
    ASSERT_NE(gun, nullptr);
    gun->SetMode(qiWeapon::M_Automatic);
    gun->SetTarget(PlaceSim(tPosition(0, 0, 500))->ID());
    EXPECT_EQ(gun->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_Fired);
    EXPECT_EQ(gun->AmmoCount(), 0);
    EXPECT_EQ(gun->AttemptToActivateWeapon(gun_tick), qiWeapon::FR_Empty);
    bool percentage = true;
    unsigned value = 9;
    gun->GetHUDInfo(percentage, value);
    EXPECT_FALSE(percentage);
    EXPECT_EQ(value, 0u);
}

// The jitter of a slug thrower on a ship of the id, with the rounds given,
// at a big target 1 km ahead, in a world of its own.
tVector JitteredAim(KcWorld& world, qcShip& ship, qcSlugThrower& gun, int ammo)
{
    qiSim* target = new qiSim();
    target->SetRadius(100);
    world.PlaceSim(target, tPosition(ship.Position().x, 0, 1000));
    gun.SetAmmoCount(ammo);
    // Called for its effect, as the result is dropped. The rounds are set first because the seed
    // of the jitter is made from them.
    gun.IsReadyToFire();
    tVector direction;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(gun.ComputeFiringSolution(target, direction));
    // Taken out of the world before it is deleted, so that the world keeps no dangling pointer and
    // the next round of the loop meets one target again.
    world.RemoveSim(target);
    delete target;
    return direction;
}

// Two ships with different ids, in different worlds, must aim alike when their seeds match. Games
// on several machines can then agree on a shot without sending its direction.
TEST_F(GunTest, EqualSeedsGiveEqualJitterOnTwoWorlds)
{
    std::unique_ptr<KcCaptureNetworkDevice> device(new KcCaptureNetworkDevice());
    // Spelled out here and not taken from FitGun, which turns jitter off. The high limit on rounds
    // leaves room for the offset added below.
    const std::string jitter = "projectile_template=" + std::string(m_bullet) +
                               "\nhorizontal_fire_arc=360\nvertical_fire_arc=360\nmax_ammo_count=500\n";
    qcSlugThrower* here = Fit<qcSlugThrower>("qcSlugThrower", jitter);
    ASSERT_NE(here, nullptr);
    KcWorld other;
    qcShip* ship = new qcShip();
    other.PlaceSim(ship, tPosition(0, 0, 0));
    // A clone has the same properties as the first gun, so the seed is the one thing left that
    // could make the aims differ.
    qcSlugThrower* there = dynamic_cast<qcSlugThrower*>(here->Clone());
    ship->AddSubsim(there);
    there->Connect(ship);
    // The seed is the ship's id plus the rounds left.
    const int offset = static_cast<int>(m_ship->ID()) - static_cast<int>(ship->ID());
    bool any_jitter = false;
    for (int ammo = 100; ammo < 110; ++ammo) {
        const tVector a = JitteredAim(m_world, *m_ship, *here, ammo);
        const tVector b = JitteredAim(other, *ship, *there, ammo + offset);
        EXPECT_FLOAT_EQ(a.x, b.x) << ammo;
        EXPECT_FLOAT_EQ(a.y, b.y) << ammo;
        // Without this the test would also pass if jitter were zero for every seed.
        any_jitter = any_jitter || std::fabs(a.x) > 1e-3f || std::fabs(a.y) > 1e-3f;
    }
    EXPECT_TRUE(any_jitter) << "some seeds jitter";
    // The second world is about to be destroyed, and the teardown has to work with the fixture's
    // own world.
    m_world.SetAsActiveWorld();
}

class TurretTest : public GunTest
{
protected:
    // On the player's ship, so that the player's marks make sims hostile.
    qcTurret* FitTurret(const std::string& properties)
    {
        FlyAsPlayer();
        qcTurret* turret =
            FitGun<qcTurret>("qcTurret", "max_heading_velocity=90\nmax_elevation_velocity=90\n" + properties);
        // A failed fit is passed on as null, for the test's own ASSERT to report.
        if (turret)
            turret->SetMode(qcTurret::TM_Automatic);
        return turret;
    }
    // A hostile at the heading, in degrees, 1 km away.
    qiSim* Hostile(float heading)
    {
        // Heading 0 is along z and 90 along x, the same convention that DirectionToAngles uses.
        const float radians = heading * 0.017453292f;
        qiSim* sim = PlaceSim(tPosition(1000 * std::sin(radians), 0, 1000 * std::cos(radians)));
        sim->SetType(qiSim::T_Fighter);
        qcPlayerContactList::Instance()->SetSimAsHostile(sim->ID());
        return sim;
    }
};

// The heading channel is heading / 360, with 1 added when the heading is zero or less: 90 gives
// 0.25, -90 gives 0.75 and 0 gives 1. Elevation runs downwards as 0.5 - elevation / 180, so 45
// gives 0.25 and -90 gives 1.
TEST_F(TurretTest, TheHeadingChannelRunsOnceRound)
{
    qcTurret* turret = FitTurret("");
    ASSERT_NE(turret, nullptr);
    KcSceneNode* avatar = new KcSceneNode();
    avatar->AddChannel("heading", 0);
    avatar->AddChannel("elevation", 0);
    turret->AttachAvatar(avatar);
    const struct
    {
        float m_heading;
        float m_elevation;
        float m_heading_channel;
        float m_elevation_channel;
    } cases[] = {{0, 0, 1.0f, 0.5f}, {-90, 45, 0.75f, 0.25f}, {90, -90, 0.25f, 1.0f}, {180, 0, 0.5f, 0.5f}};
    for (const auto& c : cases) {
        // SetAngles takes headings beyond the turret's limits, as -90 and 180 are here. The limits
        // bear on the choice of target instead.
        turret->SetAngles(c.m_heading, c.m_elevation);
        EXPECT_FLOAT_EQ(avatar->ChannelValue(KcMapKey<KcString>(KcString("heading"))), c.m_heading_channel)
            << c.m_heading;
        EXPECT_FLOAT_EQ(avatar->ChannelValue(KcMapKey<KcString>(KcString("elevation"))), c.m_elevation_channel)
            << c.m_elevation;
    }
}

TEST(TurretAngles, FollowTheDirection)
{
    const struct
    {
        tVector m_direction;
        float m_heading;
        float m_elevation;
    } cases[] = {{tVector(0, 0, 1), 0, 0},    {tVector(1, 0, 0), 90, 0},      {tVector(0, 0, -1), -180, 0},
                 {tVector(-1, 0, 0), -90, 0}, {tVector(0, 1, 1), 0, 45},      {tVector(0, 1, 0), 0, 90},
                 {tVector(0, 0, 0), 0, 0},    {tVector(0.00005f, 0, 1), 0, 0}};
    for (const auto& c : cases) {
        // Starting from 1 exposes an output left unwritten in the cases that expect 0.
        float heading = 1;
        float elevation = 1;
        qcTurret::DirectionToAngles(c.m_direction, heading, elevation);
        EXPECT_NEAR(heading, c.m_heading, 1e-4f) << c.m_direction.x << " " << c.m_direction.y;
        EXPECT_NEAR(elevation, c.m_elevation, 1e-4f) << c.m_direction.x << " " << c.m_direction.y;
    }
}

TEST_F(TurretTest, AnAutomaticTurretStowsWhileItsTargetIsOutOfReach)
{
    qcTurret* turret = FitTurret("");
    ASSERT_NE(turret, nullptr);
    const qiSim* wide = Hostile(60);
    turret->SetAngles(30, 0);
    // A tenth of a second at 90 degrees a second is 9 degrees, so 30 becomes 21.
    turret->Simulate(0.1f);
    EXPECT_EQ(turret->CurrentTarget(), wide->ID()) << "the only hostile, out of reach, is kept as the fallback";
    EXPECT_NEAR(turret->Heading(), 21, 1e-4f) << "back towards the stow heading at 90 degrees a second";
    // The step allows 27 degrees but 21 remain, so the turret must stop at 0 and not swing past
    // it.
    turret->Simulate(0.3f);
    EXPECT_NEAR(turret->Heading(), 0, 1e-4f);
    const qiSim* near = Hostile(20);
    // The mode is automatic already. Setting it again makes the turret choose afresh, which the
    // default reacquire_time would put off.
    turret->SetMode(qcTurret::TM_Automatic);
    turret->Simulate(0.1f);
    // Both hostiles are 1 km away, so distance cannot decide between them.
    EXPECT_EQ(turret->CurrentTarget(), near->ID()) << "within the limits beats nearer out of them";
    EXPECT_NEAR(turret->Heading(), 9, 1e-3f);
}

TEST_F(TurretTest, AnAssignedTurretReacquiresAtOnceWhenItsTargetIsOutOfReach)
{
    qcTurret* turret = FitTurret("");
    ASSERT_NE(turret, nullptr);
    const qiSim* wide = Hostile(60);
    const qiSim* near = Hostile(-20);
    // The target is set before the mode, so that the turret has one to take as assigned when the
    // mode changes.
    turret->SetTarget(wide->ID());
    turret->SetMode(qcTurret::TM_Assigned);
    EXPECT_EQ(turret->AssignedTarget(), wide->ID());
    EXPECT_EQ(turret->FireChannel(), qiWeapon::FC_Autonomous);
    turret->SetAngles(10, 0);
    turret->Simulate(0.1f);
    EXPECT_EQ(turret->CurrentTarget(), near->ID());
    EXPECT_FLOAT_EQ(turret->Heading(), 10) << "no turning in the tick it reacquires";
    // The turn towards -20 begins one step later: 10 - 9 = 1.
    turret->Simulate(0.1f);
    EXPECT_NEAR(turret->Heading(), 1, 1e-3f) << "towards the new target at 90 degrees a second";
}

// A missile counts as hostile when the sim that fired it does. The friendly one is placed nearest,
// so picking by distance alone would fail.
TEST_F(TurretTest, PointDefenceTakesMissilesJudgedByTheirFirer)
{
    qcTurret* turret = FitTurret("");
    ASSERT_NE(turret, nullptr);
    const qiSim* hostile = Hostile(10);
    qiSim* friendly = PlaceSim(tPosition(0, 0, 800));
    friendly->SetType(qiSim::T_Fighter);
    // The firer is set before the missile enters the world, so it is not there for a moment
    // without one.
    const auto missile = [this](unsigned firer, double z) {
        qcMissile* made = new qcMissile();
        made->SetType(qiSim::T_Missile);
        made->SetAggressor(firer);
        m_world.PlaceSim(made, tPosition(0, 0, z));
        return made;
    };
    missile(friendly->ID(), 100);
    const qcMissile* incoming = missile(hostile->ID(), 300);
    turret->SetMode(qcTurret::TM_PointDefence);
    turret->Simulate(gun_tick);
    EXPECT_EQ(turret->CurrentTarget(), incoming->ID()) << "not the nearer friendly missile nor the hostile ship";
    // The same sims now give another answer: automatic mode goes for the ship at 1 km although the
    // hostile missile is closer.
    turret->SetMode(qcTurret::TM_Automatic);
    turret->Simulate(gun_tick);
    EXPECT_EQ(turret->CurrentTarget(), hostile->ID());
}
}  // namespace

namespace
{
// Game time that moves only when the test moves it, 10 ms a frame after a
// history of such frames.
class cGameClock
{
public:
    cGameClock()
    {
        KnTimeWin32::GameTimerStop();
        KnTimeWin32::GameTimerReset();
        // Eight frames pass while the timer is stopped and one more after it starts. A test that
        // changes the frame length must first run long enough to replace this history.
        for (int i = 0; i < 8; ++i)
            Frame(10);
        KnTimeWin32::GameTimerStart();
        Frame(10);
    }
    // The timer is shared by the whole program, so it is put back for the tests that follow.
    ~cGameClock()
    {
        KnTimeWin32::GameTimerStop();
        KnTimeWin32::GameTimerReset();
    }
    // A copy's destructor would stop the shared timer while the first clock was still in use.
    cGameClock(const cGameClock&) = delete;
    cGameClock& operator=(const cGameClock&) = delete;

    void Frame(unsigned milliseconds)
    {
        // The clock moves before the tick, so that the tick sees the new time.
        m_clock.Advance(milliseconds);
        KnTimeWin32::Tick();
    }

private:
    KcTestClock m_clock;
};

// One round fired: the game time in milliseconds at the end of its frame, and the gun's index in
// m_guns.
struct sShot
{
    unsigned m_time;
    unsigned m_gun;
};

class WeaponLinkTest : public GunTest
{
protected:
    // Three slug throwers of refire 0.3 s, linked, on the player's ship
    // with the trigger held and the link selected.
    void SetUp() override
    {
        GunTest::SetUp();
        FlyAsPlayer();
        // The link is filled before it joins the ship and is connected, and it is selected by id
        // after that.
        m_link = new qcWeaponLink();
        for (int i = 0; i < 3; ++i) {
            m_guns[i] = FitGun<qcSlugThrower>("qcSlugThrower", "ammo_count=1000\nrefire_delay=0.3\n");
            ASSERT_NE(m_guns[i], nullptr);
            m_link->AddWeapon(*m_guns[i]);
        }
        m_ship->AddSubsim(m_link);
        m_link->Connect(m_ship);
        qcPlayerPilot::Instance()->SelectWeapon(m_link->ID());
        m_ship->SetWeaponLinkingHardware(true);
    }

    // Frames of the length until the time has passed; the guns' charge runs
    // a hair ahead of the clock so that float sums hold no round back.
    void Run(unsigned milliseconds, unsigned frame = 10)
    {
        // Whole frames only, so a time that is no multiple of the frame is overrun. The guns step
        // before the link, which then finds them charged in the same frame.
        for (unsigned passed = 0; passed < milliseconds; passed += frame) {
            m_clock.Frame(frame);
            // One percent fast: 30 frames of 10 ms add up to 0.303 s, safely past the delay of
            // 0.3, and 29 still fall short.
            for (qcSlugThrower* gun : m_guns)
                gun->Simulate(static_cast<float>(frame) * 0.00101f);
            m_link->Simulate(static_cast<float>(frame) * 0.001f);
            for (unsigned i = 0; i < 3; ++i) {
                // Shots are read from the drop in rounds, one record for each round. Within a
                // frame they are listed by gun index, not by the order of firing.
                for (int shot = m_guns[i]->AmmoCount(); shot < m_left[i]; ++shot)
                    m_shots.Add(sShot{KnTimeWin32::GameTime(), i});
                m_left[i] = m_guns[i]->AmmoCount();
            }
        }
    }

    // The times between shots after the first, which waits for the charge.
    std::vector<unsigned> Gaps() const
    {
        // With no shots or one the result is empty and a loop over it checks nothing, so the tests
        // first assert a least number of shots.
        std::vector<unsigned> gaps;
        for (unsigned i = 1; i < m_shots.Count(); ++i)
            gaps.push_back(m_shots[i].m_time - m_shots[i - 1].m_time);
        return gaps;
    }

    cGameClock m_clock;
    qcWeaponLink* m_link = nullptr;
    qcSlugThrower* m_guns[3] = {};
    // Must equal the ammo_count given in SetUp, or the first frame would record rounds that were
    // not fired.
    int m_left[3] = {1000, 1000, 1000};
    KcArray<sShot> m_shots;
};

TEST_F(WeaponLinkTest, TakesItsChannelNameAndLDSiFromItsWeapons)
{
    EXPECT_EQ(m_link->Count(), 3u);
    EXPECT_EQ(m_link->FirstWeapon(), m_guns[0]);
    EXPECT_EQ(m_link->Name(), m_guns[0]->Name());
    EXPECT_TRUE(m_guns[1]->IsLinked());
    EXPECT_FALSE(m_link->IsAllowedInLDS());
    m_guns[2]->SetLDSi(true);
    // The third gun joins a second link while still listed in the first. Leaving it again takes
    // nothing from the first link, which the count of 2 below confirms.
    qcWeaponLink other;
    other.AddWeapon(*m_guns[2]);
    EXPECT_TRUE(other.IsAllowedInLDS());
    EXPECT_EQ(other.RemoveWeapon(*m_guns[2]), 0u);
    EXPECT_FALSE(other.IsAllowedInLDS());
    // RemoveWeapon returns how many are left. The list of guns 0, 1, 2 becomes 2, 1.
    EXPECT_EQ(m_link->RemoveWeapon(*m_guns[0]), 2u);
    EXPECT_EQ(m_link->FirstWeapon(), m_guns[2]) << "the last id fills the gap";
    EXPECT_FALSE(m_guns[0]->IsLinked());
    m_link->Clear();
    EXPECT_FALSE(m_guns[1]->IsLinked());
    EXPECT_EQ(m_link->FirstWeapon(), nullptr);
}

// The interval is the refire delay shared among the guns, 0.3 s / 3. The first shot comes at about
// 300 ms, so 1500 ms leave room for more than the ten asked for.
TEST_F(WeaponLinkTest, ChainFireWithHardwareFiresOneGunEveryHundredMilliseconds)
{
    Run(1500);
    ASSERT_GE(m_shots.Count(), 10u);
    for (unsigned gap : Gaps())
        EXPECT_EQ(gap, 100u);
    for (unsigned i = 1; i < m_shots.Count(); ++i)
        EXPECT_EQ(m_shots[i].m_gun, (m_shots[i - 1].m_gun + 1) % 3) << "in turn";
}

TEST_F(WeaponLinkTest, ChainFireWithoutHardwareFiresOneGunEveryTwoHundredMilliseconds)
{
    m_ship->SetWeaponLinkingHardware(false);
    Run(2000);
    ASSERT_GE(m_shots.Count(), 6u);
    // Twice the interval with hardware, which is slower than the guns could recharge.
    for (unsigned gap : Gaps())
        EXPECT_EQ(gap, 200u);
}

TEST_F(WeaponLinkTest, SalvoFireFiresAllThreeEveryThreeHundredMilliseconds)
{
    m_ship->SetWeaponLinkMode(qcShip::LM_Salvo);
    Run(2000);
    ASSERT_GE(m_shots.Count(), 15u);
    // The loop reads i + 2, so an incomplete salvo at the end would run past the array.
    ASSERT_EQ(m_shots.Count() % 3, 0u);
    for (unsigned i = 0; i < m_shots.Count(); i += 3) {
        EXPECT_EQ(m_shots[i + 2].m_time, m_shots[i].m_time) << "together";
        if (i > 0) {
            EXPECT_EQ(m_shots[i].m_time - m_shots[i - 1].m_time, 300u);
        }
    }
}

TEST_F(WeaponLinkTest, AFrameLongerThanTheIntervalFiresSeveralRounds)
{
    // Every 20 ms in turn, in frames of 100 ms (the longest the game clock
    // takes) once the clock's history is full of them.
    for (qcSlugThrower* gun : m_guns)
        gun->SetProperty("refire_delay", KcValue(0.06f));
    Run(1000, 100);
    // Counted from here, after the first second has filled the history with long frames.
    const unsigned before = m_shots.Count();
    const unsigned start = KnTimeWin32::GameTime();
    Run(500, 100);
    // Makes sure the clock took each 100 ms frame in full, as the count below depends on it.
    ASSERT_EQ(KnTimeWin32::GameTime() - start, 500u);
    // At 20 ms a shot 25 would be due in 500 ms, but three guns in five frames can give 15 at
    // most.
    EXPECT_EQ(m_shots.Count() - before, 15u) << "each gun, charged once a frame, fires once in it";
}

TEST_F(WeaponLinkTest, WithoutTheTriggerNothingFires)
{
    qcPlayerPilot::Instance()->SetWeaponFire(false);
    Run(1000);
    EXPECT_EQ(m_shots.Count(), 0u);
    qcPlayerPilot::Instance()->SetWeaponFire(true);
    // The trigger is held again, but the selection is now one gun and no longer the link.
    qcPlayerPilot::Instance()->SelectWeapon(m_guns[0]->ID());
    Run(1000);
    EXPECT_EQ(m_shots.Count(), 0u) << "a linked gun is fired by its link alone";
}

TEST_F(WeaponLinkTest, InALobbyGameTheLinkFiresAllItsGunsAtOnce)
{
    qcSpaceFlightScreenOverlay::m_game_type = qcSpaceFlightScreenOverlay::game_type_lobby_network;
    // Long enough for the first charge of 300 ms and too short for a second. Firing in turn would
    // give a single shot in this time.
    Run(320);
    // Reset before the assertions, since a failed ASSERT leaves the test at once and the static
    // value would carry over into others.
    qcSpaceFlightScreenOverlay::m_game_type = 0;
    ASSERT_EQ(m_shots.Count(), 3u);
    EXPECT_EQ(m_shots[2].m_time, m_shots[0].m_time) << "not in turn";
}

TEST_F(WeaponLinkTest, AnAutomaticLinkFiresEveryWeaponAtEachAttempt)
{
    const qiSim* target = PlaceSim(tPosition(0, 0, 500));
    for (qcSlugThrower* gun : m_guns) {
        gun->SetMode(qiWeapon::M_Automatic);
        gun->SetTarget(target->ID());
    }
    Run(320);
    EXPECT_EQ(m_shots.Count(), 3u);
    m_guns[0]->SetAmmoCount(0);
    // Kept in step by hand, or Run would take the emptied magazine for 999 shots.
    m_left[0] = 0;
    // Brings the total to 630 ms, just past the second charge, so the two guns with rounds add one
    // shot each: 3 + 2.
    Run(310);
    EXPECT_EQ(m_shots.Count(), 5u) << "the others fire on";
}
}  // namespace

namespace
{
class ShipWeaponsTest : public GunTest
{
protected:
    qcCannon* Cannon(const std::string& name) { return FitGun<qcCannon>("qcCannon", "name=" + name + "\n"); }
};

TEST_F(ShipWeaponsTest, ConfigurationChoosesEachWeaponsMode)
{
    qcCannon* forward = Cannon("forward");
    qcCannon* backward = Cannon("backward");
    // A half turn, which makes the cannon face astern. The player cannot aim it there, so it is
    // set to automatic.
    backward->SetOrientation(KcGenericUnitQuaternion<float>(0, 0, 1, 0));
    qcTurret* turret = FitGun<qcTurret>("qcTurret");
    qcTurret* defence = FitGun<qcTurret>("qcTurret");
    ASSERT_TRUE(forward && backward && turret && defence);
    defence->SetMode(qcTurret::TM_PointDefence);
    qiSim* target = PlaceSim(tPosition(0, 0, 500));

    m_ship->ConfigureWeaponsForPlayer();
    EXPECT_EQ(forward->Mode(), qiWeapon::M_Player);
    EXPECT_EQ(backward->Mode(), qiWeapon::M_Automatic);
    EXPECT_EQ(turret->Mode(), qiWeapon::M_Automatic);
    EXPECT_EQ(turret->TurretMode(), qcTurret::TM_Automatic);
    EXPECT_EQ(turret->FireChannel(), qiWeapon::FC_Autonomous);
    EXPECT_EQ(defence->TurretMode(), qcTurret::TM_PointDefence) << "point defence is kept without a target";

    // With a target at hand both turrets are assigned to it, the one on point defence included.
    m_ship->ConfigureWeaponsForAI(target);
    EXPECT_EQ(forward->Mode(), qiWeapon::M_Automatic);
    EXPECT_EQ(turret->TurretMode(), qcTurret::TM_Assigned);
    EXPECT_EQ(turret->AssignedTarget(), target->ID());
    EXPECT_EQ(defence->TurretMode(), qcTurret::TM_Assigned);

    m_ship->LockDownWeapons();
    for (const qiWeapon* weapon :
         {static_cast<qiWeapon*>(forward), static_cast<qiWeapon*>(backward), static_cast<qiWeapon*>(turret)})
        EXPECT_EQ(weapon->Mode(), qiWeapon::M_Locked);
}

TEST_F(ShipWeaponsTest, AttachingAPilotConfiguresTheWeapons)
{
    qcCannon* cannon = Cannon("forward");
    ASSERT_NE(cannon, nullptr);
    FlyAsPlayer();
    EXPECT_EQ(cannon->Mode(), qiWeapon::M_Player);
    // Detaching configures the weapons again, so the cannon does not stay in the player's mode
    // without a player.
    m_ship->DetachPilot();
    EXPECT_EQ(cannon->Mode(), qiWeapon::M_Automatic);
}

TEST_F(ShipWeaponsTest, WeaponsSharingANameAreLinkedAndUnlinked)
{
    qcCannon* pair[] = {Cannon("twin"), Cannon("twin")};
    qcCannon* single = Cannon("single");
    qcSlugThrower* slugs[] = {FitGun<qcSlugThrower>("qcSlugThrower", "name=slug\n"),
                              FitGun<qcSlugThrower>("qcSlugThrower", "name=slug\n")};
    // One turret shares its name with the cannons. The count of 2 in each link below shows that it
    // was left out.
    qcTurret* turrets[] = {FitGun<qcTurret>("qcTurret", "name=twin\n"), FitGun<qcTurret>("qcTurret", "name=t\n")};
    ASSERT_TRUE(pair[0] && pair[1] && single && slugs[0] && slugs[1] && turrets[0] && turrets[1]);
    m_ship->LinkWeapons();
    unsigned links = 0;
    for (KcSubsim* subsim : m_ship->SubsimArray()) {
        if (const qcWeaponLink* link = dynamic_cast<const qcWeaponLink*>(subsim)) {
            ++links;
            EXPECT_EQ(link->Count(), 2u) << link->Name();
            EXPECT_TRUE(link->Flags().IsSet(qiShipSystem::F_NoSubTarget));
        }
    }
    EXPECT_EQ(links, 2u);
    // The weapon fitted first leads the link.
    EXPECT_EQ(pair[1]->Link()->FirstWeapon(), pair[0]);
    EXPECT_TRUE(slugs[0]->IsLinked());
    EXPECT_FALSE(single->IsLinked());
    EXPECT_FALSE(turrets[0]->IsLinked()) << "turrets are never linked";
    // Starts at a wrong value to show that the call overwrites it.
    unsigned missiles = 9;
    unsigned weapons = 0;
    m_ship->CountWeapons(missiles, weapons);
    EXPECT_EQ(missiles, 0u);
    // Three cannons, two slug throwers and two turrets. The two links are not counted, or it would
    // be nine.
    EXPECT_EQ(weapons, 7u);

    m_ship->UnlinkWeapons();
    // The links must be gone from the ship itself, not merely emptied.
    for (KcSubsim* subsim : m_ship->SubsimArray())
        EXPECT_EQ(dynamic_cast<qcWeaponLink*>(subsim), nullptr);
    EXPECT_FALSE(pair[0]->IsLinked());
    EXPECT_FALSE(slugs[1]->IsLinked());
}
}  // namespace
