// The HUD's interface functions for scripts, the client and the director.
#include <string>

#include "HUDMenuTesting.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/HUDEditBoxElement.h"
#include "game/hud/HUDInterface.h"
#include "game/hud/HUDMessage.h"
#include "game/player/Log.h"

namespace
{
typedef qcHUD H;
typedef HUDMenuTest HUDInterfaceTest;

std::string FocusName()
{
    return static_cast<const char*>(QHUDMenuFocusName());
}

// A panel's fixed key names it, whatever node key it has; other panels
// give their node's key.
TEST_F(HUDInterfaceTest, TheFocusNameIsThePanelsKeyOrTheActiveNodes)
{
    EXPECT_EQ(FocusName(), "");
    Key(H::CMD_MenuLeft);
    EXPECT_EQ(FocusName(), "hud_menu_menu");
    Key(H::CMD_MenuLeft);
    EXPECT_EQ(FocusName(), "hud_menu_nav");
    // The star map opens only for a ship in a star system: refused here.
    Key(H::CMD_MenuUp);
    EXPECT_EQ(FocusName(), "hud_menu_nav");
    const struct
    {
        unsigned m_key;
        const char* m_focus;
    } panels[] = {{H::CMD_Log, "hud_menu_log"},
                  {H::CMD_Objectives, "hud_menu_objectives"},
                  {H::CMD_Statistics, "hud_menu_score_table"},
                  {H::CMD_Engineering, "hud_menu_eng"}};
    for (const auto& panel : panels) {
        Key(panel.m_key);
        EXPECT_EQ(FocusName(), panel.m_focus);
    }
    EXPECT_EQ(Active(), "hud_menu_eng");

    qcTestHUDPanel* other = new qcTestHUDPanel();
    other->SetName("hud_test_node");
    HUD().AddElement(other);
    KcPtr<qcHUDMenuNode> node(new qcHUDMenuPanel(*other));
    HUD().OpenMenu(node.Get());
    ASSERT_EQ(HUD().OpenPanel(), other);
    EXPECT_EQ(FocusName(), "hud_test_node");
    HUD().OpenMenu(nullptr);
    EXPECT_EQ(FocusName(), "");
}

// The score sheet opens through its node and leaves like any panel.
TEST_F(HUDInterfaceTest, TheScoreSheetOpensOnItsNode)
{
    QHUDChangeToScoreSheet();
    EXPECT_TRUE(HUD().IsScoreSheetOpen());
    EXPECT_EQ(Active(), "hud_menu_score");
    EXPECT_EQ(HUD().OpenPanel(), &Panel<qcHUDScore>());
    Key(H::CMD_MenuCancel);
    EXPECT_FALSE(HUD().IsScoreSheetOpen());
    EXPECT_EQ(Active(), "hud_menu_menu");

    RemakeHUD({"qcHUDLog"});
    QHUDChangeToScoreSheet();
    EXPECT_FALSE(HUD().IsMenuOpen()) << "no sheet, nothing opens";
}

// The director's obituary opens the sheet through the HUD and leaves
// flight once, when the sheet has closed.
TEST_F(HUDInterfaceTest, TheObituaryLeavesFlightOnceTheScoreSheetCloses)
{
    qcDirector& director = *qcDirector::Instance();
    director.ChangeMode(qcDirector::M_Automatic);
    director.Cue(qcDirector::C_Obituary, *m_ship, nullptr);
    const unsigned quits = qcSpaceFlightScreenOverlay::QuitCount();
    for (int frame = 0; frame < 10; ++frame) {
        Frame();
        director.Tick();
    }
    EXPECT_TRUE(HUD().IsScoreSheetOpen());
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits);
    Key(H::CMD_MenuCancel);
    EXPECT_FALSE(HUD().IsScoreSheetOpen());
    for (int frame = 0; frame < 10; ++frame) {
        Frame();
        director.Tick();
    }
    EXPECT_EQ(qcSpaceFlightScreenOverlay::QuitCount(), quits + 1);
}

// The prompt goes to the first message element, with or without a HUD; a
// held prompt gives way only to another held or an empty one.
TEST_F(HUDInterfaceTest, PromptsReachTheFirstMessageElement)
{
    qcHUDMessage& message = static_cast<qcHUDMessage&>(*qiHUDElement::FirstInstance("qcHUDMessage"));
    ASSERT_EQ(message.Owner(), &HUD());
    const struct
    {
        const char* m_key1;
        const char* m_key2;
        bool m_hold;
        const char* m_line1;
        const char* m_line2;
        bool m_held;
    } prompts[] = {
        {"hud_menu_nav", "", false, "NAV", "", false},   {"hud_menu_cmd", "hud_menu_log", true, "CMD", "Log", true},
        {"hud_menu_nav", "", false, "CMD", "Log", true}, {"", "", false, "CMD", "Log", true},
        {"%s%n", "100%", true, "%s%n", "100%", true},    {"", "", true, "", "", false},
        {"hud_menu_doc", "", false, "DOC", "", false},
    };
    for (const auto& prompt : prompts) {
        QHUDSetPrompt(prompt.m_key1, prompt.m_key2, prompt.m_hold);
        EXPECT_STREQ(message.PromptLine1(), prompt.m_line1) << prompt.m_key1;
        EXPECT_STREQ(message.PromptLine2(), prompt.m_line2) << prompt.m_key1;
        EXPECT_EQ(message.IsPromptHeld(), prompt.m_held) << prompt.m_key1;
    }
    EXPECT_EQ(message.PromptTime(), qcHUDMessage::m_prompt_delay);

    qcHUD::Destroy();
    QHUDSetPrompt("hud_menu_nav", "", true);
    qcHUDMessage loose;
    QHUDSetPrompt("hud_menu_wep", "", false);
    // The HUD's texts went with it, so the key stands for its text.
    EXPECT_STREQ(loose.PromptLine1(), "hud_menu_wep") << "no HUD is needed";
}

// Print goes to the event log as a script event, HUD or none; the cues
// play at pitch and volume 1 and are silent without the HUD's kit.
TEST_F(HUDInterfaceTest, PrintAndCuesNeedNoHUD)
{
    QHUDPlayAudioCue(K::AC_Ping);
    EXPECT_EQ(Plays(K::AC_Ping), 1u);
    QHUDPlayAudioCue(K::AC_Count);
    qcHUD::Destroy();
    QHUDPlayAudioCue(K::AC_ValidInput);
    QHUDPrint("hud_menu_log");
    QHUDPrint("50% of %s");
    const KcArray<qcLog::sEntry>& events = GameSession::Events();
    ASSERT_EQ(events.Count(), 2u);
    EXPECT_EQ(events[0].m_event, qcLog::E_ScriptEvent);
    EXPECT_STREQ(events[0].m_text, "hud_menu_log") << "the HUD's texts went with it";
    EXPECT_STREQ(events[1].m_text, "50% of %s");

    // Without a HUD the others do nothing.
    EXPECT_EQ(FocusName(), "");
    QHUDLockMenu(true);
    QHUDFlashElement("qcHUDLog");
    QHUDGiveEditBoxControl("Say:");
    QHUDChangeToScoreSheet();
    QHUDSetMenuNodeEnabled("hud_menu_log", false);
}

TEST_F(HUDInterfaceTest, LockAndFlashGoToTheHUD)
{
    QHUDLockMenu(true);
    EXPECT_TRUE(HUD().IsMenuLocked());
    QHUDLockMenu(false);
    EXPECT_FALSE(HUD().IsMenuLocked());
    QHUDFlashElement("qcHUDLog");
    EXPECT_STREQ(HUD().FlashClassName(), "qcHUDLog");
}

// Only the internal cameras and the arcade camera let the player type.
TEST_F(HUDInterfaceTest, TheEditBoxTakesTheKeyboardFromTheCockpitCameras)
{
    RemakeHUD({"qcHUDEditBoxElement"});
    qcHUDEditBoxElement& box = static_cast<qcHUDEditBoxElement&>(*qiHUDElement::FirstInstance("qcHUDEditBoxElement"));
    qcDirector& director = *qcDirector::Instance();
    unsigned tried = 0;
    for (unsigned c = 1; c < qcDirector::camera_count; ++c) {
        director.ChangeCamera(c);
        if (director.Camera() != c) {
            continue;
        }
        ++tried;
        box.ReleaseKeyboard();
        box.SetText("");
        QHUDGiveEditBoxControl("Say:");
        const bool types =
            c == qcDirector::CAM_Internal || c == qcDirector::CAM_InternalNoCockpit || c == qcDirector::CAM_Arcade;
        EXPECT_EQ(box.IsActive(), types) << c;
        EXPECT_STREQ(box.Text(), types ? "Say:" : "") << c;
        EXPECT_EQ(box.Cursor(), types ? 4u : 0u) << c;
    }
    EXPECT_GT(tried, 10u);
    box.ReleaseKeyboard();
    qcDirector::Destroy();
    QHUDGiveEditBoxControl("Go:");
    EXPECT_STREQ(box.Text(), "Go:") << "no director, no camera to ask";
    qcDirector::Create();
}
}  // namespace
