// Shots other machines report, fired by the multiplayer fighter of the
// sample universe.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../core/CoreTesting.h"
#include "game/core/Projectile.h"
#include "game/frontend/NetworkFire.h"
#include "game/systems/WeaponLink.h"

namespace
{
constexpr const char* fighter_url = "ini:/sims/ships/multiplayer/sea_wren";
// Past the reactor's climb to full output.
constexpr unsigned warm_up_ticks = 20;

class NetworkFireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KiSim::CreateCache();
        m_world.World().Start();
        m_ship = m_world.Add(dynamic_cast<qcShip*>(KiSim::Create(fighter_url)));
        ASSERT_NE(m_ship, nullptr);
        m_ship->LinkWeapons();
        m_link = Link();
        ASSERT_NE(m_link, nullptr);
        ASSERT_EQ(m_link->Count(), 2u);
    }
    void TearDown() override { KiSim::DestroyCache(); }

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

    unsigned Rounds() { return m_world.All<qiProjectile>().Count(); }

    KcTemplateFolder m_templates;
    GameSession m_session;
    GameClock m_clock;
    GameWorld m_world;
    qcShip* m_ship = nullptr;
    qcWeaponLink* m_link = nullptr;
};

TEST_F(NetworkFireTest, ThePilotsTriggerFiresTheLinkedCannons)
{
    m_ship->AttachPilot(qcPlayerPilot::Instance());
    Tick(warm_up_ticks);
    qcPlayerPilot::Instance()->SelectWeapon(m_link->ID());
    qcPlayerPilot::Instance()->SetWeaponFire(true);
    Tick(5);
    EXPECT_GT(Rounds(), 0u);
    m_ship->DetachPilot();
}
}  // namespace
