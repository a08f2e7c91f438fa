// Shots other machines report, fired by the multiplayer fighter of the
// sample universe.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "../core/CoreTesting.h"
#include "FrontendTesting.h"
#include "game/core/Projectile.h"
#include "game/frontend/NetworkFire.h"
#include "game/systems/WeaponLink.h"

namespace
{
// Past the reactor's climb to full output.
constexpr unsigned warm_up_ticks = 20;

// Puts two ships of the same kind in a running world, the target 500 units along z from the
// shooter. The cannons start unlinked; tests that need the link call LinkCannons.
class NetworkFireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ship templates must be in the folder before KiSim::Create loads from them.
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KiSim::CreateCache();
        m_world.World().Start();
        m_ship = m_world.Add(dynamic_cast<qcShip*>(KiSim::Create(sea_wren_url)));
        m_target = m_world.Add(dynamic_cast<qcShip*>(KiSim::Create(sea_wren_url)), KcGenericVector<double>(0, 0, 500));
        ASSERT_NE(m_ship, nullptr);
        ASSERT_NE(m_target, nullptr);
    }

    // LinkWeapons adds a qcWeaponLink to the ship's subsims, where Link finds it. A count of two
    // shows that it holds both cannons.
    void LinkCannons()
    {
        m_ship->LinkWeapons();
        m_link = Link();
        ASSERT_NE(m_link, nullptr);
        ASSERT_EQ(m_link->Count(), 2u);
    }

    // The ship's cannons in their order.
    std::vector<qiWeapon*> Cannons() const
    {
        // Subsim order matters: the tests read the first entry as the cannon that a shot by name
        // reaches.
        std::vector<qiWeapon*> cannons;
        for (KiSim::tSubsimIterator it = m_ship->Subsims(); !it.IsDone(); it.Next()) {
            if (qiWeapon* weapon = dynamic_cast<qiWeapon*>(it.Current()))
                cannons.push_back(weapon);
        }
        return cannons;
    }

    // Gives one flag for each weapon in the order passed in, so {true, false} means that only the
    // first is waiting to fire a reported shot.
    static std::vector<bool> Armed(const std::vector<qiWeapon*>& weapons)
    {
        std::vector<bool> armed;
        for (const qiWeapon* weapon : weapons)
            armed.push_back(weapon->ExplicitNetworkFiring());
        return armed;
    }

    // Returns 0 when the ship has no subsim of that name, so callers check for 0 before relying on
    // the ID.
    unsigned SubsimID(qcShip& ship, const char* name) const
    {
        KiSim::tSubsimIterator it = ship.Subsim(name);
        return it.IsDone() ? 0 : it.Current()->ID();
    }
    void TearDown() override { KiSim::DestroyCache(); }

    // Null until the weapons are linked.
    qcWeaponLink* Link() const
    {
        for (KiSim::tSubsimIterator it = m_ship->Subsims(); !it.IsDone(); it.Next()) {
            if (qcWeaponLink* link = dynamic_cast<qcWeaponLink*>(it.Current()))
                return link;
        }
        return nullptr;
    }

    void Tick(unsigned ticks)
    {
        for (unsigned i = 0; i < ticks; ++i) {
            m_clock.Advance();
            m_world.World().Tick();
        }
    }

    // Counts the projectiles in the world now, not all that were ever fired; a round whose
    // lifetime is over no longer counts.
    unsigned Rounds() { return m_world.All<qiProjectile>().Count(); }

    KcTemplateFolder m_templates;
    GameSession m_session;
    GameClock m_clock;
    GameWorld m_world;
    // Both ships are set in SetUp, while m_link stays null unless a test calls LinkCannons.
    qcShip* m_ship = nullptr;
    qcShip* m_target = nullptr;
    qcWeaponLink* m_link = nullptr;
};

TEST_F(NetworkFireTest, ThePilotsTriggerFiresTheLinkedCannons)
{
    LinkCannons();
    m_ship->AttachPilot(qcPlayerPilot::Instance());
    Tick(warm_up_ticks);
    // The pilot selects the link by its ID rather than a cannon, so the trigger acts on the linked
    // group.
    qcPlayerPilot::Instance()->SelectWeapon(m_link->ID());
    qcPlayerPilot::Instance()->SetWeaponFire(true);
    Tick(5);
    EXPECT_GT(Rounds(), 0u);
    m_ship->DetachPilot();
}
}  // namespace

// The report names one cannon, yet both flags are set. No world tick comes between the shot and
// the check, since a tick would fire the cannons and clear the flags.
TEST_F(NetworkFireTest, AReportedShotOfALinkedCannonArmsTheWholeLinkAtTheTarget)
{
    LinkCannons();
    Tick(warm_up_ticks);
    QFireFromNetwork(m_ship, "Cannon", m_target, "");
    EXPECT_EQ(Armed(Cannons()), (std::vector<bool>{true, true}));
}

TEST_F(NetworkFireTest, AnUnlinkedCannonFiresAloneAtTheNamedPartOfTheTarget)
{
    Tick(warm_up_ticks);
    const unsigned reactor = SubsimID(*m_target, "Wren Reactor");
    ASSERT_NE(reactor, 0u);
    const std::vector<qiWeapon*> cannons = Cannons();
    ASSERT_EQ(cannons.size(), 2u);
    // A part the target lacks leaves the target itself.
    const struct
    {
        const char* m_part;
        unsigned m_aimed_at;
    } cases[] = {{"Wren Reactor", reactor}, {"Nothing", m_target->ID()}, {"", m_target->ID()}};
    // The cases share one ship, so each must leave it ready for the next: no round in flight and
    // no flag set.
    for (const auto& shot : cases) {
        SCOPED_TRACE(shot.m_part);
        QFireFromNetwork(m_ship, "Cannon", m_target, shot.m_part);
        EXPECT_EQ(Armed(cannons), (std::vector<bool>{true, false}));
        // A single tick turns the flag into a round and clears it, so one report gives one shot.
        Tick(1);
        const KcArray<qiProjectile*> rounds = m_world.All<qiProjectile>();
        ASSERT_EQ(rounds.Count(), 1u);
        EXPECT_EQ(rounds[0]->Target(), shot.m_aimed_at);
        EXPECT_EQ(Armed(cannons), (std::vector<bool>{false, false}));
        // Past the refire delay and the round's lifetime.
        Tick(30);
    }
}

TEST_F(NetworkFireTest, ShotsThatNameNoReadyWeaponOfAShipArmNothing)
{
    LinkCannons();
    Tick(warm_up_ticks);
    std::unique_ptr<qiSim> plain(MakeTarget());
    const std::vector<qiWeapon*> cannons = Cannons();
    // Four reports that must do nothing: a sim outside the world, no sim at all, a subsim that is
    // not a weapon, and an unknown name. The world does not tick in between, so a flag set by any
    // of them would still show in the check below.
    QFireFromNetwork(plain.get(), "Cannon", m_target, "");
    QFireFromNetwork(nullptr, "Cannon", m_target, "");
    QFireFromNetwork(m_ship, "Wren Reactor", m_target, "");
    QFireFromNetwork(m_ship, "Missing", m_target, "");
    EXPECT_EQ(Armed(cannons), (std::vector<bool>{false, false}));
    // With the first cannon off, the shot neither passes to the second cannon nor arms it through
    // the link.
    cannons[0]->Flags().Set(qiShipSystem::F_Off);
    QFireFromNetwork(m_ship, "Cannon", m_target, "");
    EXPECT_EQ(Armed(cannons), (std::vector<bool>{false, false}));
}
