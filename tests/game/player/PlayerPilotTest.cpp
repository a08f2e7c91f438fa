// The player's LDS command: it asks the drive for LDS and lets it go again,
// but never for a ship that is inhibited or docked.
#include "game/player/PlayerPilot.h"
#include "game/LogRecord.h"
#include "game/core/Ship.h"
#include "game/player/Log.h"
#include "game/universe/Region.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The record and the ship are members, so they are built before the constructor body creates the
// log and the pilot, and they outlive the destructor body that destroys both.
class PlayerPilotLDSTest : public ::testing::Test
{
protected:
    PlayerPilotLDSTest()
    {
        qcLog::Create();
        m_pilot = qcPlayerPilot::Create();
        m_ship->AttachPilot(m_pilot);
    }
    ~PlayerPilotLDSTest() override
    {
        // The ship is freed after this body ends, so the pilot is detached first; otherwise the
        // ship would still hold a pilot that has been destroyed.
        m_ship->DetachPilot();
        qcPlayerPilot::Destroy();
        qcLog::Destroy();
    }
    static unsigned LastEvent()
    {
        // With nothing recorded this gives 0 instead of indexing entry -1.
        const KcArray<qcLog::sEntry>& entries = LogRecord::Entries();
        return entries.Count() ? static_cast<unsigned>(entries[entries.Count() - 1].m_event) : 0u;
    }

    LogRecord m_log_record;
    std::unique_ptr<qcShip> m_ship = std::make_unique<qcShip>();
    qcPlayerPilot* m_pilot = nullptr;
};

TEST_F(PlayerPilotLDSTest, TheCommandAsksForLDSAndLetsItGo)
{
    EXPECT_FALSE(m_pilot->LDSEngaged());
    m_pilot->ToggleLDS();
    EXPECT_TRUE(m_pilot->LDSEngaged());
    m_pilot->ToggleLDS();
    EXPECT_FALSE(m_pilot->LDSEngaged());
    // The drive dropping the ship out, or meeting inhibition, ends the request.
    for (void (qcPlayerPilot::*drop)() : {&qcPlayerPilot::ClearLDSFlag, &qcPlayerPilot::OnLDSDriveInhibition}) {
        // Each pass begins with the request off, since the pass before ended by dropping it, so
        // one toggle engages LDS again.
        m_pilot->ToggleLDS();
        ASSERT_TRUE(m_pilot->LDSEngaged());
        (m_pilot->*drop)();
        EXPECT_FALSE(m_pilot->LDSEngaged());
    }
    EXPECT_EQ(LogRecord::Entries().Count(), 0u);
}

TEST_F(PlayerPilotLDSTest, AnInhibitedShipIsNeverAskedAndTheLogSaysWhy)
{
    const qcLDSIRegion region;
    m_ship->EnterLDSInhibitRegion(region);
    m_pilot->ToggleLDS();
    EXPECT_FALSE(m_pilot->LDSEngaged());
    EXPECT_EQ(LastEvent(), static_cast<unsigned>(qcLog::E_LDSInhibited));
    m_ship->LeaveLDSInhibitRegion(region);
    // Had the refused toggle left a request behind, this one would switch it off and the check
    // would fail.
    m_pilot->ToggleLDS();
    EXPECT_TRUE(m_pilot->LDSEngaged());
}

TEST_F(PlayerPilotLDSTest, ADockedShipIsNeverAskedAndTheLogSaysWhy)
{
    qcShip carrier;
    carrier.AttachChild(m_ship.get(), KiSim::tVector(0, 0, 0), KiSim::tQuaternion(1, 0, 0, 0));
    m_pilot->ToggleLDS();
    EXPECT_FALSE(m_pilot->LDSEngaged());
    EXPECT_EQ(LastEvent(), static_cast<unsigned>(qcLog::E_ControlOverrideDocked));
    // The carrier is a local that goes before the fixture's ship, so the child is detached here,
    // which also ends the refusal.
    carrier.DetachChild(m_ship.get());
    m_pilot->ToggleLDS();
    EXPECT_TRUE(m_pilot->LDSEngaged());
}
}  // namespace
