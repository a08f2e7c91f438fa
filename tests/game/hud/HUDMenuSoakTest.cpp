// Ten thousand frames of random menu and panel keys, locks, disabled nodes
// and remote links over both menu trees; the HUD and its trees go at the
// end, every node once.
#include <random>
#include <string>

#include "HUDMenuTesting.h"
#include "game/hud/HUDInterface.h"

namespace
{
typedef qcHUD H;

const char* const node_keys[] = {"hud_menu_undock", "hud_menu_log", "hud_menu_map",       "hud_menu_eng",
                                 "hud_menu_wep",    "hud_menu_cmd", "hud_menu_autopilot", "no_such_node"};

TEST_F(HUDMenuTest, TenThousandFramesOfRandomMenuKeys)
{
    qcShip* drone = m_world.Add(new qcShip(), tPosition(0, 0, 300));
    drone->SetRemoteProtocols(true);
    drone->SetMaxHitPoints(100);
    drone->SetHitPoints(100);
    Contacts({ContactOf(*drone, tVector(0, 0, 300))}, drone->ID());
    std::mt19937 random(66);
    const auto draw = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    const unsigned events[] = {KcInputMapper::event_pressed, KcInputMapper::event_released,
                               KcInputMapper::event_repeat};
    unsigned opened = 0, panels = 0, remote = 0;
    for (unsigned frame = 0; frame < 10000; ++frame) {
        for (unsigned n = draw(4); n > 0; --n) {
            const unsigned command = draw(H::CMD_Statistics + 1);
            Send(command, command <= H::CMD_MenuCancel ? events[draw(3)] : KcInputMapper::event_pressed);
        }
        switch (draw(64)) {
        case 0: QHUDLockMenu(draw(2) == 0); break;
        case 1: QHUDSetMenuNodeEnabled(node_keys[draw(std::size(node_keys))], draw(3) != 0); break;
        case 2: QHUDChangeToScoreSheet(); break;
        case 3: Pilot().SeverRemoteLink(); break;
        default: break;
        }
        Frame();
        opened += HUD().IsMenuOpen() ? 1 : 0;
        panels += HUD().OpenPanel() ? 1 : 0;
        remote += Pilot().IsRemotePiloting() ? 1 : 0;
        const qcHUDMenuNode* active = HUD().ActiveNode();
        ASSERT_TRUE(!active || HUD().IsMenuOpen()) << frame;
        ASSERT_TRUE(!HUD().OpenPanel() || HUD().OpenPanel()->PanelNode() == active) << frame;
        // The score sheet opens from outside the menu, whatever the tree; a
        // list panel sets the mode to its own, after which the panel keys
        // open any panel, from the remote-link tree too.
        const bool reached = !active || HUD().IsScoreSheetOpen() || HUD().OpenPanel() ||
                             (HUD().CurrentRoot() && HUD().CurrentRoot()->Find(active->Key(), nullptr));
        ASSERT_TRUE(reached) << frame << " " << active->Key();
        const std::string focus = static_cast<const char*>(QHUDMenuFocusName());
        ASSERT_EQ(focus.empty(), active == nullptr) << frame;
    }
    EXPECT_GT(opened, 1000u);
    EXPECT_GT(panels, 100u);
    EXPECT_GT(remote, 100u);
    qcHUD::Destroy();
}
}  // namespace
