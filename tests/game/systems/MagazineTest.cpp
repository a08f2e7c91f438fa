// Missile launchers and the magazines that launch missiles, drones and
// counter-measures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SystemsTesting.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "game/ai/AIPilot.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"
#include "game/core/SimErrors.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/universe/Factions.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// One half is exact in binary, so ticks add up to whole and half seconds without rounding. The
// strict comparison with the refire delay below depends on that.
constexpr float magazine_dt = 0.5f;

// Gives each test a ship in a world and one template for each sort of thing a magazine may be
// asked to launch, including one it refuses. Tests fit magazines to m_ship, drive them by hand
// through Simulate, AttemptToActivateWeapon or Fire, and then look in the world for what came out.
class MagazineTest : public ShipSystemTest
{
protected:
    void SetUp() override
    {
        ShipSystemTest::SetUp();
        // The fixed seed makes the counts in the tests of chance the same on each run.
        KSRand(1);
        WriteSim("flare", "qcCounterMeasure", "lifetime=5\n");
        WriteSim("seeker", "qcSimTrackingMissile", "lifetime=20\n");
        WriteSim("ldsi", "qcLDSIMissile", "lifetime=20\n");
        WriteSim("drone", "qcShip", "width=4\nheight=2\nlength=6\n");
        WriteSim("remote", "qcRemoteMissile", "width=1\nheight=1\nlength=3\n");
        // The inert sim has a template that exists but cannot be launched, so a wrong class can be
        // tried as well as a name with no template.
        WriteSim("rock", "qcInertSim", "");
    }
    void TearDown() override
    {
        // The likelihood is static and outlives a test. Tests raise it to 1 to take chance out;
        // without this line the next test would start with that value, and the one that expects
        // about 100 launches in 10000 would fail.
        qcMissileMagazine::m_missile_boat_launch_likelihood = 0.01f;
        ShipSystemTest::TearDown();
    }

    void WriteSim(const std::string& name, const std::string& class_name, const std::string& properties)
    {
        m_templates.WriteTemplate("sims/" + name,
                                  KcTemplateFolder::ClassSection(class_name) + "[Properties]\n" + properties);
    }
    // Gives null when the template cannot be launched, so callers compare or assert before they
    // use the result. The magazine starts with 10 rounds of 10.
    template<class T = qcMagazine>
    T* FitMagazine(const std::string& class_name, const std::string& sim, const std::string& properties = "")
    {
        return Fit<T>(class_name,
                      "projectile_template=ini:/sims/" + sim + "\nmax_ammo_count=10\nammo_count=10\n" + properties);
    }
    // The sims in the world that are not the ship.
    KcArray<KiSim*> Launched()
    {
        // Targets placed by a test are found here too. With one target and one launch the count is
        // 2, the target at index 0 and the shot at index 1, which relies on the world listing sims
        // in the order they joined it.
        KcArray<KiSim*> found;
        for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next())
            if (it.Current() != m_ship)
                found.Add(it.Current());
        return found;
    }
    qcShip* PlaceTarget(const tPosition& position)
    {
        qcShip* target = new qcShip();
        m_world.PlaceSim(target, position);
        return target;
    }
};

TEST(MagazineClasses, AreRegisteredWithTheirBasesAndProperties)
{
    const KcRegistry& registry = KcRegistry::Instance();
    const struct
    {
        const char* m_class;
        const char* m_base;
    } cases[] = {{"qcMagazine", "qiWeapon"},
                 {"qcMissileMagazine", "qcMagazine"},
                 {"qcCounterMeasureMagazine", "qcMagazine"},
                 {"qcMissileLauncher", "qiWeapon"}};
    for (const auto& c : cases) {
        const KcClass* cls = registry.FindClass(c.m_class);
        ASSERT_NE(cls, nullptr) << c.m_class;
        EXPECT_FALSE(cls->IsAbstract()) << c.m_class;
        EXPECT_EQ(cls->BaseClass()->Name(), KcString(c.m_base)) << c.m_class;
    }
    qcCounterMeasureMagazine magazine;
    EXPECT_EQ(magazine.FireChannel(), qiWeapon::FC_Secondary);
    EXPECT_EQ(magazine.Priority(), 1);
    magazine.SetProperty("max_ammo_count", KcValue(4));
    magazine.SetProperty("salvo_fire", KcValue(false));
    EXPECT_EQ(magazine.MaxAmmoCount(), 4u);
    EXPECT_FALSE(magazine.CanSalvoFire());
    qcMissileMagazine missiles;
    // The property is set through one magazine but lands in the static member, so it holds for the
    // whole class. This test has no fixture to restore it, hence the assignment by hand at the
    // end.
    missiles.SetProperty("missile_boat_launch_likelihood", KcValue(0.5f));
    EXPECT_EQ(qcMissileMagazine::m_missile_boat_launch_likelihood, 0.5f);
    qcMissileMagazine::m_missile_boat_launch_likelihood = 0.01f;
}

// A magazine that cannot launch its template says so; the ship goes on
// without it.
TEST_F(MagazineTest, LoadsOnlyTemplatesOfSimsItCanLaunchAndFiresInLDSOnlyWithInhibitorMissiles)
{
    // m_loads says whether the template is accepted, m_ldsi whether a magazine holding it may fire
    // in LDS. The class of the sim in the template decides both.
    const struct
    {
        const char* m_sim;
        bool m_loads;
        bool m_ldsi;
    } cases[] = {{"flare", true, false},  {"seeker", true, false}, {"ldsi", true, true},     {"drone", true, false},
                 {"remote", true, false}, {"rock", false, false},  {"missing", false, false}};
    for (const auto& c : cases) {
        qcMagazine* magazine = FitMagazine("qcMissileMagazine", c.m_sim);
        EXPECT_EQ(magazine != nullptr, c.m_loads) << c.m_sim;
        if (magazine) {
            EXPECT_EQ(magazine->IsAllowedInLDS(), c.m_ldsi) << c.m_sim;
        }
        // A second magazine is loaded directly, because fitting gives back no more than a null
        // pointer while Load also leaves an error code. The INI file is empty, so the template set
        // by hand is the one that Load tries.
        qcMagazine loaded;
        loaded.SetProperty("projectile_template", KcValue(KcString(("ini:/sims/" + std::string(c.m_sim)).c_str())));
        // Drops whatever error the fitting above left behind, so that the next read reports this
        // Load alone.
        KDebugLastError();
        EXPECT_EQ(loaded.Load(KcINIFile()), c.m_loads) << c.m_sim;
        EXPECT_EQ(KDebugLastError(), c.m_loads ? 0u : static_cast<unsigned>(error_magazine_projectile_not_launchable))
            << c.m_sim;
    }
}

TEST_F(MagazineTest, ACopyStartsFullUnchargedAndOnNoLauncher)
{
    qcMissileLauncher* launcher = Fit<qcMissileLauncher>("qcMissileLauncher", "missile_capacity=2\n");
    qcMagazine* magazine = FitMagazine("qcMagazine", "flare", "refire_delay=0.5\nlaunch_speed=30\nsalvo_fire=0\n");
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(magazine, nullptr);
    launcher->AddMagazine(magazine);
    // Three rounds and four ticks of charge put the original in a state unlike that of a new
    // magazine, so a copy that took over either would show it.
    magazine->SetAmmoCount(3);
    for (int i = 0; i < 4; ++i)
        magazine->Simulate(magazine_dt);
    std::unique_ptr<qcMagazine> copy(dynamic_cast<qcMagazine*>(magazine->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->AmmoCount(), 10);
    EXPECT_EQ(copy->MaxAmmoCount(), 10u);
    EXPECT_EQ(copy->ChargeTime(), 0.0f);
    EXPECT_EQ(copy->Launcher(), nullptr);
    EXPECT_EQ(copy->RefireDelay(), 0.5f);
    EXPECT_FALSE(copy->CanSalvoFire());
    EXPECT_EQ(copy->ProjectileTemplate(), magazine->ProjectileTemplate());
    // A copied launcher keeps its capacity but starts with an empty list. A magazine belongs to
    // one launcher at a time, so the copy cannot share those of the original.
    std::unique_ptr<qcMissileLauncher> launcher_copy(dynamic_cast<qcMissileLauncher*>(launcher->Clone()));
    EXPECT_EQ(launcher_copy->Capacity(), 2u);
    EXPECT_EQ(launcher_copy->Magazines().Count(), 0u);
}

// The charge grows at the efficiency and is weighed by it again.
TEST_F(MagazineTest, TheRefireDelayIsMetByChargeTimesEfficiencyStrictlyExceedingIt)
{
    // At 10 of 10 hit points the efficiency is 1: four ticks charge 2.0, which equals the delay
    // and is not enough, and the fifth makes 2.5. At 5 of 10 the efficiency is 0.5, so a tick adds
    // 0.25 and the charge must pass 4, since 4 * 0.5 = 2. Sixteen ticks reach exactly 4.0, and the
    // seventeenth gives 4.25 * 0.5 = 2.125.
    const struct
    {
        float m_hit_points;
        float m_seconds;
    } cases[] = {{10, 2.0f}, {5, 8.0f}};
    for (const auto& c : cases) {
        // A repair rate of zero keeps the hit points, and with them the efficiency, fixed through
        // the ticks.
        qcMagazine* magazine = FitMagazine("qcMagazine", "flare", "refire_delay=2\nhit_points=10\nrepair_rate=0\n");
        ASSERT_NE(magazine, nullptr);
        magazine->SetHitPoints(c.m_hit_points);
        const int ticks = static_cast<int>(c.m_seconds / magazine_dt);
        for (int i = 0; i < ticks; ++i) {
            magazine->Simulate(magazine_dt);
            EXPECT_EQ(magazine->IsReadyToFire(), qiWeapon::FR_NotReady) << c.m_seconds << " at " << i;
        }
        magazine->Simulate(magazine_dt);
        EXPECT_EQ(magazine->IsReadyToFire(), qiWeapon::FR_Fired) << c.m_seconds;
        // The magazine is still charged here, yet it answers FR_Empty: a lack of rounds outweighs
        // a met delay.
        magazine->SetAmmoCount(0);
        EXPECT_EQ(magazine->IsReadyToFire(), qiWeapon::FR_Empty) << c.m_seconds;
    }
}

TEST_F(MagazineTest, AnAutomaticCounterMeasureMagazineFiresMoreReadilyTheFullerItIs)
{
    qcMagazine* magazine = FitMagazine("qcCounterMeasureMagazine", "flare");
    ASSERT_NE(magazine, nullptr);
    magazine->SetMode(qiWeapon::M_Automatic);
    // The chance is half the filled share of the magazine: 10 / 10 * 0.5 = 0.5, 5 / 10 * 0.5 =
    // 0.25, and zero when empty. Over 4000 attempts the standard deviation is at most 0.008, so a
    // tolerance of 0.03 allows for chance but still tells the cases apart.
    const struct
    {
        int m_ammo;
        float m_share;
    } cases[] = {{10, 0.5f}, {5, 0.25f}, {0, 0.0f}};
    constexpr int attempts = 4000;
    for (const auto& c : cases) {
        magazine->SetAmmoCount(c.m_ammo);
        int yes = 0;
        tVector direction;
        for (int i = 0; i < attempts; ++i)
            yes += magazine->ComputeFiringSolution(nullptr, direction) ? 1 : 0;
        EXPECT_NEAR(static_cast<float>(yes) / attempts, c.m_share, 0.03f) << c.m_ammo;
        EXPECT_EQ(direction, tVector(0, 0, 1));
    }
    // The magazine is still empty from the last case. In player mode there is a solution all the
    // same: the chance belongs to automatic mode, and the lack of rounds is for IsReadyToFire to
    // report.
    magazine->SetMode(qiWeapon::M_Player);
    tVector direction;
    EXPECT_TRUE(magazine->ComputeFiringSolution(nullptr, direction));
}

// Only ships in LDS flight are worth an inhibitor; an automatic magazine of
// anything else launches on about one attempt in a hundred.
TEST_F(MagazineTest, AnAutomaticMissileMagazineLaunchesNowAndThenAndAnInhibitorOnlyAtShipsInLDS)
{
    qcMagazine* seekers = FitMagazine("qcMissileMagazine", "seeker");
    qcMagazine* inhibitors = FitMagazine("qcMissileMagazine", "ldsi");
    ASSERT_NE(seekers, nullptr);
    ASSERT_NE(inhibitors, nullptr);
    seekers->SetMode(qiWeapon::M_Automatic);
    inhibitors->SetMode(qiWeapon::M_Automatic);
    int yes = 0;
    tVector direction;
    for (int i = 0; i < 10000; ++i)
        yes += seekers->ComputeFiringSolution(nullptr, direction) ? 1 : 0;
    // 10000 attempts at 0.01 give 100 on average with a standard deviation near 10, so the
    // tolerance is three deviations wide.
    EXPECT_NEAR(yes, 100, 30);

    // A likelihood of 1 takes chance out, so the refusals below come from the rule about the
    // target.
    qcMissileMagazine::m_missile_boat_launch_likelihood = 1;
    qcShip* target = PlaceTarget(tPosition(0, 0, 1000));
    EXPECT_FALSE(inhibitors->ComputeFiringSolution(target, direction)) << "no drive";
    qcLDSDrive* drive = new qcLDSDrive();
    // Having a drive is not enough. The answer follows its state, so the same target is refused
    // while the drive is off and accepted once it runs.
    target->AddSubsim(drive);
    EXPECT_FALSE(inhibitors->ComputeFiringSolution(target, direction)) << "drive off";
    drive->SetState(qcLDSDrive::S_Running);
    EXPECT_TRUE(inhibitors->ComputeFiringSolution(target, direction));
    EXPECT_FALSE(inhibitors->ComputeFiringSolution(drive, direction)) << "not a ship";
    // The rule about the target binds automatic mode alone. With the target's drive off again, a
    // magazine in player mode still has a solution.
    inhibitors->SetMode(qiWeapon::M_Player);
    drive->SetState(qcLDSDrive::S_Off);
    EXPECT_TRUE(inhibitors->ComputeFiringSolution(target, direction));
}

// During the ship's own LDS flight only inhibitor magazines may fire.
TEST_F(MagazineTest, AnInhibitorMagazineFiresDuringItsShipsLDSFlight)
{
    qcLDSDrive* drive = Fit<qcLDSDrive>("qcLDSDrive", "max_speed=20000\n");
    qcMagazine* seekers = FitMagazine("qcMissileMagazine", "seeker");
    qcMagazine* inhibitors = FitMagazine("qcMissileMagazine", "ldsi");
    ASSERT_NE(drive, nullptr);
    ASSERT_NE(seekers, nullptr);
    ASSERT_NE(inhibitors, nullptr);
    drive->SetState(qcLDSDrive::S_Running);
    qcShip* target = PlaceTarget(tPosition(0, 0, 1000));
    // Both magazines get the same mode, target and charge, so the different answers below come
    // from their missiles and not from their readiness.
    for (qcMagazine* magazine : {seekers, inhibitors}) {
        magazine->SetMode(qiWeapon::M_Automatic);
        magazine->SetTarget(target->ID());
        magazine->Simulate(magazine_dt);
        magazine->Simulate(magazine_dt);
    }
    qcMissileMagazine::m_missile_boat_launch_likelihood = 1;
    // The two refusals have different causes. FR_InLDS comes from the ship's own flight and a
    // missile that is no inhibitor; FR_NoTarget comes from the firing solution, which turns down a
    // target that is set but not in LDS itself.
    EXPECT_EQ(seekers->AttemptToActivateWeapon(magazine_dt), qiWeapon::FR_InLDS);
    EXPECT_EQ(inhibitors->AttemptToActivateWeapon(magazine_dt), qiWeapon::FR_NoTarget) << "the target is not in LDS";
    qcLDSDrive* target_drive = new qcLDSDrive();
    target->AddSubsim(target_drive);
    target_drive->SetState(qcLDSDrive::S_Running);
    EXPECT_EQ(inhibitors->AttemptToActivateWeapon(magazine_dt), qiWeapon::FR_Fired);
    ASSERT_EQ(Launched().Count(), 2u);
    const qcMissile* missile = dynamic_cast<const qcLDSIMissile*>(Launched()[1]);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->Target(), target->ID());
    EXPECT_EQ(missile->Aggressor(), m_ship->ID());
    // The refused attempt cost no round: one launch takes 10 to 9.
    EXPECT_EQ(inhibitors->AmmoCount(), 9);
}

TEST_F(MagazineTest, TheLauncherNeverFiresItsMagazinesFireFromItsMuzzle)
{
    qcMissileLauncher* launcher = Fit<qcMissileLauncher>("qcMissileLauncher", "fire_position_translation=(0,-2,3)\n");
    qcMagazine* magazine = FitMagazine("qcMagazine", "flare", "launch_speed=40\n");
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(magazine, nullptr);
    launcher->SetPosition(tVector(5, 0, 0));
    launcher->SetUseFirePositionTransformation(true);
    launcher->AddMagazine(magazine);
    // Adding the same magazine again and adding null both change nothing, so the list stays at one
    // entry.
    launcher->AddMagazine(magazine);
    launcher->AddMagazine(nullptr);
    EXPECT_EQ(launcher->Magazines().Count(), 1u);
    EXPECT_EQ(magazine->Launcher(), launcher);
    // Adding hands the launcher's position and its fire position flag to the magazine.
    // RemoveMagazine resets both at the end of the test, so a detached magazine does not go on
    // firing from the old muzzle.
    EXPECT_EQ(magazine->Position(), tVector(5, 0, 0));
    EXPECT_TRUE(magazine->UseFirePositionTransformation());

    m_ship->SetVelocity(tVector(0, 0, 100));
    qcShip* target = PlaceTarget(tPosition(0, 0, 1000));
    for (qiWeapon* weapon : {static_cast<qiWeapon*>(launcher), static_cast<qiWeapon*>(magazine)}) {
        weapon->SetMode(qiWeapon::M_Player);
        weapon->SetTarget(target->ID());
    }
    // Mode, target and an explicit order to fire are all given, and the launcher still refuses,
    // because it holds magazines and launches nothing itself.
    launcher->SetExplicitNetworkFiring();
    EXPECT_EQ(launcher->AttemptToActivateWeapon(magazine_dt), qiWeapon::FR_NotReady);
    EXPECT_EQ(Launched().Count(), 1u) << "the target only";
    magazine->Simulate(magazine_dt);
    magazine->SetExplicitNetworkFiring();
    EXPECT_EQ(magazine->AttemptToActivateWeapon(magazine_dt), qiWeapon::FR_Fired);
    ASSERT_EQ(Launched().Count(), 2u);
    const KiSim* flare = Launched()[1];
    // The launcher's position plus its muzzle translation: (5, 0, 0) + (0, -2, 3) = (5, -2, 3).
    EXPECT_NEAR((flare->Position() - tPosition(5, -2, 3)).Length(), 0, 1e-4);
    // The launch speed adds to the ship's velocity, 100 + 40 = 140 along z.
    EXPECT_NEAR((flare->Velocity() - tVector(0, 0, 140)).Length(), 0, 1e-3f);
    const qiProjectile* projectile = dynamic_cast<const qiProjectile*>(flare);
    ASSERT_NE(projectile, nullptr);
    EXPECT_EQ(projectile->Aggressor(), m_ship->ID());
    EXPECT_EQ(projectile->Target(), target->ID());

    launcher->RemoveMagazine(magazine);
    EXPECT_EQ(launcher->Magazines().Count(), 0u);
    EXPECT_EQ(magazine->Launcher(), nullptr);
    EXPECT_EQ(magazine->Position(), tVector(0, 0, 0));
    EXPECT_FALSE(magazine->UseFirePositionTransformation());
}

TEST_F(MagazineTest, ALauncherAndItsMagazinesForgetEachOtherWhicheverGoesFirst)
{
    qcMissileLauncher* launcher = Fit<qcMissileLauncher>("qcMissileLauncher", "");
    qcMissileLauncher* other = Fit<qcMissileLauncher>("qcMissileLauncher", "");
    qcMagazine* first = FitMagazine("qcMagazine", "flare");
    qcMagazine* second = FitMagazine("qcMagazine", "flare");
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(other, nullptr);
    other->AddMagazine(first);
    // Adding to a second launcher must also take the magazine out of the first one's list, or two
    // launchers would claim it.
    launcher->AddMagazine(first);
    launcher->AddMagazine(second);
    EXPECT_EQ(other->Magazines().Count(), 0u) << "moved, not shared";
    // By now first has moved on. Deleting its former launcher must leave its link alone, because
    // that link names the new one.
    m_ship->RemoveSubsim(other);
    delete other;
    EXPECT_EQ(first->Launcher(), launcher);
    // A deleted magazine has to leave its launcher's list, which would otherwise keep a dangling
    // pointer.
    m_ship->RemoveSubsim(first);
    delete first;
    ASSERT_EQ(launcher->Magazines().Count(), 1u);
    EXPECT_EQ(launcher->Magazines().Value(launcher->Magazines().Head()), second);
    // The launcher does not own its magazines. Deleting it leaves second alive with its link
    // cleared, which is why the link can still be read afterwards.
    m_ship->RemoveSubsim(launcher);
    delete launcher;
    EXPECT_EQ(second->Launcher(), nullptr);
}

TEST_F(MagazineTest, ALaunchedDroneGetsAPilotAndEscortsTheShipThatLaunchedIt)
{
    qcMagazine* magazine = FitMagazine("qcMissileMagazine", "drone", "launch_speed=20\n");
    ASSERT_NE(magazine, nullptr);
    qcFactions::Create();
    qcFaction* raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
    m_ship->SetFaction(raiders);
    // Fire is called directly, so mode, charge and firing solution play no part. The target id 0
    // stands for no target; the escort order below names the launching ship instead.
    magazine->Fire(tVector(0, 0, 1), 0);
    m_ship->SetFaction(nullptr);
    ASSERT_EQ(Launched().Count(), 1u);
    qcShip* drone = dynamic_cast<qcShip*>(Launched()[0]);
    ASSERT_NE(drone, nullptr);
    EXPECT_EQ(drone->Faction(), raiders);
    // The ship let go of the faction above and the drone does so here, since Destroy would leave
    // either with a dangling pointer.
    drone->SetFaction(nullptr);
    qcFactions::Destroy();
    const qcAIPilot* pilot = dynamic_cast<const qcAIPilot*>(drone->Pilot());
    ASSERT_NE(pilot, nullptr);
    const qcAIOrder* order = pilot->CurrentOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->Name(), KcString("ScriptedEscort"));
    EXPECT_EQ(order->Agent(), qcAIOrder::A_Escort);
    const qcAITarget::cData& data = order->Data();
    EXPECT_EQ(data.TargetSim(), m_ship->ID());
    EXPECT_EQ(data.Flags() & 0x80000000u, 0u);
    // The mask picks five bits: 0x20000000, 0x10 and 0x8 must be set, 0x4 and 0x1 clear. Bit 0x2
    // lies outside it and is left open, whereas the extended flags below are compared whole.
    EXPECT_EQ(data.Flags() & 0x2000001du, 0x20000018u) << "combined, within radius, a sim; no position or orientation";
    EXPECT_EQ(data.FlagsExt(), 0x260u);
    EXPECT_EQ(data.CompletionRadius(), 2.0f);
    EXPECT_EQ(data.CompletionVelocity(), 5000.0f);
    EXPECT_EQ(data.PollTime(), 1.0f);
}

// A round is spent whenever the magazine fires, launched or not.
TEST_F(MagazineTest, AShotThatLaunchesNothingStillSpendsARound)
{
    // A flare template loads into a missile magazine, as the table of templates shows, but this
    // class of magazine launches nothing from it. The round goes anyway.
    qcMagazine* flares_as_missiles = FitMagazine("qcMissileMagazine", "flare");
    ASSERT_NE(flares_as_missiles, nullptr);
    flares_as_missiles->Fire(tVector(0, 0, 1), 0);
    EXPECT_EQ(flares_as_missiles->AmmoCount(), 9);
    EXPECT_EQ(Launched().Count(), 0u);

    qcMagazine* flares = FitMagazine("qcMagazine", "flare");
    ASSERT_NE(flares, nullptr);
    // Out of the world the ship has nowhere to launch into, a second way for a shot to come to
    // nothing.
    m_world.RemoveSim(m_ship);
    flares->Fire(tVector(0, 0, 1), 0);
    EXPECT_EQ(flares->AmmoCount(), 9);
    EXPECT_EQ(flares->ChargeTime(), 0.0f);
    m_world.AddSim(m_ship);
    EXPECT_EQ(Launched().Count(), 0u);
}

// The solution takes the time the target's x offset takes to close at its
// x speed; a target closing on no x has none.
TEST_F(MagazineTest, ThePlainSolutionLooksAheadByTheXClosingTime)
{
    qcMagazine* magazine = FitMagazine("qcMagazine", "flare", "launch_speed=100\n");
    ASSERT_NE(magazine, nullptr);
    qcShip* target = PlaceTarget(tPosition(0, 0, 0));
    // The first five rows have an x offset of 1 and an x speed of 1, so they look 1 s ahead, when
    // a shot at 100 has gone 100. The target's z is then 90 + 10 = 100 or 90 + 11 = 101, both
    // accepted, or 102, which is too far off. A y offset of 1 is likewise accepted and one of 2 is
    // not.
    const struct
    {
        tPosition m_position;
        tVector m_velocity;
        bool m_solution;
    } cases[] = {{tPosition(1, 0, 90), tVector(1, 0, 10), true},
                 {tPosition(1, 0, 90), tVector(1, 0, 11), true},
                 {tPosition(1, 0, 90), tVector(1, 0, 12), false},
                 {tPosition(1, 1, 90), tVector(1, 0, 10), true},
                 {tPosition(1, 2, 90), tVector(1, 0, 10), false},
                 {tPosition(-1, 0, 90), tVector(1, 0, 10), false},
                 {tPosition(0, 0, 100), tVector(0, 0, 0), false},
                 {tPosition(0.0000001, 0, 100), tVector(0.0000001f, 0, 0), false}};
    // The last three rows have no usable time: -1 / 1 is negative, 0 / 0 is undefined, and 1e-7 /
    // 1e-7 would give a plausible 1 s if so small a speed were not refused.
    for (const auto& c : cases) {
        target->SetPosition(c.m_position);
        target->SetVelocity(c.m_velocity);
        tVector direction;
        EXPECT_EQ(magazine->ComputeFiringSolution(target, direction), c.m_solution)
            << c.m_position.x << " " << c.m_position.y << " " << c.m_velocity.z;
        // The direction is dead ahead even when there is no solution, so callers must go by the
        // returned value.
        EXPECT_EQ(direction, tVector(0, 0, 1));
    }
}

// An AI's counter-measure magazine fires only at the missile its ship was
// warned of, never at a contact.
TEST_F(MagazineTest, AnAutomaticCounterMeasureMagazineForgetsItsTargetAfterEachTickAndLogsOnlyForThePlayer)
{
    qcMagazine* magazine = FitMagazine("qcCounterMeasureMagazine", "flare");
    ASSERT_NE(magazine, nullptr);
    magazine->SetMode(qiWeapon::M_Automatic);
    qcShip* missile = PlaceTarget(tPosition(0, 0, 500));
    magazine->SetTarget(missile->ID());
    // The tick drops the target set just above, so the flare fired next carries the id 0.
    // SetTarget has to come before Simulate for this to be tested.
    magazine->Simulate(magazine_dt);
    EXPECT_EQ(magazine->FireChannel(), qiWeapon::FC_Secondary);
    magazine->SetExplicitNetworkFiring();
    EXPECT_EQ(magazine->AttemptToActivateWeapon(magazine_dt), qiWeapon::FR_Fired);
    const KcArray<KiSim*> launched = Launched();
    const qiProjectile* flare = dynamic_cast<const qiProjectile*>(launched[launched.Count() - 1]);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->Target(), 0u) << "the missile was forgotten";
    EXPECT_EQ(Events().Count(), 0u);
    // Nothing was logged while the ship had no player. Making it the player's ship is what lets
    // the second launch write its one event.
    qcPlayerPilot::Instance()->SetShip(m_ship);
    magazine->Fire(tVector(0, 0, 1), missile->ID());
    ASSERT_EQ(Events().Count(), 1u);
    EXPECT_EQ(Events()[0].m_event, qcLog::E_CounterMeasureLaunch);
}
}  // namespace
