/*
 * Checks what happens to a sim from the first hit to its removal: hit point sums, the memory of
 * who attacked, logged events, kill credit and the explosions at the end. ApplyWeaponDamage weighs
 * armour against penetration, while ApplyDamage takes a plain amount and its source; a sim left
 * without hit points is killed. A killed sim then bursts at once or tumbles until its time runs
 * out, and StopExplosion brings on the final explosion directly. The player pilot, score table and
 * script bindings are shared by the whole process, so tests that set the player's ship, switch off
 * score logging or suspend the bindings undo it before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CoreTesting.h"
#include "engine/app/ScriptableBindings.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/core/Explosion.h"
#include "game/core/Shockwave.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// A sim of some size with hit points, alive.
qiSim* MakeSim(float hit_points, float radius = 1)
{
    // The default radius of 1 lies far below the 25 at which a sim starts to tumble, so a sim made
    // here is destroyed at once when killed unless the test asks for a larger one. The caller gets
    // a raw pointer and must find it an owner, such as a unique_ptr, the world or a parent sim.
    qiSim* sim = new qiSim();
    sim->SetType(qiSim::T_Fighter);
    sim->SetMaxHitPoints(hit_points);
    sim->SetHitPoints(hit_points);
    sim->SetRadius(radius);
    return sim;
}

TEST(GameSimWeaponDamage, ArmourAbovePenetrationHalvesTheDamagePerStep)
{
    const struct
    {
        // Armour no higher than the penetration lets everything through, so 5 against 10 takes all
        // 60. Above it the damage halves: once for 20 against 10, leaving 50 of 100, and twice for
        // 30 against 10, leaving 25.
        float m_armour, m_penetration, m_damage, m_taken;
    } cases[] = {{20, 10, 100, 50}, {30, 10, 100, 25}, {10, 10, 100, 100}, {0, 10, 100, 100}, {5, 10, 60, 60}};
    for (const auto& c : cases) {
        std::unique_ptr<qiSim> sim(MakeSim(1000));
        sim->SetArmour(c.m_armour);
        // The sim fills the attacker argument itself and the ID is 0, as only the armour sum
        // matters here. The returned amount has to equal the hit points lost.
        const float taken = sim->ApplyWeaponDamage(c.m_damage, c.m_penetration, tPosition(0, 0, 0), tVector(0, 0, 1),
                                                   *sim, 0, qiSim::DS_Weapon);
        EXPECT_FLOAT_EQ(taken, c.m_taken) << c.m_armour;
        EXPECT_FLOAT_EQ(sim->HitPoints(), 1000 - c.m_taken) << c.m_armour;
    }
}

TEST(GameSimWeaponDamage, OnlyALiveSimBecomesTheAggressor)
{
    std::unique_ptr<qiSim> sim(MakeSim(1000));
    std::unique_ptr<qiSim> attacker(MakeSim(10));
    // The ID decides who the aggressor is, not the object passed beside it: the attacker is alive,
    // but this number is not its ID, so no attack is remembered. The next hit differs only in the
    // ID.
    sim->ApplyWeaponDamage(1, 1, tPosition(0, 0, 0), tVector(0, 0, 1), *attacker, 123456789, qiSim::DS_Weapon);
    EXPECT_FALSE(sim->WasAttacked(false));
    sim->ApplyWeaponDamage(1, 1, tPosition(0, 0, 0), tVector(0, 0, 1), *attacker, attacker->ID(), qiSim::DS_Weapon);
    EXPECT_TRUE(sim->WasAttacked(false));
    EXPECT_EQ(sim->LastAggressor(false), attacker->ID());
}

TEST(GameSimDamage, AnIndestructibleSimKeepsAFloorOfItsHitPoints)
{
    const struct
    {
        // A maximum of 100 leaves a floor of 20, so a hit of 1000 stops there, while a hit of 10
        // stays above it and leaves 90. Small sims stop at 5: with a maximum of 5 a hit of 1
        // changes nothing, and a maximum of 3 is itself raised to 5 so that the hit points still
        // fit under it.
        float m_max, m_hit, m_left, m_max_after;
    } cases[] = {{100, 1000, 20, 100}, {3, 1000, 5, 5}, {100, 10, 90, 100}, {5, 1, 5, 5}};
    for (const auto& c : cases) {
        std::unique_ptr<qiSim> sim(MakeSim(c.m_max));
        sim->SetIndestructible(true);
        sim->ApplyDamage(c.m_hit, qiSim::DS_Blast);
        EXPECT_FLOAT_EQ(sim->HitPoints(), c.m_left) << c.m_max;
        EXPECT_FLOAT_EQ(sim->MaxHitPoints(), c.m_max_after) << c.m_max;
        EXPECT_FALSE(sim->IsKilled());
    }
}

TEST(GameSimDamage, NegativeDamageHealsPastTheMaximumAndTinyDamageIsIgnored)
{
    std::unique_ptr<qiSim> sim(MakeSim(10));
    sim->ApplyDamage(-5, qiSim::DS_Weapon);
    EXPECT_EQ(sim->HitPoints(), 15.0f);
    // The exact comparison can tell an ignored hit from a rounded one. Floats just below 15 lie
    // about 9.5e-7 apart, so subtracting 5e-7 would round to the next lower value rather than back
    // to 15.
    sim->ApplyDamage(5e-7f, qiSim::DS_Weapon);
    EXPECT_EQ(sim->HitPoints(), 15.0f);
}

TEST(GameSimDamage, AMissionCriticalSimLogsOnlyTheHighestMarkItPasses)
{
    GameSession session;
    GameWorld world;
    qiSim* sim = world.Add(MakeSim(100));
    sim->SetMissionCritical(true);
    // Starting at 80 of 100 puts the sim just above the 75 mark. The first hit takes it to 40,
    // past that mark and below half, yet only one event may appear; the second takes it from 40 to
    // 0 and logs the 25 mark.
    sim->SetHitPoints(80);
    sim->ApplyDamage(40, qiSim::DS_Weapon);
    ASSERT_EQ(GameSession::Events().Count(), 1u);
    EXPECT_EQ(GameSession::Events()[0].m_event, qcLog::E_CriticalVessel75);
    EXPECT_FALSE(sim->IsKilled());
    sim->ApplyDamage(40, qiSim::DS_Weapon);
    ASSERT_EQ(GameSession::Events().Count(), 2u);
    EXPECT_EQ(GameSession::Events()[1].m_event, qcLog::E_CriticalVessel25);
    EXPECT_TRUE(sim->IsKilled());
    sim->ApplyDamage(40, qiSim::DS_Weapon);
    EXPECT_EQ(GameSession::Events().Count(), 2u) << "a killed sim takes nothing more";
}

TEST(GameSimDamage, ThePlayersShipLogsTheEventOfEachSource)
{
    GameSession session;
    GameWorld world;
    qcShip* ship = world.Add(new qcShip());
    ship->SetMaxHitPoints(1000);
    ship->SetHitPoints(1000);
    qcPlayerPilot::Instance()->SetShip(ship);
    // Indexed by the numeric value of eDamageSource, so the order must follow that enum. Values 0
    // and 1 share the weapon event.
    const qcLog::eEvent expected[] = {qcLog::E_WeaponDamage, qcLog::E_WeaponDamage,    qcLog::E_BlastDamage,
                                      qcLog::E_HeatDamage,   qcLog::E_CollisionDamage, qcLog::E_CatastrophicDamage};
    for (unsigned source = 0; source < 6; ++source)
        ship->ApplyDamage(1, static_cast<qiSim::eDamageSource>(source));
    ASSERT_EQ(GameSession::Events().Count(), 6u);
    for (unsigned source = 0; source < 6; ++source)
        EXPECT_EQ(GameSession::Events()[source].m_event, expected[source]) << source;
    // The pilot outlives this test's world, so it must not keep pointing at a ship from it.
    qcPlayerPilot::Instance()->SetShip(nullptr);
}

// ---- Death ----

TEST(GameSimDeath, AKillByAShipIsCreditedCuedAndLoggedForAContact)
{
    GameSession session;
    GameWorld world;
    qcShip* killer = world.Add(new qcShip());
    qiSim* victim = world.Add(MakeSim(10));
    victim->SetType(qiSim::T_Freighter);
    qcContact contact;
    contact.m_id = victim->ID();
    // The victim has to be in the contact list before it dies for the destroyed event to be
    // logged. The list is filled by one full pass, in the order PreProcess, Process, PostProcess.
    qcPlayerContactList::Instance()->PreProcess();
    qcPlayerContactList::Instance()->Process(contact);
    qcPlayerContactList::Instance()->PostProcess();
    victim->ApplyWeaponDamage(100, 1, tPosition(0, 0, 0), tVector(0, 0, 1), *killer, killer->ID(), qiSim::DS_Weapon);
    EXPECT_TRUE(victim->IsKilled());
    // Kills are counted per type of victim, in an array whose index is the type's value less 12.
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(killer->ID()).m_kills[qiSim::T_Freighter - 12], 1u);
    const KcArray<CueRecord::sCue>& cues = CueRecord::Entries();
    ASSERT_EQ(cues.Count(), 1u);
    EXPECT_EQ(cues[0].m_event, 11u);
    EXPECT_EQ(cues[0].m_sim, victim->ID());
    EXPECT_EQ(cues[0].m_other, 0u);
    ASSERT_EQ(GameSession::Events().Count(), 1u);
    EXPECT_EQ(GameSession::Events()[0].m_event, qcLog::E_VesselDestroyed);
    EXPECT_TRUE(victim->IsSimFlagSet(KiSim::sim_destroyed)) << "a small sim goes at once";
}

TEST(GameSimDeath, NoCreditForASelfKillADisabledTableOrAnAggressorThatIsNoShip)
{
    GameSession session;
    GameWorld world;
    qcShip* ship = world.Add(new qcShip());
    qiSim* plain = world.Add(MakeSim(10));
    // Reads the table anew at each call, so the count is the one at the time of the check and not
    // at this line.
    const auto kills = [ship]() { return qcScoreTable::Instance()->CurrentStatistics(ship->ID()).m_kills[9]; };

    qiSim* by_plain = world.Add(MakeSim(10));
    by_plain->ApplyWeaponDamage(100, 1, tPosition(0, 0, 0), tVector(0, 0, 1), *plain, plain->ID(), qiSim::DS_Weapon);
    // The killer is a real ship this time, so only the disabled table can keep the kill from
    // counting. Logging goes back on before the next case, where the self-kill alone must prevent
    // credit.
    qcScoreTable::Instance()->DisableLogging();
    qiSim* unlogged = world.Add(MakeSim(10));
    unlogged->ApplyWeaponDamage(100, 1, tPosition(0, 0, 0), tVector(0, 0, 1), *ship, ship->ID(), qiSim::DS_Weapon);
    qcScoreTable::Instance()->EnableLogging();
    EXPECT_EQ(kills(), 0u);

    ship->SetMaxHitPoints(10);
    ship->SetHitPoints(10);
    ship->ApplyWeaponDamage(100, 1, tPosition(0, 0, 0), tVector(0, 0, 1), *ship, ship->ID(), qiSim::DS_Weapon);
    EXPECT_TRUE(ship->IsSelfKilled());
    EXPECT_EQ(qcScoreTable::Instance()->CurrentStatistics(ship->ID()).m_kills[qiSim::T_Fighter - 12], 0u);
}

TEST(GameSimDeath, ThePlayersDeathSuspendsTheScriptBindings)
{
    GameSession session;
    GameWorld world;
    qcShip* ship = world.Add(new qcShip());
    ship->SetMaxHitPoints(1);
    ship->SetHitPoints(1);
    qcPlayerPilot::Instance()->SetShip(ship);
    // Starts from running bindings, so that the suspension seen below can only come from the
    // death.
    KcScriptableBindings::Instance().Resume();
    ship->Kill();
    EXPECT_TRUE(ship->IsKilled());
    EXPECT_TRUE(KcScriptableBindings::Instance().Suspended());
    EXPECT_TRUE(ship->IsSimFlagSet(KiSim::sim_hidden)) << "destroyed means hidden for the player";
    KcScriptableBindings::Instance().Resume();
    qcPlayerPilot::Instance()->SetShip(nullptr);
}

TEST(GameSimDeath, AGroupMemberLeavesItsGroupWhenKilled)
{
    GameWorld world;
    qiSim* a = world.Add(MakeSim(1));
    qiSim* b = world.Add(MakeSim(1));
    KcGroup group;
    group.AddSim(a);
    group.AddSim(b);
    a->Kill();
    EXPECT_EQ(group.FindSim(a), -1);
    EXPECT_EQ(a->Group(), nullptr);
    EXPECT_EQ(group.FindSim(b), 0);
    // Locals are destroyed in reverse order, so the group goes before the world. Taking b out
    // first leaves neither pointing at the other.
    group.RemoveSim(b);
}

// ---- Explosions ----

TEST(GameSimExplosion, BelowTwentyFiveMetresASimBurstsAtOnceElseItTumbles)
{
    const struct
    {
        // The tumbling time is the radius divided by 30, with a ceiling of 30 seconds: 25 gives
        // 0.833 and 600 gives 20, while 1200 would give 40 and is cut to 30. The seconds of the
        // first row are not compared, as that sim bursts at once.
        float m_radius;
        bool m_at_once;
        float m_seconds;
    } cases[] = {{24.9f, true, 0}, {25, false, 0.8333333f}, {600, false, 20}, {1200, false, 30}, {5000, false, 30}};
    for (const auto& c : cases) {
        GameWorld world;
        qiSim* sim = world.Add(MakeSim(10, c.m_radius));
        sim->SetVelocity(tVector(100, 200, 3000));
        sim->Kill();
        EXPECT_EQ(sim->IsSimFlagSet(KiSim::sim_destroyed), c.m_at_once) << c.m_radius;
        const KcArray<qcExplosion*> explosions = world.All<qcExplosion>();
        if (c.m_at_once) {
            ASSERT_EQ(explosions.Count(), 1u) << c.m_radius;
            EXPECT_FLOAT_EQ(explosions[0]->Radius(), c.m_radius);
            EXPECT_EQ(explosions[0]->Velocity(), sim->Velocity());
            EXPECT_EQ(explosions[0]->Kind(), 0u);
            continue;
        }
        EXPECT_EQ(explosions.Count(), 0u) << c.m_radius;
        EXPECT_NEAR(sim->ExplosionTimeLeft(), c.m_seconds, 1e-5f) << c.m_radius;
        const tVector spin = sim->AngularVelocity();
        EXPECT_LE(std::fabs(spin.x), 3.0f + 1e-6f);
        EXPECT_LE(std::fabs(spin.y), 3.0f + 1e-6f);
        // The spin about z is held to 0.15, a twentieth of the 3 allowed about x and y.
        EXPECT_LE(std::fabs(spin.z), 0.5f * 0.3f + 1e-6f);
        EXPECT_GT(spin.Length(), 0) << "set tumbling";
    }
}

class ReactorTemplates : public TemplateSimTest
{
protected:
    void SetUp() override
    {
        TemplateSimTest::SetUp();
        // The base SetUp has to run first, as it prepares the template folder this writes to. The
        // final radius of 10 differs from the one the test expects, which shows that the sim's
        // size replaces it.
        m_templates.WriteTemplate("sims/explosions/reactor_explosion",
                                  SimTemplate("qcShockwave", "lifetime=2\nfinal_radius=10\n"));
    }
};

TEST_F(ReactorTemplates, ATumblingSimEndsInFourExplosionsAndAShockwaveOfFourTimesItsRadius)
{
    GameClock clock;
    GameWorld world;
    qiSim* sim = world.Add(MakeSim(10, 30), tPosition(1000, 0, 0));
    sim->SetVelocity(tVector(0, 0, 10));
    sim->Kill();
    ASSERT_NEAR(sim->ExplosionTimeLeft(), 1.0f, 1e-5f);
    float elapsed = 0;
    // A radius of 30 gives one second, about ten steps of 0.1. Rounding in the repeated sums can
    // add a step, hence the window below, and the limit of 2 makes a sim that never ends fail the
    // test instead of hanging it.
    while (!sim->IsSimFlagSet(KiSim::sim_destroyed) && elapsed < 2) {
        sim->Simulate(0.1f);
        elapsed += 0.1f;
    }
    EXPECT_TRUE(sim->IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_GT(elapsed, 0.95f) << "not before its time runs out";
    EXPECT_LT(elapsed, 1.15f) << "gone in the step its time runs out";
    const KcArray<qcExplosion*> explosions = world.All<qcExplosion>();
    ASSERT_EQ(explosions.Count(), 4u) << "no surface, so no sub-explosions";
    for (unsigned i = 0; i < 4; ++i) {
        // The bounds scale with the radius of 30: explosion radii run from 0.3 to 0.6 of it, and
        // each axis of the offset reaches at most 0.4 of it, or 12, so the farthest corner lies 12
        // times the root of 3 away.
        EXPECT_GE(explosions[i]->Radius(), 9.0f - 1e-4f);
        EXPECT_LE(explosions[i]->Radius(), 18.0f + 1e-4f);
        tVector offset;
        KPositionSubtract(explosions[i]->Position(), sim->Position(), offset);
        EXPECT_LE(offset.Length(), 12.0f * std::sqrt(3.0f) + 1e-3f);
        EXPECT_EQ(explosions[i]->Velocity(), sim->Velocity());
    }
    const KcArray<qcShockwave*> shockwaves = world.All<qcShockwave>();
    ASSERT_EQ(shockwaves.Count(), 1u);
    EXPECT_EQ(shockwaves[0]->FinalRadius(), 120.0f);
    EXPECT_EQ(shockwaves[0]->Position(), sim->Position());
}

TEST_F(ReactorTemplates, NoShockwaveWhenTheSimSaysSoOrTheTemplateIsAnotherClass)
{
    GameWorld world;
    qiSim* quiet = world.Add(MakeSim(10, 30));
    quiet->SetProperty("no_shockwave", KcValue(true));
    quiet->StopExplosion(qiSim::E_Normal, false);
    EXPECT_EQ(world.All<qcShockwave>().Count(), 0u);
    EXPECT_EQ(world.All<qcExplosion>().Count(), 4u);
    EXPECT_FALSE(quiet->IsSimFlagSet(KiSim::sim_destroyed)) << "not asked to destroy";

    // The template was loaded under the same name before, so the cache is emptied to make the next
    // load read the rewritten one. It now yields a plain qiSim, which must not be used as a
    // shockwave, and the sim is destroyed all the same.
    KiSim::DestroyCache();
    m_templates.WriteTemplate("sims/explosions/reactor_explosion", SimTemplate("qiSim", ""));
    qiSim* other = world.Add(MakeSim(10, 30));
    other->StopExplosion(qiSim::E_Normal, true);
    EXPECT_EQ(world.All<qcShockwave>().Count(), 0u);
    EXPECT_TRUE(other->IsSimFlagSet(KiSim::sim_destroyed));
}

TEST(GameSimExplosion, TheFinalExplosionFlingsEveryChildOff)
{
    GameWorld world;
    qiSim* sim = world.Add(MakeSim(10, 30));
    qiSim* left = MakeSim(1);
    qiSim* right = MakeSim(1);
    sim->AttachChild(left, tVector(-10, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    sim->AttachChild(right, tVector(10, 0, 0), KcGenericUnitQuaternion<float>(1, 0, 0, 0));
    sim->SetProperty("no_shockwave", KcValue(true));
    sim->StopExplosion(qiSim::E_Normal, true);
    EXPECT_EQ(sim->ChildCount(), 0u);
    EXPECT_EQ(left->Parent(), nullptr);
    // The children are thrown outwards along their offsets, left towards negative x and right
    // towards positive x, at 50 to 200 along that axis. The parent is at rest, so no other speed
    // mixes in.
    EXPECT_LT(left->Velocity().x, -50.0f + 1e-3f);
    EXPECT_GT(left->Velocity().x, -200.0f - 1e-3f);
    EXPECT_GT(right->Velocity().x, 50.0f - 1e-3f);
    EXPECT_LE(std::fabs(right->AngularVelocity().y), 0.5f);
    EXPECT_TRUE(world.World().ContainsSim(left));
}

TEST(GameSimExplosion, AnEndlessExplosionRunsUntilStopped)
{
    GameWorld world;
    qiSim* sim = world.Add(MakeSim(10, 30));
    sim->SetProperty("no_shockwave", KcValue(true));
    sim->StartExplosion();
    // A hundred seconds is well past the 30 that a tumbling death can last at most, so a time
    // limit set by StartExplosion would have shown.
    for (int i = 0; i < 100; ++i)
        sim->Simulate(1);
    EXPECT_TRUE(sim->IsExploding());
    EXPECT_FALSE(sim->IsSimFlagSet(KiSim::sim_destroyed));
    sim->StopExplosion(qiSim::E_Normal, true);
    EXPECT_FALSE(sim->IsExploding());
    EXPECT_TRUE(sim->IsSimFlagSet(KiSim::sim_destroyed));
}

TEST(GameSimSurface, NoAvatarGivesNoSurfacePoint)
{
    qiSim sim;
    tVector point, normal;
    EXPECT_FALSE(sim.FindSurfacePoint(point, normal));
    EXPECT_FALSE(sim.FindSurfacePointNear(tVector(0, 0, 0), 10, point, normal));
}
}  // namespace
