// The menu reticle drawn over the HUD menu on the recording device: the
// title, the children around it, the frame, the spinning cross and the
// root's countdown.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "HUDMenuTesting.h"
#include "engine/utils/Maths.h"
#include "game/hud/HUDInterface.h"
#include "game/hud/HUDMenuReticle.h"

namespace
{
typedef qcHUD H;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

constexpr int sprite_frame = 87;
constexpr int sprite_cross = 89;
constexpr int sprite_tab_end = 40;

class HUDMenuReticleTest : public HUDMenuTest
{
protected:
    // Past the hit flash a new HUD starts with, which dims everything.
    HUDMenuReticleTest() { Frames(8); }

    qcHUDMenuReticle& Reticle() { return static_cast<qcHUDMenuReticle&>(*HUD().MenuReticle()); }

    std::vector<tPrimitive> Drawn()
    {
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }
    // The alpha of the sprites of that number, one entry each.
    static std::vector<float> Alphas(const std::vector<sDrawnSprite>& sprites, int sprite)
    {
        std::vector<float> alphas;
        for (const sDrawnSprite& s : sprites) {
            if (s.m_sprite == sprite) {
                alphas.push_back(s.m_alpha);
            }
        }
        return alphas;
    }
    // The left end of each label's tab, in drawing order.
    static std::vector<sDrawnSprite> TabStarts(const std::vector<sDrawnSprite>& sprites)
    {
        std::vector<sDrawnSprite> starts;
        bool start = true;
        for (const sDrawnSprite& s : sprites) {
            if (s.m_sprite == sprite_tab_end) {
                if (start) {
                    starts.push_back(s);
                }
                start = !start;
            }
        }
        return starts;
    }
    static float LabelWidth(const char* text, bool icon)
    {
        float width = 0, height = 0;
        K::MeasureText(1, KcLocalisedText::Instance().Field(text, 0), width, height);
        return width + (icon ? 32 : 0) - 16;
    }
};

// Up and down centred, left ending at its place, right starting there; the
// title in the middle; leaves with their icons and colours.
TEST_F(HUDMenuReticleTest, ChildrenSitAHundredPixelsOutWithTheirAlignments)
{
    EXPECT_TRUE(Drawn().size() > 0);
    EXPECT_EQ(Count(Sprites(Drawn()), sprite_frame), 0u) << "nothing while the menu is closed";
    Key(H::CMD_MenuLeft);
    const std::vector<tPrimitive> drawn = Drawn();
    const std::vector<std::string> texts = Texts(drawn, 3);
    for (const char* text : {"Menu", "ENG", "CMD", "NAV", "WEP"}) {
        EXPECT_TRUE(Has(texts, text)) << text;
    }
    const std::vector<sDrawnSprite> sprites = Sprites(drawn);
    EXPECT_EQ(Count(sprites, sprite_frame), 4u);
    EXPECT_EQ(Count(sprites, sprite_cross), 4u);
    const std::vector<sDrawnSprite> tabs = TabStarts(sprites);
    ASSERT_EQ(tabs.size(), 4u);
    const struct
    {
        const char* m_key;
        float m_x;
        float m_y;
    } places[] = {{"hud_menu_eng", -2 - std::floor(LabelWidth("hud_menu_eng", false) / 2), -100},
                  {"hud_menu_cmd", -2 - std::floor(LabelWidth("hud_menu_cmd", false) / 2), 100},
                  {"hud_menu_nav", -102 - LabelWidth("hud_menu_nav", false), 0},
                  {"hud_menu_wep", 98, 0}};
    for (unsigned k = 0; k < 4; ++k) {
        EXPECT_NEAR(tabs[k].m_x, places[k].m_x, 1e-3f) << places[k].m_key;
        EXPECT_NEAR(tabs[k].m_y, places[k].m_y, 1e-3f) << places[k].m_key;
    }

    Key(H::CMD_MenuLeft);
    Key(H::CMD_MenuLeft);
    ASSERT_EQ(Active(), "hud_menu_autopilot");
    const std::vector<sDrawnSprite> pager = Sprites(Drawn());
    ASSERT_EQ(Count(pager, 21), 1u) << "the approach leaf's icon";
    ASSERT_EQ(Count(pager, 33), 1u) << "the next page's icon";
    for (const sDrawnSprite& s : pager) {
        if (s.m_sprite == 21) {
            KExpectColour(s.m_colour, K::amber);
        }
        if (s.m_sprite == 33) {
            KExpectColour(s.m_colour, K::hud_colour);
        }
    }
    EXPECT_EQ(TabStarts(pager).size(), 3u) << "no previous page at the first";
}

// A held button with a child dims the frame and highlights that child;
// one without a child, or select, keeps the frame bright; a spin starts on
// each hold; a locked menu shows neither.
TEST_F(HUDMenuReticleTest, AHeldButtonHighlightsAndSpinsUnlessLocked)
{
    Key(H::CMD_MenuLeft);
    Key(H::CMD_MenuLeft);
    Key(H::CMD_MenuLeft);
    ASSERT_EQ(Active(), "hud_menu_autopilot");
    const struct
    {
        int m_held;
        bool m_locked;
        float m_frame;
        float m_cross;
        bool m_spins;
        int m_highlighted;
    } cases[] = {
        {-1, false, 1, 0.5f, false, -1},
        {H::CMD_MenuLeft, false, 0.5f, 0.5f, true, 0},
        {H::CMD_MenuUp, false, 1, 0.5f, true, -1},
        {H::CMD_MenuSelect, false, 1, 1, true, -1},
        {H::CMD_MenuLeft, true, 1, 0.5f, false, -1},
    };
    for (const auto& c : cases) {
        // Up lets go and moves nowhere from the first page.
        Send(H::CMD_MenuUp, KcInputMapper::event_released);
        ASSERT_EQ(Active(), "hud_menu_autopilot");
        Drawn();
        QHUDLockMenu(c.m_locked);
        if (c.m_held >= 0) {
            Send(static_cast<unsigned>(c.m_held), KcInputMapper::event_pressed);
        }
        const std::vector<sDrawnSprite> sprites = Sprites(Drawn());
        EXPECT_EQ(Alphas(sprites, sprite_frame), std::vector<float>(4, c.m_frame)) << c.m_held;
        EXPECT_EQ(Alphas(sprites, sprite_cross), std::vector<float>(4, c.m_cross)) << c.m_held;
        EXPECT_EQ(Reticle().IsSpinning(), c.m_spins) << c.m_held;
        const std::vector<sDrawnSprite> tabs = TabStarts(sprites);
        ASSERT_EQ(tabs.size(), 3u);
        // The children in direction order: the pager's next page, its item
        // to the left, the way back to the right.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tabs[i].m_alpha, i == 1 && c.m_highlighted == 0 ? 1.0f : 0.5f) << c.m_held << " " << i;
        }
        QHUDLockMenu(false);
    }
}

// The spin runs at a half turn a second either way for up to a second.
TEST_F(HUDMenuReticleTest, TheCrossSpinsForUpToASecond)
{
    // Up is refused at the root, which keeps the menu there, its reticle drawn.
    QHUDSetMenuNodeEnabled("hud_menu_eng", false);
    Key(H::CMD_MenuLeft);
    for (int hold = 0; hold < 20; ++hold) {
        Send(H::CMD_MenuUp, KcInputMapper::event_pressed);
        const float before = Reticle().SpinAngle();
        Frame();
        const float speed = Reticle().SpinSpeed();
        EXPECT_EQ(std::fabs(speed), KMathPi);
        const float dt = GameClock::Step();
        EXPECT_LT(Reticle().SpinTime(), 1 - dt);
        const float turned = Reticle().SpinAngle() - before;
        EXPECT_TRUE(std::fabs(turned - dt * speed) < 1e-4f || turned == 0) << turned;
        Frames(20);
        EXPECT_LE(Reticle().SpinTime(), 0);
        const float stopped = Reticle().SpinAngle();
        Frame();
        EXPECT_EQ(Reticle().SpinAngle(), stopped);
        Send(H::CMD_MenuUp, KcInputMapper::event_released);
        Send(H::CMD_MenuDown, KcInputMapper::event_released);
        Frame();
        EXPECT_FALSE(Reticle().IsSpinning());
    }
}

// The countdown shows at the root only below 10 seconds, to a tenth.
TEST_F(HUDMenuReticleTest, TheRootCountsDownItsLastTenSeconds)
{
    Key(H::CMD_MenuDown);
    unsigned shown = 0;
    while (HUD().IsMenuOpen()) {
        const std::vector<std::string> texts = Texts(Drawn(), 1);
        if (!HUD().IsMenuOpen()) {
            break;
        }
        char expected[32];
        std::snprintf(expected, sizeof expected, "%0.1fs", static_cast<double>(HUD().MenuTimeLeft()));
        const bool countdown = Has(texts, std::string("Menu closed") + expected);
        EXPECT_EQ(countdown, HUD().MenuTimeLeft() < 10) << HUD().MenuTimeLeft();
        shown += countdown ? 1 : 0;
    }
    EXPECT_GT(shown, 100u);
    Key(H::CMD_MenuDown);
    Key(H::CMD_MenuDown);
    EXPECT_EQ(Active(), "hud_menu_cmd");
}

// A disabled child leaves its direction empty.
TEST_F(HUDMenuReticleTest, DisabledChildrenAreNotDrawn)
{
    QHUDSetMenuNodeEnabled("hud_menu_map", false);
    Key(H::CMD_MenuLeft);
    Key(H::CMD_MenuLeft);
    ASSERT_EQ(Active(), "hud_menu_nav");
    const std::vector<tPrimitive> drawn = Drawn();
    EXPECT_FALSE(Has(Texts(drawn, 3), "Map"));
    EXPECT_TRUE(Has(Texts(drawn, 3), "Undock"));
    EXPECT_EQ(TabStarts(Sprites(drawn)).size(), 3u);
}
}  // namespace
