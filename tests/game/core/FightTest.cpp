// A whole fight in a headless world: the sample fighter, flown by the
// player's pilot, fires its cannons and a seeker on the sample drone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "CoreTesting.h"
#include "engine/utils/Random.h"
#include "game/core/Explosion.h"
#include "game/core/Shockwave.h"
#include "game/systems/Autorepair.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/Sensor.h"
#include "game/systems/WeaponLink.h"
#include "game/universe/Factions.h"

namespace
{
constexpr double range = 800;
// Short steps, so that a seeker closing at several hundred metres a second
// meets the drone in some step rather than passing it between two.
constexpr unsigned step_milliseconds = 10;
constexpr unsigned ticks_per_second = 1000 / step_milliseconds;
// Long enough for both reactors to reach full output.
constexpr unsigned warm_up_ticks = 11 * ticks_per_second;
constexpr unsigned trigger_ticks = 3 * ticks_per_second;
// Past the seeker's lifetime.
constexpr unsigned chase_ticks = 25 * ticks_per_second;
// Past the longest break-up a killed sim goes through.
constexpr unsigned break_up_ticks = 31 * ticks_per_second;

// What one cannon round takes from the drone: its damage halves every
// half-time past the first, and armour above the penetration halves it once
// for each further penetration's worth.
float ExpectedHullDamage(const qiSim& bullet, float armour)
{
    const float age = static_cast<float>(range) / bullet.Property("speed").Float();
    const float half_time = bullet.Property("half_time").Float();
    float damage = bullet.Property("damage").Float();
    if (age > half_time)
        damage *= std::exp2(1 - age / half_time);
    const float penetration = bullet.Property("penetration").Float();
    if (armour > penetration)
        damage *= std::exp2(1 - armour / penetration);
    return damage;
}

class FightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // A running game keeps prototypes; a gun finds its rounds there.
        KiSim::CreateCache();
        KSRand(53);
        qcFactions::Create();
        m_p_ours = qcFactions::Instance()->CreateFaction("ours", 1);
        m_p_raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
        m_p_ours->SetFeeling(m_p_raiders->FactionID(), -1);
        m_p_raiders->SetFeeling(m_p_ours->FactionID(), -1);
    }
    void TearDown() override
    {
        qcFactions::Destroy();
        KiSim::DestroyCache();
    }

    static qcShip* Make(const char* url) { return dynamic_cast<qcShip*>(KiSim::Create(url)); }

    template<class T>
    static T* FindSystem(qcShip& ship)
    {
        for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
            if (T* system = dynamic_cast<T*>(it.Current()))
                return system;
        }
        return nullptr;
    }

    // The player's view refreshes the contact list before it draws.
    void Tick()
    {
        m_clock.Advance();
        m_world.World().Tick();
        if (m_p_player && m_p_player->Sensor())
            m_p_player->Sensor()->UpdateContacts();
        for (qcExplosion* explosion : m_world.All<qcExplosion>())
            m_explosions.insert(explosion->ID());
        for (qcShockwave* shockwave : m_world.All<qcShockwave>())
            m_shockwaves.insert(shockwave->ID());
    }

    // The fighter under the player's pilot, the hostile drone ahead, both
    // reactors at full output and the drone in the fighter's contacts.
    bool Engage()
    {
        m_world.World().Start();
        m_p_player = m_world.Add(Make("ini:/sims/ships/player_fighter"));
        m_p_drone = m_world.Add(Make("ini:/sims/ships/drone"), KcGenericVector<double>(0, 0, range));
        if (!m_p_player || !m_p_drone)
            return false;
        m_p_player->SetFaction(m_p_ours);
        m_p_drone->SetFaction(m_p_raiders);
        m_p_player->AttachPilot(qcPlayerPilot::Instance());
        qcPlayerContactList* contacts = qcPlayerContactList::Instance();
        contacts->SetSimAsHostile(m_p_drone->ID());
        contacts->Update(0);
        contacts->TargetSim(m_p_drone->ID());
        // The player's loadout links the ship's weapons and hangs its
        // magazines on the launcher; the ship's own linking and the launcher
        // stand in.
        m_p_player->LinkWeapons();
        m_p_cannons = FindSystem<qcWeaponLink>(*m_p_player);
        m_p_seekers = FindSystem<qcMissileMagazine>(*m_p_player);
        qcMissileLauncher* launcher = FindSystem<qcMissileLauncher>(*m_p_player);
        if (!m_p_cannons || !m_p_seekers || !launcher)
            return false;
        launcher->AddMagazine(m_p_seekers);
        for (unsigned i = 0; i < warm_up_ticks; ++i)
            Tick();
        return contacts->Target() && m_p_drone->HitPoints() == m_p_drone->MaxHitPoints();
    }

    // Point-defence flashes on the sim so far.
    unsigned Defences(unsigned sim) const
    {
        unsigned count = 0;
        for (const EffectRecord::sEffect& effect : m_session.Effects())
            count += effect.m_sim == sim && effect.m_kind == qcVisualEffects::VE_PointDefenceImpact ? 1 : 0;
        return count;
    }

    // The trigger held three seconds on the linked cannons: every round that
    // strikes and is not turned by the drone's point defence must take what
    // the half-time and armour rules give, give or take the drone's repairs.
    void HoldCannons()
    {
        std::unique_ptr<KiSim> bullet(KiSim::Create("ini:/sims/munitions/bullet"));
        ASSERT_NE(dynamic_cast<qiSim*>(bullet.get()), nullptr);
        const float per_hit =
            ExpectedHullDamage(*static_cast<qiSim*>(bullet.get()), m_p_drone->Property("armour").Float());
        qcAutorepair* repair = FindSystem<qcAutorepair>(*m_p_drone);
        ASSERT_NE(repair, nullptr);
        const float repair_step = repair->Property("autorepair_rate").Float() * GameClock::Step();
        const qcScoreTable::cStats& stats = Stats();
        qcPlayerPilot::Instance()->SelectWeapon(m_p_cannons->ID());
        qcPlayerPilot::Instance()->SetWeaponFire(true);
        unsigned undefended = 0;
        unsigned hit_ticks = 0;
        float lost = 0;
        // Rounds still in flight when the trigger is let go land within a second.
        for (unsigned i = 0; i < trigger_ticks + ticks_per_second; ++i) {
            if (i == trigger_ticks)
                qcPlayerPilot::Instance()->SetWeaponFire(false);
            const unsigned long long hits = stats.m_shots_hit;
            const unsigned defences = Defences(m_p_drone->ID());
            const float before = m_p_drone->HitPoints();
            Tick();
            const unsigned struck = static_cast<unsigned>(stats.m_shots_hit - hits);
            const unsigned turned = Defences(m_p_drone->ID()) - defences;
            ASSERT_LE(turned, struck) << i;
            if (struck > 0) {
                undefended += struck - turned;
                lost += before - m_p_drone->HitPoints();
                ++hit_ticks;
            }
        }
        ASSERT_GT(undefended, 0u);
        EXPECT_NEAR(lost, undefended * per_hit, hit_ticks * repair_step + 1e-3f);
        EXPECT_LT(m_p_drone->HitPoints(), m_p_drone->MaxHitPoints());
    }

    // The trigger held on the seeker magazine until one seeker is away; it
    // finds the hostile drone and kills it.
    void FireSeeker()
    {
        const qcScoreTable::cStats& stats = Stats();
        qcPlayerPilot* pilot = qcPlayerPilot::Instance();
        pilot->SelectWeapon(m_p_seekers->ID());
        pilot->SetWeaponFire(true);
        const int rounds = m_p_seekers->AmmoCount();
        const unsigned long long fired = stats.m_missiles_fired;
        for (unsigned i = 0; i < chase_ticks && !m_p_drone->IsKilled(); ++i) {
            if (stats.m_missiles_fired > fired)
                pilot->SetWeaponFire(false);
            Tick();
        }
        EXPECT_EQ(stats.m_missiles_fired, fired + 1);
        EXPECT_EQ(m_p_seekers->AmmoCount(), rounds - 1);
        ASSERT_TRUE(m_p_drone->IsKilled());
    }

    // The killed drone breaks up for a while, then its reactor goes.
    void BreakUp()
    {
        for (unsigned i = 0; i < break_up_ticks && m_shockwaves.empty(); ++i)
            Tick();
    }

    const qcScoreTable::cStats& Stats() const { return qcScoreTable::Instance()->CurrentStatistics(m_p_player->ID()); }

    GameSession m_session;
    KcTemplateFolder m_templates;
    GameClock m_clock{step_milliseconds};
    GameWorld m_world;
    qcFaction* m_p_ours = nullptr;
    qcFaction* m_p_raiders = nullptr;
    qcShip* m_p_player = nullptr;
    qcShip* m_p_drone = nullptr;
    qcWeaponLink* m_p_cannons = nullptr;
    qcMissileMagazine* m_p_seekers = nullptr;
    std::set<unsigned> m_explosions;
    std::set<unsigned> m_shockwaves;
};

TEST_F(FightTest, CannonRoundsTakeTheDronesHitPointsAsTheirRulesPredict)
{
    ASSERT_TRUE(Engage());
    ASSERT_NO_FATAL_FAILURE(HoldCannons());
    const qcScoreTable::cStats& stats = Stats();
    EXPECT_GT(stats.m_shots_fired, 0u);
    EXPECT_GT(stats.m_shots_hit, 0u);
    EXPECT_LE(stats.m_shots_hit, stats.m_shots_fired);
    EXPECT_EQ(stats.m_missiles_fired, 0u);
    EXPECT_FALSE(m_p_drone->IsKilled());
}

// The seeker's blast, the drone's break-up and, at its end, the reactor's
// shockwave; the score table counts the missile fired and its hit.
TEST_F(FightTest, ASeekerFromTheMagazineKillsTheDroneAndBothExplode)
{
    ASSERT_TRUE(Engage());
    ASSERT_NO_FATAL_FAILURE(FireSeeker());
    const qcScoreTable::cStats& stats = Stats();
    EXPECT_EQ(stats.m_missiles_hit, 1u);
    EXPECT_EQ(stats.m_shots_fired, 0u);
    BreakUp();
    EXPECT_GE(m_explosions.size(), 2u);
    EXPECT_EQ(m_shockwaves.size(), 1u);
}

// The whole fight: three seconds of cannon fire wear the drone down by the
// rules, then a seeker kills it; explosions and the reactor shockwave follow,
// and the score table holds the shots and missiles and their hits.
TEST_F(FightTest, CannonsThenASeekerKillTheDroneAndItsReactorGoes)
{
    ASSERT_TRUE(Engage());
    ASSERT_NO_FATAL_FAILURE(HoldCannons());
    const qcScoreTable::cStats& stats = Stats();
    const unsigned long long shots = stats.m_shots_fired;
    const unsigned long long hits = stats.m_shots_hit;
    EXPECT_GT(shots, 0u);
    EXPECT_GT(hits, 0u);
    EXPECT_LE(hits, shots);
    ASSERT_FALSE(m_p_drone->IsKilled());
    EXPECT_TRUE(m_explosions.empty());
    ASSERT_NO_FATAL_FAILURE(FireSeeker());
    EXPECT_EQ(stats.m_missiles_hit, 1u);
    EXPECT_EQ(stats.m_shots_fired, shots) << "the seeker is not a cannon shot";
    EXPECT_EQ(stats.m_shots_hit, hits);
    BreakUp();
    EXPECT_GE(m_explosions.size(), 2u);
    EXPECT_EQ(m_shockwaves.size(), 1u);
}
}  // namespace
