// The message line, the caution and the prompt, drawn by a HUD on the
// recording device from what the event log and the prompt calls give it.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <set>
#include <string>
#include <vector>

#include "game/hud/HUDMessage.h"
#include "game/player/Log.h"

namespace
{
typedef qcHUDMessage M;

// 640 - 213 pixels of 6-pixel cells: 71 fit.
constexpr float line_limit = 427;

class HUDMessageTest : public HUDTest
{
protected:
    HUDMessageTest()
    {
        ReadSessionTexts();
        RemakeHUD({"qcHUDMessage"});
        // Past the dimming of a new HUD's first half second.
        HUD().HitFlash().m_time = 1;
        M::m_prompt_delay = 10;
    }
    ~HUDMessageTest() override
    {
        M::m_message_delay = 5;
        M::m_prompt_delay = 10;
    }

    static M& Message() { return static_cast<M&>(**HUD().Overlays().begin()); }
    static qcLog& Log() { return *qcLog::Instance(); }
    std::vector<sDrawnText> FrameTexts()
    {
        m_device->Forget();
        Frame();
        return DrawnTexts(m_device->Primitives());
    }
    // The first drawing of the text this frame, null when it was not drawn.
    static const sDrawnText* Find(const std::vector<sDrawnText>& texts, const std::string& text)
    {
        for (const sDrawnText& drawn : texts) {
            if (drawn.m_text == text) {
                return &drawn;
            }
        }
        return nullptr;
    }
};

TEST_F(HUDMessageTest, ANinthLineOverwritesTheOldestAndNewerLinesSitLower)
{
    EXPECT_EQ(Message().VisibilityMask(), 3u);
    // The log hands out its newest message first: one a frame.
    for (int i = 1; i <= 9; ++i) {
        Log().LogEvent(qcLog::E_ScriptEvent, KcString(("line " + std::to_string(i)).c_str()));
        Frame();
    }
    EXPECT_EQ(Plays(K::AC_InvalidInput), 0u) << "plain lines are no alert";
    HUD().SetMode(2);
    const std::vector<sDrawnText> texts = FrameTexts();
    std::set<std::string> lines;
    for (const sDrawnText& drawn : texts) {
        lines.insert(drawn.m_text);
    }
    EXPECT_EQ(lines.size(), 8u) << "also by remote link";
    EXPECT_EQ(lines.count("line 1"), 0u);
    EXPECT_STREQ(Message().Message(Message().NextMessage()).m_text.CString(), "line 2") << "the oldest slot";
    for (int i = 2; i <= 9; ++i) {
        const sDrawnText* drawn = Find(texts, "line " + std::to_string(i));
        ASSERT_NE(drawn, nullptr) << i;
        EXPECT_NEAR(drawn->m_bounds.left, 8, 0.5f);
        // Font 0 lines are 8 high: the newest ends at 480 - 8.
        EXPECT_NEAR(drawn->m_bounds.bottom, 472 - 8 * (9 - i), 1.0f) << i;
    }

    Log().LogEvent(qcLog::E_NoTargetForAutopilot);
    Frame();
    EXPECT_EQ(Plays(K::AC_InvalidInput), 1u) << "an alert sounds";
}

TEST_F(HUDMessageTest, LinesFadeInTheirLastQuarterAndGo)
{
    M::m_message_delay = 2;
    Log().LogEvent(qcLog::E_ScriptEvent, KcString("fading"));
    // 1.61 s on, 0.39 s are left: below half a second, the last quarter.
    Frames(23);
    const std::vector<sDrawnText> texts = FrameTexts();
    const sDrawnText* late = Find(texts, "fading");
    ASSERT_NE(late, nullptr);
    EXPECT_LT(late->m_colour.g, K::hud_colour.g * 0.8f);
    EXPECT_GT(late->m_colour.g, 0.0f);
    Frames(6);
    EXPECT_EQ(Find(FrameTexts(), "fading"), nullptr) << "gone after its two seconds";
}

TEST_F(HUDMessageTest, DamageCautionsShowTheHullAndGoOnceItIsWhole)
{
    m_ship->SetHitPoints(42);
    Log().LogEvent(qcLog::E_WeaponDamage);
    std::vector<sDrawnText> texts = FrameTexts();
    const sDrawnText* caution = Find(texts, "Weapon damage 42%");
    ASSERT_NE(caution, nullptr);
    EXPECT_NEAR((caution->m_bounds.left + caution->m_bounds.right) / 2, 320, 2.0f) << "centred";
    EXPECT_NEAR(caution->m_bounds.top, 240 + 125, 3.0f);
    KExpectColour(caution->m_colour, K::amber);
    m_ship->SetHitPoints(55);
    EXPECT_NE(Find(FrameTexts(), "Weapon damage 55%"), nullptr) << "the hull as it is now";
    m_ship->SetHitPoints(100);
    EXPECT_EQ(FrameTexts().size(), 0u) << "repaired";
    EXPECT_LT(Message().CautionTime(), 0.0f);

    m_ship->SetHitPoints(42);
    Log().LogEvent(qcLog::E_BlastDamage);
    Frames(28);
    EXPECT_FALSE(FrameTexts().empty()) << "a caution stays two seconds";
    EXPECT_TRUE(FrameTexts().empty());
}

TEST_F(HUDMessageTest, StandingWarningsStayWhileTheLogPostsThemEachFrame)
{
    for (int frame = 0; frame < 5; ++frame) {
        Log().LogEvent(qcLog::E_HullCritical);
        ASSERT_NE(Find(FrameTexts(), "Hull critical"), nullptr) << frame;
        EXPECT_EQ(Message().CautionTime(), 0.0f);
    }
    EXPECT_EQ(Find(FrameTexts(), "Hull critical"), nullptr) << "the frame after the last post";
}

TEST_F(HUDMessageTest, HeldAndEmptyPromptsFollowTheirRules)
{
    const struct
    {
        const char* m_key1;
        const char* m_key2;
        bool m_hold;
        const char* m_line1;
        const char* m_line2;
        bool m_held;
    } steps[] = {
        {"hud_menu_log", "hud_menu_nav", true, "Log", "NAV", true},
        {"hud_menu_cmd", "", false, "Log", "NAV", true},  // a plain prompt leaves a held one
        {"", "", false, "Log", "NAV", true},  // and so does an empty one without hold
        {"", "", true, "", "", false},  // an empty held one clears it
        {"hud_menu_cmd", "", false, "CMD", "", false},
        {"hud_menu_doc", "", false, "DOC", "", false},  // plain prompts replace each other
        {"hud_menu_wep", "hud_menu_log", true, "WEP", "Log", true},
    };
    for (const auto& s : steps) {
        Message().SetPrompt(s.m_key1, s.m_key2, s.m_hold);
        EXPECT_STREQ(Message().PromptLine1().CString(), s.m_line1) << s.m_key1 << " " << s.m_hold;
        EXPECT_STREQ(Message().PromptLine2().CString(), s.m_line2) << s.m_key1 << " " << s.m_hold;
        EXPECT_EQ(Message().IsPromptHeld(), s.m_held) << s.m_key1 << " " << s.m_hold;
    }
    Frames(200);
    const std::vector<sDrawnText> texts = FrameTexts();
    const sDrawnText* held = Find(texts, "WEP");
    ASSERT_NE(held, nullptr) << "a held prompt outlasts its time";
    KExpectColour(held->m_colour, K::amber);
    EXPECT_NEAR(held->m_alpha, K::LevelAlpha(1), 1e-6f);
    const sDrawnText* second = Find(texts, "Log");
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->m_bounds.top - held->m_bounds.top, 8 + 3, 1.0f) << "one line and 3 pixels lower";
}

// 70 ms frames: the first quarter ends after frame 35, the last begins at
// frame 108, and frame 143 finds the prompt gone.
TEST_F(HUDMessageTest, APromptFlashesForAQuarterOfItsTimeAndFadesInTheLast)
{
    Message().SetPrompt("hud_menu_log", "", false);
    std::set<float> flashing_alphas;
    float last_green = K::amber.g;
    for (int frame = 1; frame <= 145; ++frame) {
        const std::vector<sDrawnText> texts = FrameTexts();
        const sDrawnText* drawn = Find(texts, "Log");
        if (frame >= 143) {
            EXPECT_EQ(drawn, nullptr) << frame;
            continue;
        }
        ASSERT_NE(drawn, nullptr) << frame;
        if (frame <= 34) {
            flashing_alphas.insert(drawn->m_alpha);
            KExpectColour(drawn->m_colour, K::amber);
        } else if (frame >= 37 && frame <= 105) {
            EXPECT_NEAR(drawn->m_alpha, K::LevelAlpha(1), 1e-6f) << frame;
            KExpectColour(drawn->m_colour, K::amber);
        } else if (frame >= 109) {
            EXPECT_LT(drawn->m_colour.g, last_green) << "fading to black " << frame;
            last_green = drawn->m_colour.g;
        }
    }
    EXPECT_EQ(flashing_alphas, (std::set<float>{K::LevelAlpha(1), K::LevelAlpha(2)}));
}

TEST_F(HUDMessageTest, ASecondLineWiderThanTwoThirdsBreaksBeforeItsLastFittingRunOfBlanks)
{
    const std::string a60(60, 'a'), b20(20, 'b');
    const struct
    {
        std::string m_line;
        unsigned m_break;
    } cases[] = {
        {std::string(71, 'x'), 71},  // narrower than the limit: whole
        {a60 + "   " + b20, 60},  // before the run, not its last blank
        {std::string(50, 'a') + " " + std::string(30, 'b') + "  " + std::string(10, 'c'), 50},  // 81 is too wide
        {std::string(100, 'x'), 71},  // no blank: the widest part that fits
        {" " + std::string(100, 'x'), 71},  // an empty first part is no break
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::BreakPoint(c.m_line.c_str(), line_limit), c.m_break) << c.m_line;
    }

    Message().SetPrompt("hud_menu_log", (a60 + "   " + b20).c_str(), false);
    const std::vector<sDrawnText> texts = FrameTexts();
    const sDrawnText* first = Find(texts, a60);
    ASSERT_NE(first, nullptr);
    const sDrawnText* rest = nullptr;
    for (const sDrawnText& drawn : texts) {
        rest = drawn.m_text.find(b20) != std::string::npos ? &drawn : rest;
    }
    ASSERT_NE(rest, nullptr);
    EXPECT_NEAR(rest->m_bounds.top - first->m_bounds.top, 8, 1.0f) << "one line lower";
    EXPECT_GT(rest->m_bounds.right - rest->m_bounds.left, 20 * 6 + 2 * 6) << "the lower line begins with the blanks";
}

// A prompt's key may be a peer's text: it is shown, never read as a format.
TEST_F(HUDMessageTest, PromptAndLogTextsAreDrawnAsTheyAre)
{
    Message().SetPrompt("%s%n%d", "%%x", true);
    Log().LogEvent(qcLog::E_ScriptEvent, KcString("%n%s"));
    const std::vector<sDrawnText> texts = FrameTexts();
    EXPECT_NE(Find(texts, "%s%n%d"), nullptr);
    EXPECT_NE(Find(texts, "%%x"), nullptr);
    EXPECT_NE(Find(texts, "%n%s"), nullptr);
}
}  // namespace
