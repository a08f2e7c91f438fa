/*
 * Checks missiles, mines, tracking missiles and LDS inhibitors by cloning them from templates,
 * putting them in a small world and driving them by hand. Most tests set up the geometry, call an
 * event such as OnCollision, OnExplode or OnExplodeRadiusEntry directly, and then read hit points,
 * targets and flags. The flight tests call Think and then Simulate in small steps, so that
 * steering and arming take part. MissileTest supplies the clock, session and world; MineTest adds
 * two factions, since a mine finds its target through hostility. Singletons such as the score
 * table, the player pilot and the factions outlive a world, so tests compare differences or put
 * them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CoreTesting.h"
#include "engine/resources/LocalisedText.h"
#include "engine/world/SphereCollider.h"
#include "game/core/Explosion.h"
#include "game/core/Missile.h"
#include "game/core/Projectile.h"
#include "game/core/TimedWaypoint.h"
#include "game/systems/LDSDrive.h"
#include "game/universe/Factions.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// The hull and flight figures each missile here shares, with no warhead, lifetime or arm time. It
// ends in a line break because Fire appends a test's own properties straight after it.
const std::string body = "width=5\nheight=5\nlength=20\nacceleration=(20,20,100)\nspeed=(50,50,500)\n"
                         "yaw_rate=90\npitch_rate=90\nroll_rate=90\nyaw_accel=90\npitch_accel=90\nroll_accel=90\n";

class MissileTest : public TemplateSimTest
{
protected:
    // A clone of a loaded template, as launchers make them.
    template<class T = qcMissile>
    T* Fire(const std::string& properties, const char* class_name = "qcMissile")
    {
        // The prototype is deleted when this function returns, so a clone must stand on its own.
        // The caller gets a raw pointer and has to give it an owner, usually a world. The result
        // is null when the template does not load or the clone is not a T.
        std::unique_ptr<T> prototype = Load<T>(class_name, body + properties);
        return prototype ? dynamic_cast<T*>(prototype->Clone()) : nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the world goes away while the
    // session and the clock still stand.
    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
};

TEST_F(MissileTest, LoadsAsASolidSphereAndClonesStartArming)
{
    std::unique_ptr<qcMissile> prototype(Load<qcMissile>("qcMissile", body + "damage=40\nlifetime=9\narm_time=0.5\n"
                                                                             "antimatter_radius=300\n"));
    ASSERT_NE(prototype, nullptr);
    const float r = prototype->Radius();
    ASSERT_GT(r, 0.0f);
    // Two fifths of the mass times the radius squared, the moment of a solid sphere, although the
    // template describes a box. Collider and inertia therefore go by the same radius.
    EXPECT_NEAR(prototype->MomentOfInertia().m00, 0.4f * prototype->Mass() * r * r, 1e-3f);
    const KcSphereCollider* sphere = dynamic_cast<const KcSphereCollider*>(prototype->Collider());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->Radius(), r);
    EXPECT_EQ(prototype->SensorType(), 1u);
    EXPECT_EQ(prototype->CollisionMask(), 0u);
    EXPECT_TRUE(prototype->IgnoreSpeedLimit());
    EXPECT_TRUE(prototype->IsAntimatterBasedWeapon());
    EXPECT_EQ(prototype->MissileType(), qcMissile::MT_Guided);
    // Both are set on the prototype to tell apart what a clone keeps: the missile type goes over,
    // while the aggressor is cleared because each shot has its own launcher.
    prototype->SetAggressor(5);
    prototype->SetMissileType(qcMissile::MT_Seeker);
    std::unique_ptr<qcMissile> clone(dynamic_cast<qcMissile*>(prototype->Clone()));
    EXPECT_EQ(clone->Damage(), 40.0f);
    EXPECT_EQ(clone->Lifetime(), 9.0f);
    EXPECT_EQ(clone->MissileType(), qcMissile::MT_Seeker);
    EXPECT_EQ(clone->Aggressor(), 0u);
    EXPECT_EQ(clone->Age(), 0.0f);
    // The brain must be the clone's own. A pointer copied from the prototype would steer by a
    // brain that is deleted with it.
    EXPECT_EQ(clone->AITarget(), &clone->Brain());

    // The template text sets none of these, so they are a mine's defaults; it is also sensed as
    // type 2 where a missile is type 1.
    std::unique_ptr<qcMine> mine(Fire<qcMine>("", "qcMine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->IsProximity());
    EXPECT_EQ(mine->MissileType(), qcMissile::MT_Mine);
    EXPECT_EQ(mine->SensorType(), 2u);
    std::unique_ptr<qcSimTrackingMissile> seeker(Fire<qcSimTrackingMissile>("level=0.25\n", "qcSimTrackingMissile"));
    ASSERT_NE(seeker, nullptr);
    EXPECT_EQ(seeker->Level(), 0.25f);
}

// The missile 10 m short of the target.
TEST_F(MissileTest, ADirectHitOnlyWithoutAnExplodeRadiusAndBlastDamageOtherwise)
{
    // Without a blast the full 50 lands. With one, the target 10 m away in a radius of 50 m takes
    // 50 * (1 - 10 / 50) = 40, and nothing is added for the direct hit.
    const struct
    {
        const char* m_warhead;
        float m_taken;
    } cases[] = {{"damage=50\n", 50}, {"damage=50\nexplode_radius=5\nblast_radius=50\n", 40}};
    for (const auto& c : cases) {
        GameWorld world;
        // 590 m behind the missile, so the firer itself is out of the blast.
        qiSim* firer = world.Add(MakeTarget(), tPosition(0, 0, -500));
        qiSim* target = world.Add(MakeTarget(), tPosition(0, 0, 100));
        qcMissile* missile = world.Add(Fire(std::string(c.m_warhead) + "lifetime=9\n"), tPosition(0, 0, 90));
        missile->SetAggressor(firer->ID());
        missile->SetVelocity(tVector(0, 0, 100));
        // The score table is reached through one shared instance and other cases may have counted
        // there, so only the increase is tested.
        const unsigned long long hits = qcScoreTable::Instance()->CurrentStatistics(firer->ID()).m_missiles_hit;
        // Called by hand with a made-up contact point and normal. No world tick runs, so what
        // follows is the work of this one call.
        missile->OnCollision(*target, tPosition(0, 0, 99), tVector(0, 0, -1));
        EXPECT_NEAR(target->HitPoints(), 1000 - c.m_taken, 1e-3f) << c.m_warhead;
        EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_destroyed));
        EXPECT_EQ(missile->Velocity(), tVector(0, 0, 0));
        const KcArray<qcExplosion*> explosions = world.All<qcExplosion>();
        ASSERT_EQ(explosions.Count(), 1u);
        EXPECT_GE(explosions[0]->Radius(), missile->BoundsRadius());
        EXPECT_EQ(explosions[0]->Position(), missile->Position());
        EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(firer->ID()).m_missiles_hit, hits + 1);
    }
    // One cue for each of the two warheads, since the record is not cleared between the passes.
    ASSERT_EQ(CueRecord::Entries().Count(), 2u);
    EXPECT_EQ(CueRecord::Entries()[0].m_event, 8u);
}

TEST_F(MissileTest, TheBlastFallsOffToNothingAtItsRadius)
{
    qcMissile* missile = m_world.Add(Fire("damage=100\nexplode_radius=1\nblast_radius=100\nlifetime=9\n"));
    // The fall-off is linear: 100 * (1 - 50 / 100) leaves 50 at half the radius. At exactly 100 m
    // nothing is left, and beyond it the result must be zero, not negative damage that would heal.
    const struct
    {
        double m_distance;
        float m_taken;
    } cases[] = {{0, 100}, {50, 50}, {100, 0}, {150, 0}};
    qiSim* targets[4];
    for (int i = 0; i < 4; ++i)
        targets[i] = m_world.Add(MakeTarget(), tPosition(0, cases[i].m_distance, 0));
    EXPECT_TRUE(missile->OnExplode());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(targets[i]->HitPoints(), 1000 - cases[i].m_taken, 1e-3f) << cases[i].m_distance;
    // The first blast left the target at the centre with 900; a second one would take it to 800.
    EXPECT_FALSE(missile->OnExplode()) << "a blast that found sims explodes once";
    EXPECT_EQ(targets[0]->HitPoints(), 900.0f);
}

TEST_F(MissileTest, ADisruptionLastsLongerForSmallerShipsWhileThePlayerFlies)
{
    // While a player flies, the times fit 4 s * 150 / radius: 75 m gives 8. The ends are held: 600
    // m would give 1 but gets 2, and 10 m would give 60 but gets 30. Without a player the 4 s
    // stand as they are, even for a radius of 0 that could not be divided by.
    const struct
    {
        float m_radius;
        bool m_player;
        float m_time;
    } cases[] = {{150, true, 4}, {75, true, 8}, {600, true, 2}, {10, true, 30}, {75, false, 4}, {0, false, 4}};
    for (const auto& c : cases) {
        GameWorld world;
        // 5000 m out, far beyond the 100 m blast: the player's ship matters only by being set on
        // the pilot and must not be disrupted itself.
        qcShip* player = world.Add(new qcShip(), tPosition(5000, 0, 0));
        qcPlayerPilot::Instance()->SetShip(c.m_player ? player : nullptr);
        qcShip* ship = world.Add(new qcShip(), tPosition(0, 10, 0));
        ship->SetRadius(c.m_radius);
        qcMissile* missile = world.Add(Fire("explode_radius=1\nblast_radius=100\ndisruptor_time=4\nlifetime=9\n"));
        missile->OnExplode();
        EXPECT_EQ(ship->DisruptionTime(), c.m_time) << c.m_radius << " " << c.m_player;
        EXPECT_EQ(player->DisruptionTime(), 0.0f);
    }
    // The pilot is shared by all tests through Instance. Clearing it here keeps a ship of a
    // finished world from staying behind, even if the cases are reordered to end with a player.
    qcPlayerPilot::Instance()->SetShip(nullptr);
}

TEST_F(MissileTest, NeverHitsItsLauncherBeforeFourSecondsNorEverAnotherMissile)
{
    // Supplies the firer with a turret and a carrier, which are spared along with it, and a
    // stranger that can be hit from the start.
    const FirerFamily family(m_world);
    // The arm time of 100 s is never reached here, which shows that the four seconds run on the
    // missile's age and do not wait for arming. The lifetime of -1 keeps both missiles flying.
    qcMissile* missile = m_world.Add(Fire("lifetime=-1\narm_time=100\n"));
    qcMissile* other = m_world.Add(Fire("lifetime=-1\narm_time=100\n"), tPosition(0, 0, 500));
    missile->SetAggressor(family.m_firer->ID());
    missile->Simulate(3.9f);
    for (const qiSim* sim : {family.m_firer, family.m_turret, family.m_carrier})
        EXPECT_FALSE(missile->CanCollideWith(*sim)) << "at 3.9 s";
    EXPECT_TRUE(missile->CanCollideWith(*family.m_stranger));
    // Brings the age to 4 s, where the launcher's family can be hit: the limit itself already
    // counts as over.
    missile->Simulate(0.1f);
    for (const qiSim* sim : {family.m_firer, family.m_turret, family.m_carrier})
        EXPECT_TRUE(missile->CanCollideWith(*sim)) << "at 4 s";
    // Three more seconds take it well past the launcher's limit, so the refusal below cannot come
    // from that rule.
    for (int i = 0; i < 3; ++i)
        missile->Simulate(1.0f);
    EXPECT_FALSE(missile->CanCollideWith(*other));
}

TEST_F(MissileTest, ANegativeLifetimeNeverEndsTheFlightAndZeroEndsItAtOnce)
{
    qcMissile* endless = m_world.Add(Fire("lifetime=-1\narm_time=1\n"));
    for (int i = 0; i < 100; ++i)
        endless->Simulate(1.0f);
    EXPECT_FALSE(endless->IsSimFlagSet(KiSim::sim_destroyed));
    // Placed 1000 m away from the endless missile. The single explosion counted below is this
    // one's, as the other is still flying.
    qcMissile* instant = m_world.Add(Fire("lifetime=0\narm_time=1\n"), tPosition(0, 0, 1000));
    instant->Simulate(0.01f);
    EXPECT_TRUE(instant->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(m_world.All<qcExplosion>().Count(), 1u);
}

// Its own steering turns it onto a target off its nose until it is within
// its explode radius.
TEST_F(MissileTest, AGuidedMissileTracksItsTargetAndBlastsItOnArrival)
{
    qiSim* target = m_world.Add(MakeTarget(qiSim::T_Fighter), tPosition(300, 100, 800));
    qcMissile* missile =
        m_world.Add(Fire("damage=100\nexplode_radius=30\nblast_radius=60\narm_time=0.2\nlifetime=30\n"));
    missile->SetTarget(target->ID());
    int steps = 0;
    // 600 steps of 0.05 s are 30 s, the whole lifetime. Think comes first in each step, so that
    // Simulate flies by the steering just decided.
    for (; steps < 600 && !missile->IsSimFlagSet(KiSim::sim_destroyed); ++steps) {
        missile->Think(0.05f);
        missile->Simulate(0.05f);
    }
    EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_destroyed)) << "within 30 s";
    // Running out of lifetime would destroy the missile too, so the target's damage is the proof
    // that it arrived. At the 30 m explode radius a blast of 60 m deals about 100 * (1 - 30 / 60)
    // = 50.
    EXPECT_LT(target->HitPoints(), 1000.0f);
    EXPECT_GT(target->HitPoints(), 1000.0f - 100) << "at the edge of the explode radius, part of the blast";
}

TEST_F(MissileTest, WithoutATargetASeekerSearchesAndAGuidedMissileFliesDead)
{
    // Given neither a target nor a seeker's type, so one step is enough to see that it tracks
    // nothing.
    qcMissile* guided = m_world.Add(Fire("lifetime=-1\narm_time=0\n"));
    guided->Think(0.1f);
    guided->Simulate(0.1f);
    EXPECT_FALSE(guided->IsTracking()) << "dead before its arm time";
    qcMissile* seeker = m_world.Add(Fire("lifetime=-1\narm_time=5\nsensor_radius=1000\n"), tPosition(0, 100, 0));
    seeker->SetMissileType(qcMissile::MT_Seeker);
    qiSim* stranger = m_world.Add(MakeTarget(qiSim::T_Fighter), tPosition(0, 100, 500));
    ASSERT_NE(stranger, nullptr);
    // Six seconds in all, which takes the seeker past its arm time of 5 s with the stranger 500 m
    // off, inside its 1000 m sensor radius. Only the lack of a hostile faction keeps it from
    // choosing.
    for (int i = 0; i < 60; ++i) {
        seeker->Think(0.1f);
        seeker->Simulate(0.1f);
    }
    EXPECT_FALSE(seeker->IsTracking()) << "no faction hates the stranger";
    EXPECT_EQ(seeker->Target(), 0u);
}

// ---- Mines ----

class MineTest : public MissileTest
{
protected:
    // The factions are created after the base fixture is up and destroyed before it goes down.
    void SetUp() override
    {
        MissileTest::SetUp();
        qcFactions::Create();
        m_ours = qcFactions::Instance()->CreateFaction("ours", 1);
        m_theirs = qcFactions::Instance()->CreateFaction("theirs", 2);
        // The feeling goes one way, from ours to theirs. The tests give the mine to ours and the
        // fighter to theirs, which is what lets the mine pick it without SetTarget.
        m_ours->SetFeeling(m_theirs->FactionID(), -1);
    }
    void TearDown() override
    {
        qcFactions::Destroy();
        MissileTest::TearDown();
    }

    qcFaction* m_ours = nullptr;
    qcFaction* m_theirs = nullptr;
};

TEST_F(MineTest, AProximityMineHoldsUntilItsTargetComesNearAndAnotherChases)
{
    const bool proximity[] = {true, false};
    for (bool p : proximity) {
        GameWorld world;
        qiSim* target = world.Add(MakeTarget(qiSim::T_Fighter), tPosition(0, 0, 500));
        target->SetFaction(m_theirs);
        qcMine* mine = world.Add(Fire<qcMine>(std::string("proximity=") + (p ? "1" : "0") +
                                                  "\nsensor_radius=1000\nexplode_radius=20\narm_time=0\nlifetime=-1\n",
                                              "qcMine"));
        mine->SetFaction(m_ours);
        // Two seconds of flight. The target at 500 m is inside the 1000 m sensor radius but far
        // outside the 20 m explode radius, so both kinds take it as target and neither goes off
        // yet.
        for (int i = 0; i < 20; ++i) {
            mine->Think(0.1f);
            mine->Simulate(0.1f);
        }
        EXPECT_EQ(mine->Target(), target->ID());
        // Having a target and tracking it are separate: a proximity mine remembers whom it waits
        // for, yet does not steer.
        EXPECT_EQ(mine->IsTracking(), !p) << p;
        if (p)
            EXPECT_NEAR(mine->Position().z, 0.0, 1e-3) << "holding";
        else
            EXPECT_GT(mine->Position().z, 1.0) << "chasing";
        EXPECT_FALSE(mine->IsSimFlagSet(KiSim::sim_destroyed));
        // 10 m from wherever the mine is now, since the chasing one has moved. That is within the
        // 20 m explode radius, and a single further step must set off either kind.
        target->SetPosition(mine->Position() + tPosition(0, 0, 10));
        mine->Think(0.1f);
        mine->Simulate(0.1f);
        EXPECT_TRUE(mine->IsSimFlagSet(KiSim::sim_destroyed)) << p;
    }
}

TEST_F(MineTest, AMineLetsGoOfATargetBeyondItsSensorRange)
{
    qiSim* target = m_world.Add(MakeTarget(qiSim::T_Fighter), tPosition(0, 0, 500));
    target->SetFaction(m_theirs);
    qcMine* mine =
        m_world.Add(Fire<qcMine>("sensor_radius=1000\nexplode_radius=20\narm_time=0\nlifetime=-1\n", "qcMine"));
    mine->SetFaction(m_ours);
    // Lets the mine find the target by itself first; the assertion below makes sure there is
    // something to let go of.
    for (int i = 0; i < 3; ++i) {
        mine->Think(0.1f);
        mine->Simulate(0.1f);
    }
    ASSERT_EQ(mine->Target(), target->ID());
    target->SetPosition(tPosition(0, 0, 4000));
    // Think alone, without Simulate: letting go is a decision of the brain and needs no movement.
    mine->Think(0.1f);
    mine->Think(0.1f);
    EXPECT_EQ(mine->Target(), 0u) << "4000 m, beyond the 1000 m of a holding mine";
}

// ---- Decoys ----

TEST_F(MissileTest, DecoysLureByLevelAndTheLuredReturnOrLoseTheirTarget)
{
    // The table fits a lure radius of 500 m * (1 - level) about the target: 499 m works at level 0
    // and 501 m does not, while level 1 is lured at 0 m only. A lured missile finds its target
    // again within 5000 m * level of the decoy: at level 0.5 that is 2500 m, so 2400 returns and
    // 2600 does not.
    const struct
    {
        float m_level;
        double m_decoy_from_target, m_missile_from_decoy;
        bool m_lured, m_returns;
    } cases[] = {{1, 1, 100, false, false},     {1, 0, 4000, true, true},    {1, 0, 6000, true, false},
                 {0, 499, 100, true, false},    {0, 501, 100, false, false}, {0.5f, 200, 2400, true, true},
                 {0.5f, 200, 2600, true, false}};
    for (const auto& c : cases) {
        GameWorld world;
        qiSim* target = world.Add(MakeTarget(qiSim::T_Fighter));
        qcCounterMeasure* decoy = world.Add(new qcCounterMeasure(), tPosition(c.m_decoy_from_target, 0, 0));
        // Offset from the decoy along another axis than the target, so that the distance to the
        // decoy is exactly the one in the table.
        qcSimTrackingMissile* missile =
            world.Add(Fire<qcSimTrackingMissile>("level=" + std::to_string(c.m_level) + "\n", "qcSimTrackingMissile"),
                      tPosition(c.m_decoy_from_target, c.m_missile_from_decoy, 0));
        missile->SetTarget(target->ID());
        missile->OnCounterMeasureEngaged(*decoy);
        EXPECT_EQ(missile->Target(), c.m_lured ? decoy->ID() : target->ID())
            << c.m_level << " " << c.m_decoy_from_target;
        // Sent to missiles that were not lured as well, and those must keep their target.
        missile->OnCounterMeasureDestroyed(*decoy);
        // Three outcomes: a lured missile goes back to its target or ends with none, and one that
        // was not lured still has the target it started with.
        const unsigned after = c.m_returns ? target->ID() : (c.m_lured ? 0u : target->ID());
        EXPECT_EQ(missile->Target(), after) << c.m_level << " " << c.m_missile_from_decoy;
        EXPECT_EQ(missile->DecoyedFrom(), 0u);
    }
}

TEST_F(MissileTest, ADecoyedMissileIsNotLuredAgain)
{
    qiSim* target = m_world.Add(MakeTarget(qiSim::T_Fighter));
    qcCounterMeasure* first = m_world.Add(new qcCounterMeasure(), tPosition(10, 0, 0));
    // 20 m from the target is well inside the 500 m lure radius of level 0, so only the lure
    // already in force can hold this decoy off. Accepting it would also overwrite the remembered
    // target with the first decoy.
    qcCounterMeasure* second = m_world.Add(new qcCounterMeasure(), tPosition(20, 0, 0));
    qcSimTrackingMissile* missile = m_world.Add(Fire<qcSimTrackingMissile>("level=0\n", "qcSimTrackingMissile"));
    missile->SetTarget(target->ID());
    missile->OnCounterMeasureEngaged(*first);
    missile->OnCounterMeasureEngaged(*second);
    EXPECT_EQ(missile->Target(), first->ID());
    EXPECT_EQ(missile->DecoyedFrom(), target->ID());
}

// ---- Network and LDS inhibition ----

TEST_F(MissileTest, AnLDSInhibitorScramblesEveryDriveInItsFieldButItsLaunchers)
{
    // The field reaches 2000 m, so 1900 is in and 2100 is out. The launcher at 500 m is well
    // inside and is spared only because it is the aggressor.
    const struct
    {
        double m_distance;
        bool m_launcher, m_scrambled;
    } cases[] = {{1000, false, true}, {1900, false, true}, {2100, false, false}, {500, true, false}};
    for (const auto& c : cases) {
        GameWorld world;
        qcShip* ship = world.Add(new qcShip(), tPosition(0, c.m_distance, 0));
        qcLDSDrive* drive = new qcLDSDrive();
        ship->AddSubsim(drive);
        ASSERT_EQ(ship->LDSDrive(), drive);
        qcLDSIMissile* missile =
            world.Add(Fire<qcLDSIMissile>("field_radius=2000\nfield_life_time=30\nlifetime=9\n", "qcLDSIMissile"));
        if (c.m_launcher)
            missile->SetAggressor(ship->ID());
        missile->OnExplodeRadiusEntry();
        EXPECT_EQ(drive->IsScrambled(), c.m_scrambled) << c.m_distance;
    }
}

TEST_F(MissileTest, OnAServerAMissileHurtsButShowsNoExplosion)
{
    const bool server[] = {true, false};
    for (bool s : server) {
        // The session is set up before the world and the missile, so both are made under it. With
        // both flags false the second pass is a game without a network.
        FakeNetworkSession network(s, false);
        GameWorld world;
        qiSim* target = world.Add(MakeTarget(), tPosition(0, 10, 0));
        qcMissile* missile = world.Add(Fire("damage=100\nexplode_radius=1\nblast_radius=20\nlifetime=9\n"));
        EXPECT_TRUE(missile->OnExplode());
        // 10 m away in a blast of 20 m: half of the 100 damage, the same in both passes.
        EXPECT_NEAR(target->HitPoints(), 950.0f, 1e-3f);
        EXPECT_EQ(world.All<qcExplosion>().Count(), s ? 0u : 1u) << s;
    }
}

TEST_F(MissileTest, AnLDSInhibitorStopsItsTargetAndMarksThePlaceOnlyWhileTheTargetLives)
{
    qiSim* target = m_world.Add(MakeTarget(qiSim::T_Fighter), tPosition(300, 0, 0));
    target->SetVelocity(tVector(0, 40, 0));
    qcLDSIMissile* missile = m_world.Add(
        Fire<qcLDSIMissile>("field_radius=2000\nfield_life_time=30\nexplode_radius=50\nlifetime=9\n", "qcLDSIMissile"));
    EXPECT_TRUE(missile->IsSimFlagSet(KiSim::sim_non_cullable));
    missile->SetTarget(target->ID());
    // The missile was 300 m from its target. The call moves it onto the target, stops the target
    // and leaves one waypoint there that lasts as long as the field, 30 s.
    missile->OnExplodeRadiusEntry();
    EXPECT_EQ(missile->Position(), target->Position());
    EXPECT_EQ(target->Velocity(), tVector(0, 0, 0));
    const KcArray<qcTimedWaypoint*> marks = m_world.All<qcTimedWaypoint>();
    ASSERT_EQ(marks.Count(), 1u);
    EXPECT_EQ(marks[0]->Lifetime(), 30.0f);
    EXPECT_EQ(marks[0]->Radius(), 1.0f);
    EXPECT_EQ(marks[0]->Position(), target->Position());
    EXPECT_TRUE(marks[0]->VisibleToSensor());
    EXPECT_EQ(marks[0]->Name(), KcLocalisedText::Instance().Field("ldsi_waypoint_name", 0));

    qcLDSIMissile* orphan =
        m_world.Add(Fire<qcLDSIMissile>("field_radius=2000\nfield_life_time=30\nlifetime=9\n", "qcLDSIMissile"),
                    tPosition(9, 9, 9));
    qiSim* gone = m_world.Add(MakeTarget(qiSim::T_Fighter), tPosition(100, 0, 0));
    // Only the id is kept, taken while the target still lives. The sim is then removed from the
    // world before it is deleted, so the world holds no dangling pointer and the missile's lookup
    // finds nothing.
    orphan->SetTarget(gone->ID());
    m_world.World().RemoveSim(gone);
    delete gone;
    orphan->OnExplodeRadiusEntry();
    // The one waypoint is still the first missile's.
    EXPECT_EQ(m_world.All<qcTimedWaypoint>().Count(), 1u) << "no place to mark";
    EXPECT_EQ(orphan->Position(), tPosition(9, 9, 9));
}
}  // namespace
