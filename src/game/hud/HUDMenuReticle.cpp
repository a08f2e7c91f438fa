/*
 * Draws a HUD menu node around the screen centre once per Render call. Render works out the
 * highlight first, because Spin, the frame, the title and the children take it from there instead
 * of asking the HUD again. Spin must run before DrawFrame, which turns the cross by the angle Spin
 * has advanced. The m_spin members and m_spinning are the only state kept between frames; the rest
 * is read from the HUD and its active node.
 */
#include "game/hud/HUDMenuReticle.h"

#include <cstdio>

#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDMenu.h"

KM_DEFINE_CLASS(qcHUDMenuReticle, qiHUDOverlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;

constexpr int menu_sprite_frame = 87;
constexpr int sprite_cross = 89;
constexpr float countdown_from = 10.0f;
constexpr unsigned directions = 4;

struct sChildPlace
{
    float m_x;
    float m_y;
    int m_alignment;
};

// Up, down, left, right.
const sChildPlace child_places[directions] = {
    {0, -100, K::A_Centre}, {0, 100, K::A_Centre}, {-100, 0, K::A_Right}, {100, 0, K::A_Left}};

}  // namespace

void qcHUDMenuReticle::Render()
{
    const qcHUD* hud = Owner();
    const qcHUDMenuNode* node = hud ? hud->ActiveNode() : nullptr;
    if (!hud || !hud->IsMenuOpen() || !node) {
        return;
    }
    const sHighlight highlight = Highlight(*hud, *node);
    Spin(highlight, KnTimeWin32::GameDeltaTimeSeconds());
    E& engine = E::Instance();
    engine.Push(E::D_All);
    E::tMatrix centre(KIdentity);
    // Moves the origin to the screen centre, so the positions passed to the drawing calls up to
    // the Pop are offsets from it.
    centre.m30 = hud->ScreenWidth() / 2;
    centre.m31 = hud->ScreenHeight() / 2;
    engine.ConcatenateTransform(centre);

    DrawFrame(highlight);
    DrawCountdown(*hud, *node);
    SetColour(hud_colour, 1);
    DrawText(2, highlight.m_bright ? 1 : 0, 0, 0, Localised(node->Key()), A_Centre, VA_Middle);
    DrawChildren(*node, highlight);
    engine.Pop();
}

// Select leads nowhere, so it always gives a bright frame.
qcHUDMenuReticle::sHighlight qcHUDMenuReticle::Highlight(const qcHUD& hud, const qcHUDMenuNode& node)
{
    sHighlight highlight;
    // A release or a lock re-arms the spin, so the next highlighted frame starts a new turn. The
    // default highlight is off but bright, which leaves the frame bright with no button held.
    if (!hud.IsDirectionHeld() || hud.IsMenuLocked()) {
        m_spinning = false;
        return highlight;
    }
    highlight.m_on = true;
    highlight.m_button = hud.LastDirection();
    highlight.m_bright = node.Neighbour(highlight.m_button) == nullptr;
    return highlight;
}

// Each press turns the cross a random way for up to a second.
void qcHUDMenuReticle::Spin(const sHighlight& highlight, float dt)
{
    if (highlight.m_on && !m_spinning) {
        const float sign = KRandomRange(-1, 1);
        m_spin_speed = sign > 0 ? KMathPi : sign < 0 ? -KMathPi : 0.0f;
        m_spin_time = KRandomRange(0, 1);
        m_spinning = true;
    }
    // Not tied to the highlight, so a turn runs out after the button is let go. The last step uses
    // the whole dt: with 0.01 s left and a dt of 0.016 the cross still turns for 0.016 s.
    if (m_spin_time > 0) {
        m_spin_time -= dt;
        m_spin_angle += dt * m_spin_speed;
    }
}

void qcHUDMenuReticle::DrawFrame(const sHighlight& highlight) const
{
    E& engine = E::Instance();
    SetColour(hud_colour, highlight.m_bright ? 1.0f : 0.5f);
    BeginSprites(true, Sprite(menu_sprite_frame).m_texture);
    DrawCorners(0, 0, menu_sprite_frame, 0);
    engine.End();
    const bool select = highlight.m_on && highlight.m_button == qcHUD::CMD_MenuSelect;
    SetColour(hud_colour, select ? 1.0f : 0.5f);
    BeginSprites(true, Sprite(sprite_cross).m_texture);
    for (unsigned quarter = 0; quarter < 4; ++quarter) {
        // Four copies a quarter turn apart make up the cross.
        DrawSprite(0, 0, sprite_cross, 0, m_spin_angle + quarter * KMathPi / 2);
    }
    engine.End();
}

void qcHUDMenuReticle::DrawCountdown(const qcHUD& hud, const qcHUDMenuNode& node)
{
    const float left = hud.MenuTimeLeft();
    // The negated test also rejects a time that is not a number. A time of 9.96 passes and prints
    // as 10.0s.
    if (&node != hud.CurrentRoot() || !(left < countdown_from)) {
        return;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%0.1fs", static_cast<double>(left));
    SetColour(hud_colour, 1);
    DrawText(0, 0, 0, 30, Localised("hud_menu_timeout") + seconds, A_Centre, VA_Top);
}

// Leaves show their own icon and colour; sub-menus and panels the HUD's.
void qcHUDMenuReticle::DrawChildren(const qcHUDMenuNode& node, const sHighlight& highlight)
{
    // DrawLabel ends and restarts the sprite batch around its text, so a batch must be open before
    // the loop.
    BeginSprites(true, 0);
    for (unsigned k = 0; k < directions; ++k) {
        const qcHUDMenuNode* child = node.Neighbour(k);
        if (!child || !child->IsEnabled()) {
            continue;
        }
        // A leaf of another class gives null here and falls back to no icon and the HUD colour.
        const qcHUDMenuItem* item = child->IsLeaf() ? dynamic_cast<const qcHUDMenuItem*>(child) : nullptr;
        const sChildPlace& place = child_places[k];
        DrawLabel(place.m_x, place.m_y, Localised(child->Key()), item ? item->Icon() : 0,
                  item ? item->Colour() : hud_colour, place.m_alignment, highlight.m_on && highlight.m_button == k);
    }
    E::Instance().End();
}
