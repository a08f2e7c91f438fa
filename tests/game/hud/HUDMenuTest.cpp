// The HUD's two menu trees walked key by key: what is active after each
// key and which cue it played.
#include <string>
#include <utility>
#include <vector>

#include "HUDMenuTesting.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/utils/Registry.h"
#include "game/hud/HUDInterface.h"
#include "support/CallLog.h"

namespace
{
typedef qcHUD H;
constexpr unsigned Up = H::CMD_MenuUp, Down = H::CMD_MenuDown, Left = H::CMD_MenuLeft, Right = H::CMD_MenuRight;
constexpr unsigned Select = H::CMD_MenuSelect, Cancel = H::CMD_MenuCancel;

const char* const wingmen_natives[] = {"ReportStatus",         "DefendPlayer",       "AttackTarget",
                                       "DefendTarget",         "DockToTarget",       "TFighterAttachDetach",
                                       "TFighterAttackTarget", "TFighterFireAtWill", "TFighterCeaseFire"};

template<unsigned I>
void RecordWingmen(KcArgs& args, KcScriptTask&)
{
    KcCallLog::Add(std::string(wingmen_natives[I]) + " " + std::to_string(args.Count()));
}

void RecordRusk(KcArgs& args, KcScriptTask&)
{
    KcCallLog::Add("CallRusk " + std::to_string(args.Count()));
}

struct sStep
{
    unsigned m_command;
    const char* m_active;
    int m_cue;
};

// Recorders stand for the wingmen and Rusk scripts.
class HUDMenuTreeTest : public HUDMenuTest
{
protected:
    HUDMenuTreeTest()
    {
        // The message line beeps for alert log lines, which the leaves write:
        // only the menu's own cues are counted here.
        RemakeHUD(
            {"qcHUDMenuReticle", "qcHUDLog", "qcHUDObjectives", "qcHUDScore", "qcHUDStarmap", "qcHUDEngineering"});
        RegisterWingmen(std::make_index_sequence<std::size(wingmen_natives)>());
        m_rusk.SetName("qruskscript");
        m_rusk.RegisterNative("CallRusk", &RecordRusk);
        KcRegistry::Instance().FinishInstanceRegistration();
        KcCallLog::Clear();
    }
    ~HUDMenuTreeTest() override { KcCallLog::Clear(); }

    template<std::size_t... I>
    void RegisterWingmen(std::index_sequence<I...>)
    {
        m_wingmen.SetName("qwingmen");
        (m_wingmen.RegisterNative(wingmen_natives[I], &RecordWingmen<I>), ...);
    }

    void Walk(const std::vector<sStep>& steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Key(steps[i].m_command);
            EXPECT_EQ(Active(), steps[i].m_active) << "step " << i;
            EXPECT_EQ(Cues(), steps[i].m_cue) << "step " << i;
            // The frame ticks the active node's neighbours.
            Frame();
        }
    }

    qcShip* RemoteShip(double z)
    {
        qcShip* ship = m_world.Add(new qcShip(), tPosition(0, 0, z));
        ship->SetRemoteProtocols(true);
        ship->SetMaxHitPoints(100);
        ship->SetHitPoints(100);
        return ship;
    }
    void Target(const qiSim& sim)
    {
        const KiSim::tPosition& p = sim.Position();
        Contacts({ContactOf(sim, tVector(float(p.x), float(p.y), float(p.z)))}, sim.ID());
        Frame();
    }

    KcPackage m_wingmen;
    KcPackage m_rusk;
};

// Every sub-menu, panel and pager of the own-ship tree; panel keys return
// to the sub-menu a panel was reached from; select and cancel close.
TEST_F(HUDMenuTreeTest, TheOwnShipTreeWalkedKeyByKey)
{
    Walk({{Select, "", none},
          {Cancel, "", none},
          {Right, "hud_menu_menu", none},
          {Right, "hud_menu_wep", valid},
          {Right, "", valid},
          {Down, "hud_menu_menu", none},
          {Up, "hud_menu_eng", valid},
          {Up, "hud_menu_eng", none},
          {H::CMD_Engineering, "hud_menu_menu", none},
          {Left, "hud_menu_nav", valid},
          // The star map opens only for a ship in a star system: entered and
          // refused at once.
          {Up, "hud_menu_nav", mixed},
          {Left, "hud_menu_autopilot", valid},
          {Up, "hud_menu_autopilot", invalid},
          {Down, "hud_menu_autopilot", valid},
          {Down, "hud_menu_autopilot", valid},
          {Down, "hud_menu_autopilot", valid},
          {Down, "hud_menu_autopilot", invalid},
          {Right, "hud_menu_nav", valid},
          {Right, "hud_menu_menu", valid},
          {Down, "hud_menu_cmd", valid},
          {Left, "hud_menu_doc", valid},
          {Up, "hud_menu_log", valid},
          {H::CMD_Log, "hud_menu_doc", none},
          {Down, "hud_menu_score", valid},
          {H::CMD_Statistics, "hud_menu_doc", none},
          {Left, "hud_menu_objectives", valid},
          {H::CMD_Objectives, "hud_menu_doc", none},
          {Right, "hud_menu_cmd", valid},
          {Down, "hud_menu_comms", valid},
          {Left, "hud_menu_tfighters", valid},
          {Up, "hud_menu_tfighters", invalid},
          {Right, "hud_menu_comms", valid},
          {Right, "hud_menu_wingmen", valid},
          {Left, "hud_menu_comms", valid},
          {Up, "hud_menu_cmd", valid},
          {Up, "hud_menu_menu", valid},
          {Select, "", valid}});
    EXPECT_TRUE(KcCallLog::Calls().empty());
}

// The remote-link tree: its own sub-menus, no engineering or star map, and
// the log and objectives panels from its command menu; panel keys do nothing.
TEST_F(HUDMenuTreeTest, TheRemoteLinkTreeWalkedKeyByKey)
{
    ASSERT_TRUE(Pilot().RemoteLink(RemoteShip(100)));
    ASSERT_EQ(HUD().Mode(), 2u);
    Walk({{H::CMD_Log, "", none},
          {Left, "hud_menu_menu", none},
          {H::CMD_Log, "hud_menu_menu", none},
          {Up, "hud_menu_menu", invalid},
          {Left, "hud_menu_nav", valid},
          {Up, "hud_menu_nav", invalid},
          {Left, "hud_menu_autopilot", valid},
          {Right, "hud_menu_nav", valid},
          {Right, "hud_menu_menu", valid},
          {Right, "hud_menu_wep", valid},
          {Left, "hud_menu_menu", valid},
          {Down, "hud_menu_cmd", valid},
          {Down, "hud_menu_objectives", valid},
          {Cancel, "hud_menu_cmd", valid},
          {Left, "hud_menu_log", valid},
          {Cancel, "hud_menu_cmd", valid},
          {Up, "hud_menu_menu", valid},
          {Cancel, "", valid}});
    EXPECT_EQ(HUD().CurrentRoot(), HUD().RemoteLinkRoot());

    qcHUDMenuNode* own = HUD().OwnShipRoot();
    qcHUDMenuNode* remote = HUD().RemoteLinkRoot();
    for (const char* key : {"hud_menu_menu", "hud_menu_wep", "hud_menu_nav", "hud_menu_cmd", "hud_menu_undock",
                            "hud_menu_autopilot", "toggle_fire_mode"}) {
        ASSERT_NE(remote->Find(key, nullptr), nullptr) << key;
        EXPECT_NE(own->Find(key, nullptr), remote->Find(key, nullptr)) << key << " is the tree's own";
    }
    for (const char* key : {"hud_menu_log", "hud_menu_objectives"}) {
        EXPECT_EQ(own->Find(key, nullptr), remote->Find(key, nullptr)) << key << " is shared";
    }
    for (const char* key : {"hud_menu_doc", "hud_menu_comms", "hud_menu_score", "hud_menu_map", "hud_menu_eng"}) {
        EXPECT_EQ(remote->Find(key, nullptr), nullptr) << key;
    }
}

// A pager shows one item a page, the previous page above it and the next
// below, and starts again at its first page on every entry.
TEST_F(HUDMenuTreeTest, PagersShowOneItemAPage)
{
    const struct
    {
        std::vector<unsigned> m_path;
        unsigned m_item;
        std::vector<std::string> m_items;
    } pagers[] = {
        {{Left, Left, Left},
         Left,
         {"hud_menu_autopilot_approach", "hud_menu_autopilot_formate", "hud_menu_autopilot_pursuit",
          "hud_menu_autopilot_dock"}},
        {{Down, Down, Down, Right},
         Right,
         {"hud_menu_wingmen_report", "hud_menu_wingmen_defend_player", "hud_menu_wingmen_attack_target",
          "hud_menu_wingmen_defend_target", "hud_menu_wingmen_dock_to_target"}},
        {{Down, Down, Down, Left},
         Left,
         {"hud_menu_tfighters_attach_detach", "hud_menu_tfighters_attack_target", "hud_menu_tfighters_fire_at_will",
          "hud_menu_tfighters_cease_fire"}},
    };
    for (const auto& pager : pagers) {
        for (int entry = 0; entry < 2; ++entry) {
            for (unsigned command : pager.m_path) {
                Key(command);
            }
            std::vector<std::string> items;
            for (std::size_t page = 0; page < pager.m_items.size(); ++page) {
                items.push_back(Child(pager.m_item));
                EXPECT_EQ(Child(Up), page > 0 ? "hud_menu_prev" : "") << page;
                EXPECT_EQ(Child(Down), page + 1 < pager.m_items.size() ? "hud_menu_next" : "") << page;
                Cues();
                Key(Down);
            }
            EXPECT_EQ(items, pager.m_items);
            EXPECT_EQ(Cues(), invalid) << "no page past the last";
            Key(Select);
            EXPECT_EQ(Active(), "");
        }
    }
}

// The leaves act and close the menu: undock, the script calls with no
// arguments, and the autopilot, which while engaged offers only disengage.
TEST_F(HUDMenuTreeTest, LeavesActAndCloseTheMenu)
{
    Walk({{Left, "hud_menu_menu", none}, {Left, "hud_menu_nav", valid}, {Down, "", valid}});
    EXPECT_TRUE(Pilot().Yoke().m_undock);

    Walk({{Down, "hud_menu_menu", none},
          {Down, "hud_menu_cmd", valid},
          {Down, "hud_menu_comms", valid},
          {Down, "", valid},
          {Down, "hud_menu_menu", none},
          {Down, "hud_menu_cmd", valid},
          {Down, "hud_menu_comms", valid},
          {Right, "hud_menu_wingmen", valid},
          {Down, "hud_menu_wingmen", valid},
          {Down, "hud_menu_wingmen", valid},
          {Right, "", valid},
          {Down, "hud_menu_menu", none},
          {Down, "hud_menu_cmd", valid},
          {Down, "hud_menu_comms", valid},
          {Left, "hud_menu_tfighters", valid},
          {Down, "hud_menu_tfighters", valid},
          {Down, "hud_menu_tfighters", valid},
          {Down, "hud_menu_tfighters", valid},
          {Left, "", valid}});
    EXPECT_EQ(KcCallLog::Calls(), (std::vector<std::string>{"CallRusk 0", "AttackTarget 0", "TFighterCeaseFire 0"}));

    const qcShip* station = m_world.Add(new qcShip(), tPosition(0, 0, 2000));
    Target(*station);
    Walk({{Left, "hud_menu_menu", none},
          {Left, "hud_menu_nav", valid},
          {Left, "hud_menu_autopilot", valid},
          {Left, "", valid}});
    ASSERT_TRUE(Pilot().AutopilotEngaged());
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach);
    Walk({{Left, "hud_menu_menu", none}, {Left, "hud_menu_nav", valid}, {Left, "hud_menu_autopilot", valid}});
    EXPECT_EQ(Child(Left), "hud_menu_autopilot_disengage");
    EXPECT_EQ(Child(Up), "");
    EXPECT_EQ(Child(Down), "");
    // The page turns behind the one leaf, as pages do.
    Walk({{Down, "hud_menu_autopilot", valid}, {Left, "", valid}});
    EXPECT_FALSE(Pilot().AutopilotEngaged());
}

// Toggle labels follow their state while shown: the remote link links to
// the HUD's target and, from the remote-link tree, ends the link.
TEST_F(HUDMenuTreeTest, ToggleLabelsFollowTheirState)
{
    Walk({{Up, "hud_menu_menu", none}, {Right, "hud_menu_wep", valid}});
    EXPECT_EQ(Child(Up), "hud_menu_zoom_in");
    EXPECT_EQ(Child(Down), "hud_menu_toggle_aim_assist");
    EXPECT_EQ(Child(Right), "toggle_fire_mode");
    const bool aim_assist = Pilot().AimAssist();
    Walk({{Down, "", valid}});
    EXPECT_NE(Pilot().AimAssist(), aim_assist);

    Target(*RemoteShip(100));
    Walk({{Up, "hud_menu_menu", none}, {Down, "hud_menu_cmd", valid}});
    EXPECT_EQ(Child(Right), "hud_menu_remote_link");
    Walk({{Right, "", valid}});
    ASSERT_TRUE(Pilot().IsRemotePiloting());
    Walk({{Up, "hud_menu_menu", none}, {Down, "hud_menu_cmd", valid}});
    EXPECT_EQ(HUD().CurrentRoot(), HUD().RemoteLinkRoot());
    EXPECT_EQ(Child(Right), "hud_menu_cancel_link");
    Walk({{Right, "", valid}});
    EXPECT_FALSE(Pilot().IsRemotePiloting());
    EXPECT_EQ(HUD().Mode(), 1u);
}

// Disabled nodes refuse their direction; the own-ship tree's undock is its
// own, the log panel node is both trees'.
TEST_F(HUDMenuTreeTest, DisabledNodesRefuseTheirDirection)
{
    QHUDSetMenuNodeEnabled("hud_menu_undock", false);
    QHUDSetMenuNodeEnabled("hud_menu_log", false);
    QHUDSetMenuNodeEnabled("hud_menu_map", false);
    QHUDSetMenuNodeEnabled("no_such_node", false);
    EXPECT_FALSE(HUD().OwnShipRoot()->Find("hud_menu_undock", nullptr)->IsEnabled());
    EXPECT_TRUE(HUD().RemoteLinkRoot()->Find("hud_menu_undock", nullptr)->IsEnabled());
    EXPECT_FALSE(HUD().RemoteLinkRoot()->Find("hud_menu_log", nullptr)->IsEnabled());
    Walk({{H::CMD_Log, "", none},
          {Left, "hud_menu_menu", none},
          {Left, "hud_menu_nav", valid},
          {Up, "hud_menu_nav", invalid},
          {Down, "hud_menu_nav", invalid},
          {Right, "hud_menu_menu", valid},
          {Down, "hud_menu_cmd", valid},
          {Left, "hud_menu_doc", valid},
          {Up, "hud_menu_doc", invalid},
          {Cancel, "", valid}});
    EXPECT_FALSE(Pilot().Yoke().m_undock);

    QHUDSetMenuNodeEnabled("hud_menu_log", true);
    Walk({{H::CMD_Log, "hud_menu_log", none}, {H::CMD_Log, "", none}});
}

// Without an engineering panel the root's up leads nowhere.
TEST_F(HUDMenuTreeTest, WithoutAnEngineeringPanelUpAtTheRootIsRefused)
{
    RemakeHUD({"qcHUDMenuReticle", "qcHUDLog"});
    Walk({{H::CMD_Engineering, "", none},
          {Up, "hud_menu_menu", none},
          {Up, "hud_menu_menu", invalid},
          {Down, "hud_menu_cmd", valid},
          {Left, "hud_menu_doc", valid},
          {Down, "hud_menu_doc", invalid},
          {Up, "hud_menu_log", valid}});
}

// The root closes after the menu timeout without input; a sub-menu, a
// panel or a lock keeps the menu open.
TEST_F(HUDMenuTreeTest, OnlyTheUnlockedRootTimesOut)
{
    const unsigned timeout = static_cast<unsigned>(H::m_menu_timeout / GameClock::Step()) + 2;
    Walk({{Left, "hud_menu_menu", none}, {Left, "hud_menu_nav", valid}});
    Frames(timeout);
    EXPECT_EQ(Active(), "hud_menu_nav");
    Walk({{Right, "hud_menu_menu", valid}});
    QHUDLockMenu(true);
    Frames(timeout);
    EXPECT_EQ(Active(), "hud_menu_menu");
    Key(Left);
    EXPECT_EQ(Active(), "hud_menu_menu") << "locked";
    QHUDLockMenu(false);
    Frames(timeout - 4);
    EXPECT_EQ(Active(), "hud_menu_menu");
    Frames(4);
    EXPECT_EQ(Active(), "");
    Walk({{H::CMD_Log, "hud_menu_log", none}});
    Frames(timeout);
    EXPECT_EQ(Active(), "hud_menu_log");
}

// A direction opens the menu and its release or first repeat is swallowed;
// later repeats move.
TEST_F(HUDMenuTreeTest, TheEventAfterTheOpeningPressIsSwallowed)
{
    Send(Down, KcInputMapper::event_pressed);
    EXPECT_EQ(Active(), "hud_menu_menu");
    Send(Down, KcInputMapper::event_repeat);
    EXPECT_EQ(Active(), "hud_menu_menu");
    Send(Down, KcInputMapper::event_repeat);
    EXPECT_EQ(Active(), "hud_menu_cmd");
    Send(Down, KcInputMapper::event_released);
    EXPECT_EQ(Active(), "hud_menu_comms");
    EXPECT_FALSE(HUD().IsDirectionHeld());
}

// The HUD frees every node of both trees once, the shared ones too, and a
// node's panel link goes with it.
TEST_F(HUDMenuTreeTest, TheTreesGoWithTheHUD)
{
    Walk({{Down, "hud_menu_menu", none}, {Down, "hud_menu_cmd", valid}, {Left, "hud_menu_doc", valid}});
    qcHUDMenuNode* log = HUD().OwnShipRoot()->Find("hud_menu_log", nullptr);
    EXPECT_EQ(log->RefCount(), 2u) << "held by both trees";
    EXPECT_EQ(Panel<qcHUDLog>().PanelNode(), log);
    qcHUD::Destroy();
    RemakeHUD({"qcHUDLog"});
    EXPECT_NE(Panel<qcHUDLog>().PanelNode(), nullptr);
}
}  // namespace
