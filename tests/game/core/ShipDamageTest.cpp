// How a ship takes weapon hits and heat, repairs its hull and is disrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CoreTesting.h"
#include "engine/render/LightNode.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Random.h"
#include "engine/world/Group.h"
#include "game/ai/Pilot.h"
#include "game/core/Projectile.h"
#include "game/systems/Autorepair.h"
#include "game/systems/Crew.h"
#include "game/systems/HeatSink.h"
#include "game/systems/LDA.h"
#include "game/universe/Factions.h"
#include "game/visuals/ElectricEffectAvatar.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Sets a class-wide tuning of ships and puts it back afterwards.
class ScopedTuning
{
public:
    // Reads the old value before the body overwrites it. The tuning belongs to the class, so
    // setting it through this private ship also affects the ship under test.
    ScopedTuning(const char* name, float value) : m_name(name), m_previous(m_ship.Property(name))
    {
        m_ship.SetProperty(m_name, KcValue(value));
    }
    ~ScopedTuning() { m_ship.SetProperty(m_name, m_previous); }
    // A copy would put the old value back a second time, possibly over a newer tuning.
    ScopedTuning(const ScopedTuning&) = delete;
    ScopedTuning& operator=(const ScopedTuning&) = delete;

private:
    // Must stay the first member: members are initialised in the order of their declaration, and
    // m_previous is read from this ship.
    qcShip m_ship;
    KcString m_name;
    KcValue m_previous;
};

// Answers the ship's reaction check as told and counts what it was asked.
class ReactingPilot : public qiPilot
{
public:
    explicit ReactingPilot(bool handled) : m_handled(handled) {}

    void Think(float /*seconds*/) override {}
    bool OnAttack(const qiSim* attacker) const override
    {
        m_attacks.push_back(attacker);
        return true;
    }
    bool OnDamage(const qiSim* attacker) const override
    {
        m_damages.push_back(attacker);
        // True tells the ship that the pilot has dealt with the damage, and OnAttack is then not
        // called.
        return m_handled;
    }
    void OnLDSDriveInhibition() override {}
    void OnLDSDriveScrambled() override {}
    void ClearLDSFlag() override {}
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override { return false; }

    // Mutable because the two callbacks that fill these lists are const.
    mutable std::vector<const qiSim*> m_attacks;
    mutable std::vector<const qiSim*> m_damages;

private:
    bool m_handled;
    sYoke m_yoke;
};

class ShipDamageTest : public ::testing::Test
{
protected:
    // Several tests call this again inside a loop to give each case a new ship at full health. The
    // world and the session stay the same, so only m_ship moves on.
    void SetUp() override
    {
        // The global generator and the ship's own are both seeded, so the random strikes repeat
        // from run to run.
        KSRand(1);
        m_ship = m_world.Add(new qcTestShip());
        m_ship->SetMaxHitPoints(1000);
        m_ship->SetHitPoints(1000);
        m_ship->RandomGenerator().SetSeed(7);
    }

    // Sets hit points and place before the system joins the ship, and connects it once it has been
    // added. The maximum equals the current value, so a system starts undamaged.
    template<class T>
    T* Fit(float hit_points, const tVector& position = tVector(0, 0, 0))
    {
        T* system = new T();
        system->SetProperty("hit_points", KcValue(hit_points));
        system->SetProperty("max_hit_points", KcValue(hit_points));
        system->SetPosition(position);
        m_ship->AddSubsim(system);
        system->Connect(m_ship);
        return system;
    }

    std::vector<qcCrew*> FitCrews(unsigned count, float hit_points)
    {
        std::vector<qcCrew*> crews;
        for (unsigned i = 0; i < count; ++i)
            crews.push_back(Fit<qcCrew>(hit_points));
        return crews;
    }

    // Counts from each crew's maximum, so it is right as long as the crews were fitted at full
    // health and not mended since.
    static float DamageDealt(const std::vector<qcCrew*>& crews)
    {
        float dealt = 0;
        for (const qcCrew* crew : crews)
            dealt += crew->MaxHitPoints() - crew->HitPoints();
        return dealt;
    }

    // Strikes at the ship's own position. Systems fitted without a place sit there too and are all
    // equally near.
    float Hit(float damage, const qiSim& weapon, unsigned attacker = 0, qiSim::eDamageSource source = qiSim::DS_Weapon)
    {
        return m_ship->ApplyWeaponDamage(damage, 1, m_ship->Position(), tVector(0, 0, 1), weapon, attacker, source);
    }

    qiSim* AddSim() { return m_world.Add(new qiSim(), tPosition(100, 0, 0)); }

    GameSession m_session;
    GameWorld m_world;
    qcTestShip* m_ship = nullptr;
    KcTemplateFolder m_templates;
};

// ---- Criticals ----

// With every further attempt a critical, the first deals 0.2 of the damage
// taken and each other 0.4 of that.
TEST_F(ShipDamageTest, EveryFifthSubsimGivesACriticalAttemptAndAtLeastTwo)
{
    // So large a scale lifts the chance of every further attempt to certainty, which lets the
    // damage dealt reveal the number of attempts.
    ScopedTuning certain("critical_chance_scale", 1e6f);
    const struct
    {
        // One attempt for each full five systems, never fewer than two: 14 / 5 gives 2, 15 / 5
        // gives 3, and a single system is raised from 0 to 2.
        unsigned m_subsims, m_attempts;
    } cases[] = {{1, 2}, {10, 2}, {14, 2}, {15, 3}, {20, 4}, {24, 4}};
    for (const auto& c : cases) {
        SetUp();
        // So many hit points that no crew runs out and drops from the choice.
        const std::vector<qcCrew*> crews = FitCrews(c.m_subsims, 1e6f);
        qiSim* weapon = AddSim();
        EXPECT_FLOAT_EQ(Hit(100, *weapon), 100);
        // The first attempt deals 0.2 x 100 = 20 and each other one 0.4 x 20 = 8, so 15 systems
        // with three attempts lose 36 between them.
        EXPECT_NEAR(DamageDealt(crews), 20 + 8.0f * (c.m_attempts - 1), 0.01f) << c.m_subsims;
    }
}

TEST_F(ShipDamageTest, TheFirstAttemptStrikesTheSystemNearestTheImpactInTheShipsFrame)
{
    // Turns the random criticals off, leaving the first attempt, which needs no luck.
    ScopedTuning never("critical_chance_scale", 0);
    // Swings the ship's z axis onto the world's x axis. An impact offset compared without turning
    // it back into the ship's frame would then not single out the system behind.
    m_ship->SetOrientation(KcGenericUnitQuaternion<float>(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0));
    qcCrew* ahead = Fit<qcCrew>(100, tVector(0, 0, 10));
    qcCrew* behind = Fit<qcCrew>(100, tVector(0, 0, -10));
    qcCrew* aside = Fit<qcCrew>(100, tVector(10, 0, 0));
    for (int round = 0; round < 5; ++round) {
        const tVector world = m_ship->ToWorldFrame(tVector(0, 0, -9));
        m_ship->ApplyWeaponDamage(10, 1, m_ship->Position() + tPosition(world.x, world.y, world.z), tVector(0, 0, 1),
                                  *AddSim(), 0, qiSim::DS_Weapon);
    }
    EXPECT_FLOAT_EQ(behind->HitPoints(), 90) << "five strikes of 0.2 x 10";
    EXPECT_FLOAT_EQ(ahead->HitPoints(), 100);
    EXPECT_FLOAT_EQ(aside->HitPoints(), 100);
}

// Every attempt first draws a starting index from the ship's own stream;
// of systems at the same distance the scan meets the one there first.
TEST_F(ShipDamageTest, OfSystemsAlikeNearTheScanStartsAtARandomIndex)
{
    ScopedTuning never("critical_chance_scale", 0);
    qcCrew* front = Fit<qcCrew>(1000, tVector(0, 0, 5));
    qcCrew* back = Fit<qcCrew>(1000, tVector(0, 0, -5));
    // A copy of the stream before any hit, so the test can draw the same numbers as the ship and
    // foretell each victim.
    KcRandom stream = m_ship->RandomGenerator();
    float expected[2] = {1000, 1000};
    for (int hit = 0; hit < 40; ++hit) {
        // The first draw is the starting index of the first attempt. Both systems lie 5 from the
        // impact, so the one at that index takes 0.2 x 10 = 2.
        expected[stream.Int(0, 1)] -= 2;
        // Two systems mean two attempts. The second strikes nothing at a scale of 0, but its draw
        // must be used up to keep the copy in step with the ship.
        stream.Int(0, 1);
        Hit(10, *AddSim());
    }
    EXPECT_FLOAT_EQ(front->HitPoints(), expected[0]);
    EXPECT_FLOAT_EQ(back->HitPoints(), expected[1]);
    // Forty hits of 2 make 80, so staying above 1000 - 80 means that this system did not take them
    // all.
    EXPECT_GT(front->HitPoints(), 1000 - 80) << "both are struck";
    EXPECT_GT(back->HitPoints(), 1000 - 80);
}

TEST_F(ShipDamageTest, ArmourLessensTheStrikesAndNoSystemBelowZeroIsStruck)
{
    qcCrew* crew = Fit<qcCrew>(100);
    m_ship->SetArmour(20);
    // A second argument of 10 against an armour of 20 lets half of the 100 through.
    EXPECT_FLOAT_EQ(
        m_ship->ApplyWeaponDamage(100, 10, m_ship->Position(), tVector(0, 0, 1), *AddSim(), 0, qiSim::DS_Weapon), 50);
    // A lower bound on the loss, since the second attempt may add a critical by chance.
    EXPECT_LE(crew->HitPoints(), 90) << "at least the first strike of 0.2 x 50";
    crew->SetHitPoints(0);
    Hit(100, *AddSim());
    EXPECT_EQ(crew->HitPoints(), 0) << "a system without hit points is left alone";
}

TEST_F(ShipDamageTest, AnIndestructibleShipsSystemsAreNeverStruck)
{
    ScopedTuning certain("critical_chance_scale", 1e6f);
    const std::vector<qcCrew*> crews = FitCrews(20, 100);
    m_ship->SetIndestructible(true);
    // Ten hits of 400 are four times the whole hull, so it would be gone without the floor of 200.
    for (int i = 0; i < 10; ++i)
        Hit(400, *AddSim());
    EXPECT_EQ(DamageDealt(crews), 0);
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 200) << "the hull keeps a fifth";
}

TEST_F(ShipDamageTest, InANetworkSessionNoSystemIsStruck)
{
    const std::vector<qcCrew*> crews = FitCrews(5, 100);
    // Created after the fitting and in force until the test ends. The hull still takes its 100;
    // just the strikes on systems are left out.
    FakeNetworkSession client(false, true);
    EXPECT_FLOAT_EQ(Hit(100, *AddSim()), 100);
    EXPECT_EQ(DamageDealt(crews), 0);
}

TEST_F(ShipDamageTest, AWeakerShipTakesMoreRandomCriticals)
{
    const auto criticals = [this](float ratio) {
        // Starts both measurements from the same seeds and a new ship, so they differ in health
        // alone.
        SetUp();
        const std::vector<qcCrew*> crews = FitCrews(20, 1e4f);
        const qiSim* weapon = AddSim();
        for (int i = 0; i < 2000; ++i) {
            // Restores the hull before each hit; otherwise 2000 hits would wear it down and the
            // chance would rise along the way.
            m_ship->SetHitPoints(1000 * ratio);
            Hit(2, *weapon);
        }
        // Each hit strikes the nearest for 0.4 and a critical for 0.16.
        return (DamageDealt(crews) - 2000 * 0.4f) / 0.16f;
    };
    // A chance of 12 x 2 / 1000 = 0.024 per attempt, three attempts a hit;
    // at a hundredth of the health almost twice that.
    EXPECT_NEAR(criticals(1), 2000 * 3 * 0.024f, 40);
    EXPECT_NEAR(criticals(0.01f), 2000 * 3 * 0.024f * 1.98f, 50);
}

TEST_F(ShipDamageTest, AHardStrikeOnAWeakShipSparksAlongTheHit)
{
    m_ship->AttachAvatar(new KcSceneNode());
    m_ship->SetRadius(100);
    Fit<qcCrew>(1);
    // The hit of 100 brings the hull down to half of its 1000, which is the 0.5 in the chance. The
    // strike on the crew is 0.2 x 100 = 20, so 2 x 0.5 x 20 = 20 lies far above 1 and the spark is
    // certain.
    m_ship->SetHitPoints(600);
    qiSim* weapon = AddSim();
    Hit(100, *weapon);
    const KcArray<EffectRecord::sEffect>& effects = m_session.Effects();
    ASSERT_EQ(effects.Count(), 1u) << "a chance of 2 x 0.5 x 20";
    EXPECT_EQ(effects[0].m_kind, qcVisualEffects::VE_SystemDamage);
    EXPECT_EQ(effects[0].m_sim, m_ship->ID());
    EXPECT_FLOAT_EQ(effects[0].m_scale, 5) << "0.05 x the radius";
    // The effect points along the hit or against it depending on which of the two sims has the
    // greater ID, so the expected sign is worked out from the IDs.
    const float reversed = weapon->ID() > m_ship->ID() ? -1.0f : 1.0f;
    EXPECT_NEAR(KcGenericMatrix3x3<float>(effects[0].m_rotation).m22, reversed, 1e-5f) << "its z axis along the hit";

    m_ship->SetRadius(1000);
    // The first hit used up the crew's single hit point, and a system without any is passed over,
    // so it is refilled for the second hit.
    m_ship->Subsims().Current()->SetProperty("hit_points", KcValue(1.0f));
    m_ship->SetHitPoints(600);
    Hit(100, *weapon);
    ASSERT_EQ(effects.Count(), 2u);
    // 0.05 x 1000 would be 50.
    EXPECT_FLOAT_EQ(effects[1].m_scale, 10) << "at most 10";
}

TEST_F(ShipDamageTest, AHealthyShipBarelyScratchedNeverSparks)
{
    m_ship->AttachAvatar(new KcSceneNode());
    Fit<qcCrew>(1e6f);
    // Fifty hits of 1 take at most 0.00005 of this hull, so the chance formed from the lost health
    // and the small strike stays close to nothing.
    m_ship->SetMaxHitPoints(1e6f);
    m_ship->SetHitPoints(1e6f);
    for (int i = 0; i < 50; ++i)
        Hit(1, *AddSim());
    EXPECT_EQ(m_session.Effects().Count(), 0u);
}

// ---- Attackers ----

TEST_F(ShipDamageTest, ACounterMeasureRecordsItsAttackerAndDealsNothing)
{
    qcCrew* crew = Fit<qcCrew>(100);
    qiSim* attacker = AddSim();
    qcCounterMeasure* decoy = m_world.Add(new qcCounterMeasure());
    // The call returns 0 and leaves hull and crew alone, yet the attacker given with the decoy is
    // still stored as the last aggressor.
    EXPECT_EQ(Hit(500, *decoy, attacker->ID()), 0);
    EXPECT_EQ(m_ship->HitPoints(), 1000);
    EXPECT_EQ(crew->HitPoints(), 100);
    EXPECT_TRUE(m_ship->WasAttacked(false));
    EXPECT_EQ(m_ship->LastAggressor(false), attacker->ID());
}

TEST_F(ShipDamageTest, OnlyAnAttackerThatIsNoFriendIsRecordedAndReactedTo)
{
    qcFactions::Create();
    qcFaction* ours = qcFactions::Instance()->CreateFaction("ours", 1);
    qcFaction* liked = qcFactions::Instance()->CreateFaction("liked", 2);
    qcFaction* neutral = qcFactions::Instance()->CreateFaction("neutral", 3);
    // A positive feeling makes a friend; a feeling of 0 does not.
    ours->SetFeeling(liked->FactionID(), 0.5f);
    ours->SetFeeling(neutral->FactionID(), 0);
    std::unique_ptr<KcGroup> root(new KcGroup());
    KcGroup* branch = new KcGroup();
    const struct
    {
        const char* m_what;
        bool m_player, m_grouped;
        qcFaction* m_faction;
        bool m_friendly;
    } cases[] = {{"a liked faction", false, false, liked, true},
                 {"a neutral faction", false, false, neutral, false},
                 {"the player's own faction", true, false, ours, true},
                 {"an AI's own faction", false, false, ours, true},
                 {"the same root group", false, true, neutral, true}};
    for (const auto& c : cases) {
        SetUp();
        // The ship owns its AI pilot; the player's pilot takes the ship for
        // itself.
        ReactingPilot* pilot = c.m_player ? nullptr : new ReactingPilot(false);
        if (pilot)
            m_ship->AttachPilot(pilot);
        else
            qcPlayerPilot::Instance()->SetShip(m_ship);
        m_ship->SetFaction(ours);
        qiSim* attacker = AddSim();
        attacker->SetFaction(c.m_faction);
        if (c.m_grouped) {
            // The two sims sit in different groups that share a root, so being friends here
            // depends on looking up through the parents. Their faction is the neutral one, which
            // would not make them friends by itself.
            root->AddSim(m_ship);
            branch->AddSim(attacker);
            root->AddGroup(branch);
        }
        EXPECT_EQ(m_ship->IsFriendly(*attacker), c.m_friendly) << c.m_what;
        Hit(1, *attacker, attacker->ID());
        if (pilot) {
            // This pilot answers that it did not handle the damage, so an unfriendly hit gives one
            // call to each of the two callbacks and a friendly hit gives none.
            EXPECT_EQ(pilot->m_damages.size(), c.m_friendly ? 0u : 1u) << c.m_what;
            EXPECT_EQ(pilot->m_attacks.size(), c.m_friendly ? 0u : 1u) << c.m_what;
        }
        EXPECT_EQ(qcPlayerContactList::Instance()->IsAttacker(attacker->ID()), !c.m_friendly && c.m_player) << c.m_what;
        // Lets go of both kinds of pilot, so the player's pilot does not hold on to this ship when
        // the next case makes another.
        m_ship->AttachPilot(nullptr);
        qcPlayerPilot::Instance()->SetShip(nullptr);
    }
    qcFactions::Destroy();
}

TEST_F(ShipDamageTest, APilotThatHandlesTheDamageIsNotToldOfTheAttack)
{
    // The ship owns its AI pilot.
    ReactingPilot& pilot = *new ReactingPilot(true);
    m_ship->AttachPilot(&pilot);
    qiSim* attacker = AddSim();
    Hit(1, *attacker, attacker->ID());
    ASSERT_EQ(pilot.m_damages.size(), 1u);
    EXPECT_EQ(pilot.m_damages[0], attacker);
    EXPECT_TRUE(pilot.m_attacks.empty());

    // Being killed stops the reaction but not the record: the pilot's list stays at one entry
    // while the last aggressor is still set.
    m_ship->Kill();
    Hit(1, *attacker, attacker->ID());
    EXPECT_EQ(pilot.m_damages.size(), 1u) << "a killed ship does not react";
    EXPECT_EQ(m_ship->LastAggressor(false), attacker->ID());
    m_ship->AttachPilot(nullptr);
}

TEST_F(ShipDamageTest, TheShipItselfIsNoAttacker)
{
    // The ship owns its AI pilot.
    ReactingPilot& pilot = *new ReactingPilot(false);
    m_ship->AttachPilot(&pilot);
    // The ship is both weapon and attacker. The pilot is not called, though the ship's own ID is
    // stored as the last aggressor.
    Hit(1, *m_ship, m_ship->ID());
    EXPECT_TRUE(pilot.m_damages.empty());
    EXPECT_EQ(m_ship->LastAggressor(false), m_ship->ID()) << "the plain sim still records it";
    m_ship->AttachPilot(nullptr);
}

// ---- Death ----

TEST_F(ShipDamageTest, AKilledShipDriftsUnlessItsClientAwaitsTheServer)
{
    m_ship->Kill();
    EXPECT_TRUE(m_ship->IsDrifting());

    SetUp();
    // With this role in a client session the ship waits for the server's word, so Kill neither
    // marks it as killed nor sets it drifting.
    m_ship->SetNetRole(KiSim::net_role_client_owned);
    {
        FakeNetworkSession client(false, true);
        m_ship->Kill();
    }
    EXPECT_FALSE(m_ship->IsDrifting());
    EXPECT_FALSE(m_ship->IsKilled());
}

// ---- Budgets and repair ----

TEST_F(ShipDamageTest, TheBudgetsStartEachTickAfreshAndTheSystemsDrawInOrder)
{
    // Leftovers from before the tick. They must be thrown away, or the 5 would show in the repair
    // and heat checks below.
    m_ship->AddPower(5);
    m_ship->AddRepairRate(5);
    m_ship->AddHeatRate(5);
    m_ship->SimulateSystems(0.1f);
    EXPECT_EQ(m_ship->PowerLeft(), qcShip::max_budget) << "no reactor";
    EXPECT_EQ(m_ship->RepairRateLeft(), 0);
    EXPECT_EQ(m_ship->HeatRate(), 0);

    qcCrew* early = Fit<qcCrew>(10);
    qcAutorepair* autorepair = Fit<qcAutorepair>(0);
    // The pool of 4 is shared in order over one second: the early crew draws its full 3 and goes
    // from 5 to 8, the late one gets the remaining 1 and goes from 5 to 6.
    autorepair->SetProperty("autorepair_rate", KcValue(4.0f));
    qcCrew* late = Fit<qcCrew>(10);
    for (qcCrew* crew : {early, late}) {
        crew->SetProperty("repair_rate", KcValue(3.0f));
        crew->SetHitPoints(5);
    }
    // The repair system has to run before the crews, or the pool would still be empty when they
    // draw from it.
    ASSERT_EQ(m_ship->SubsimArray()[0], autorepair) << "fitted second, runs first";
    m_ship->SimulateSystems(1);
    EXPECT_EQ(early->HitPoints(), 8);
    EXPECT_EQ(late->HitPoints(), 6) << "drew what the earlier crew left";
    EXPECT_EQ(m_ship->RepairRateLeft(), 0);
}

TEST_F(ShipDamageTest, TheAutorepairMendsTheHullOfALiveShip)
{
    qcAutorepair* autorepair = Fit<qcAutorepair>(0);
    autorepair->SetProperty("autorepair_rate", KcValue(4.0f));
    m_ship->SetHitPoints(100);
    m_ship->SimulateSystems(0.5f);
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 102);
    // Mending the hull by 4 x 0.5 = 2 takes nothing from the budget that the other systems draw
    // on.
    EXPECT_FLOAT_EQ(m_ship->RepairRateLeft(), 4) << "the pool is the autorepair's own";
    m_ship->SetHitPoints(999);
    m_ship->SimulateSystems(1);
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 1000) << "up to the maximum";

    m_ship->SetHitPoints(100);
    m_ship->SetKilled(true);
    m_ship->SimulateSystems(1);
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 100);
}

// ---- Heat ----

TEST_F(ShipDamageTest, OnlyHeatFromOutsideAboveTheThresholdHurts)
{
    const struct
    {
        // The threshold is 500 for both stores together. 400 + 200 is 100 over and costs 10 a
        // tick, 500 + 500 costs 50, and 300 + 200 just reaches it and costs nothing. 250 + 300
        // also costs nothing, so being over the threshold is not enough by itself.
        float m_external, m_internal, m_per_tick;
    } cases[] = {{400, 200, 10}, {0, 500, 0}, {300, 300, 10}, {250, 300, 0}, {300, 200, 0}, {500, 500, 50}};
    for (const auto& c : cases) {
        SetUp();
        m_ship->AddExternalHeat(c.m_external);
        m_ship->AddHeat(c.m_internal);
        // No heat sink is fitted, so the heat stays put and each of the three ticks costs the
        // same.
        for (int tick = 0; tick < 3; ++tick)
            m_ship->SimulateSystems(0.25f);
        EXPECT_FLOAT_EQ(m_ship->HitPoints(), 1000 - 3 * c.m_per_tick) << c.m_external << " " << c.m_internal;
    }
}

TEST_F(ShipDamageTest, AShipOverheatedWithNoOneToBlameKilledItself)
{
    // So little hull that one short tick of heat is enough to destroy the ship.
    m_ship->SetHitPoints(5);
    m_ship->AddExternalHeat(1000);
    m_ship->AddHeat(1000);
    m_ship->SimulateSystems(0.1f);
    EXPECT_EQ(m_ship->ExternalHeat(), 500) << "each store held at the threshold";
    EXPECT_TRUE(m_ship->IsKilled());
    EXPECT_TRUE(m_ship->IsSelfKilled());

    SetUp();
    qiSim* attacker = AddSim();
    // An aggressor recorded before the overheating keeps the blame, and the ship does not count as
    // having killed itself.
    m_ship->SetLastAggressor(attacker->ID());
    m_ship->SetHitPoints(5);
    m_ship->AddExternalHeat(1000);
    m_ship->AddHeat(1000);
    m_ship->SimulateSystems(0.1f);
    EXPECT_TRUE(m_ship->IsKilled());
    EXPECT_FALSE(m_ship->IsSelfKilled()) << "the attacker keeps the blame";
    EXPECT_EQ(m_ship->LastAggressor(false), attacker->ID());
}

TEST_F(ShipDamageTest, CoolingTakesTheHeatFromOutsideFirst)
{
    // Below the threshold of 250 a sink works at its full rate from 225.
    ScopedTuning threshold("heat_damage_threshold", 250);
    const struct
    {
        // Heat removed is rate x time x factor, first from the 30 outside and then from the 200
        // inside. 100 x 0.5 x 2 = 100 takes the 30 and another 70, leaving 130; 20 leaves 10
        // outside; 300 is more than the 230 there is, and both stop at 0.
        float m_rate, m_dt, m_factor, m_external, m_internal;
    } cases[] = {{100, 1, 1, 0, 130}, {100, 0.5f, 2, 0, 130}, {20, 1, 1, 10, 200}, {300, 1, 1, 0, 0}};
    for (const auto& c : cases) {
        SetUp();
        // Made anew in each round, so the previous factor is back before the next row sets its
        // own.
        ScopedTuning factor("heat_loss_factor", c.m_factor);
        qcHeatSink* sink = Fit<qcHeatSink>(0);
        sink->SetProperty("heat_loss_rate", KcValue(c.m_rate));
        m_ship->AddExternalHeat(30);
        m_ship->AddHeat(200);
        m_ship->SimulateSystems(c.m_dt);
        EXPECT_FLOAT_EQ(m_ship->ExternalHeat(), c.m_external) << c.m_rate;
        EXPECT_FLOAT_EQ(m_ship->InternalHeat(), c.m_internal) << c.m_rate;
    }
}

TEST_F(ShipDamageTest, HeatGainedIsScaledAndHeldAtTheThreshold)
{
    ScopedTuning gain("heat_gain_factor", 2);
    qcCrew* crew = Fit<qcCrew>(0);
    crew->SetProperty("heat_rate", KcValue(10.0f));
    m_ship->SimulateSystems(0.5f);
    // 10 x 0.5 s x the factor of 2 gives 10. The 480 then bring it to 490, and a second tick to
    // 500.
    EXPECT_FLOAT_EQ(m_ship->InternalHeat(), 10);
    m_ship->AddHeat(480);
    m_ship->SimulateSystems(0.5f);
    EXPECT_FLOAT_EQ(m_ship->InternalHeat(), 500);
    EXPECT_FLOAT_EQ(m_ship->HitPoints(), 1000) << "heat of its own never hurts";
}

// ---- Disruption ----

TEST_F(ShipDamageTest, ADisruptionOnlyEverLengthens)
{
    m_ship->Disrupt(8, false);
    // The shorter time neither replaces the 8 nor adds to it; the longer of the two stands.
    m_ship->Disrupt(5, false);
    EXPECT_EQ(m_ship->DisruptionTime(), 8);
    EXPECT_TRUE(m_ship->IsDisrupted());
    m_ship->Disrupt(12, false);
    EXPECT_EQ(m_ship->DisruptionTime(), 12);
}

TEST_F(ShipDamageTest, ADisruptionEndsWhenItsTimeRunsOutInFlight)
{
    m_ship->AttachAvatar(new KcSceneNode());
    qcCrew* crew = Fit<qcCrew>(10);
    // These times and the step of 0.25 are exact in binary, so plain equality works. 0.5 runs out
    // exactly on the second step, while 0.375 has 0.125 left and must stop at 0 instead of going
    // below.
    for (const float time : {0.5f, 0.375f}) {
        m_ship->Disrupt(time, false);
        m_ship->Simulate(0.25f);
        EXPECT_EQ(m_ship->DisruptionTime(), time - 0.25f);
        EXPECT_FALSE(crew->IsWorking()) << time;
        m_ship->Simulate(0.25f);
        EXPECT_EQ(m_ship->DisruptionTime(), 0) << time;
        EXPECT_TRUE(crew->IsWorking()) << time;
    }
}

TEST_F(ShipDamageTest, AShipWithoutAnAvatarOnlyRunsTheTimer)
{
    qcCrew* crew = Fit<qcCrew>(10);
    m_ship->Disrupt(5, false);
    EXPECT_TRUE(m_ship->IsDisrupted());
    // The timer runs, but without an avatar the systems are not told to stop.
    EXPECT_TRUE(crew->IsWorking());
}

TEST_F(ShipDamageTest, ADisruptionStopsTheSystemsButTheHeatSinksUnderACrackleOfItsLength)
{
    // The crackle is made from this template; without it a disruption still stops the systems but
    // shows nothing.
    m_templates.WriteTemplate("sfx/disruptor/node", KcTemplateFolder::ClassSection("qcElectricEffectAvatar"));
    m_ship->AttachAvatar(new KcSceneNode());
    qcCrew* crew = Fit<qcCrew>(10);
    qcHeatSink* sink = Fit<qcHeatSink>(10);
    m_ship->Disrupt(5, false);
    EXPECT_FALSE(crew->IsWorking());
    EXPECT_TRUE(crew->Flags().IsSet(qiShipSystem::F_Disrupted));
    EXPECT_TRUE(sink->IsWorking());
    const auto* effect = dynamic_cast<const qcElectricEffectAvatar*>(m_ship->Avatar()->FirstChildNode());
    ASSERT_NE(effect, nullptr);
    // A small ship keeps a scale of 1, because the widening never goes below that.
    EXPECT_EQ(effect->Scale().x, std::max(m_ship->Radius() / 25, 1.0f)) << "bolts widened by the radius over 25";
    EXPECT_EQ(effect->Duration(), 5);
    ASSERT_NE(effect->Light(), nullptr);
    // The light hangs under the effect, so it leaves the scene together with it.
    EXPECT_EQ(effect->Light()->ParentNode(), effect);

    m_ship->Disrupt(7, false);
    // Read through the pointer taken before the second disruption, and with no sibling beside it,
    // so the running effect was lengthened and no second one was added.
    EXPECT_EQ(effect->Duration(), 7) << "the same crackle, longer";
    EXPECT_EQ(effect->NextSiblingNode(), nullptr);

    // Takes the effect off the avatar, so the pointer held above must not be used from here on.
    m_ship->EndDisruption();
    EXPECT_FALSE(m_ship->IsDisrupted());
    EXPECT_TRUE(crew->IsWorking());
    EXPECT_EQ(m_ship->Avatar()->FirstChildNode(), nullptr);
}

TEST_F(ShipDamageTest, APointDefenceDisruptionStopsOnlyThePointDefence)
{
    m_ship->AttachAvatar(new KcSceneNode());
    qcCrew* crew = Fit<qcCrew>(10);
    qcAILDA* lda = Fit<qcAILDA>(10);
    // The second argument limits the disruption to the point defence, so the crew goes on working.
    m_ship->Disrupt(5, true);
    EXPECT_TRUE(crew->IsWorking());
    EXPECT_FALSE(lda->IsWorking());
    EXPECT_EQ(m_ship->Avatar()->FirstChildNode(), nullptr) << "no crackle without its template";
}

TEST_F(ShipDamageTest, EndingADisruptionThatIsNotThereChangesNothing)
{
    m_ship->AttachAvatar(new KcSceneNode());
    qcCrew* crew = Fit<qcCrew>(10);
    // Stops the crew directly, without starting the ship's timer. EndDisruption sees no disruption
    // and leaves the crew stopped, whereas OnEndDisruption releases the systems without asking
    // about the timer.
    crew->BeginDisrupt();
    m_ship->EndDisruption();
    EXPECT_FALSE(crew->IsWorking());
    m_ship->OnEndDisruption();
    EXPECT_TRUE(crew->IsWorking());
}
}  // namespace
