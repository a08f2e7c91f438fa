/*
 * Slides a comms panel in and out at the top of the screen and draws it. Open and Close only set
 * the state; Tick then moves the panel through Slide and changes the state again once the end
 * position is reached, so a request takes effect over the following ticks. Render uses the state
 * and position that Tick left, and has the shared comms object, which may be absent, draw the
 * portrait and text.
 */
#include "game/frontend/PopUpCommsScreen.h"

#include "engine/utils/NativeTime.h"
#include "game/frontend/WindowAvatar.h"
#include "game/player/Comms.h"

#include <algorithm>

KM_DEFINE_CLASS(qcPopUpCommsScreen, KcObject);

namespace
{
typedef KcGraphicsEngine E;

constexpr int border = 7;
}  // namespace

qcPopUpCommsScreen::qcPopUpCommsScreen()
    : m_gui_texture(KcString("texture:/images/gui/gui"), KcString(), E::TA_Tile, E::TA_Tile, E::TT_Colour, E::TF_Linear,
                    E::TQ_High, false)
{
    if (qcComms* comms = qcComms::Instance()) {
        comms->SetDisplayMode(0);
    }
}

void qcPopUpCommsScreen::Open()
{
    ++m_open_count;
    if (m_p_instance) {
        // The position is kept, so opening a panel that is still closing turns it round where it
        // is.
        m_p_instance->m_state = S_Opening;
    }
}

void qcPopUpCommsScreen::Close()
{
    ++m_close_count;
    if (m_p_instance) {
        m_p_instance->m_state = S_Closing;
    }
}

void qcPopUpCommsScreen::ResetCounts()
{
    m_open_count = 0;
    m_close_count = 0;
}

// The speed is 213 pixels in 0.5 s, or 426 a second, so a 0.02 s frame moves 8.52: from -200 to
// -191.48, drawn at -191. The cast cuts towards zero, so the whole-pixel position equals the limit
// only after the clamp has set it.
bool qcPopUpCommsScreen::Slide(int direction, int limit)
{
    constexpr double slack = 1e-3;
    m_exact_position += direction * static_cast<double>(KnTimeWin32::AppDeltaTimeSeconds()) * m_speed;
    // The slack lets a sum that rounding left just short of the limit count as arrived instead of
    // costing another frame.
    if (direction > 0 ? m_exact_position >= limit - slack : m_exact_position <= limit + slack) {
        m_exact_position = limit;
    }
    m_position = static_cast<int>(m_exact_position);
    return m_position == limit;
}

void qcPopUpCommsScreen::Tick()
{
    switch (m_state) {
    case S_Opening:
        if (Slide(1, top_margin)) {
            m_state = S_Open;
        }
        break;
    case S_Open:
        // Comms are ticked from here only once the opening slide is done.
        if (qcComms* comms = qcComms::Instance()) {
            comms->Tick();
        }
        break;
    case S_Closing:
        if (Slide(-1, closed_position)) {
            m_state = S_Closed;
        }
        break;
    case S_Closed: break;
    }
}

// The portrait's box sits inset in the panel's left square, the text beside
// it; the fancy border frames the box and moves with the panel.
void qcPopUpCommsScreen::Render()
{
    E& engine = E::Instance();
    engine.Push(E::D_All);
    qcComms* comms = qcComms::Instance();
    // The screen that draws the panel may have lowered the global alpha; during a conversation the
    // panel ignores that.
    if (comms && comms->CurrentConversation()) {
        engine.SetGlobalAlpha(1.0f);
    }
    const float opacity = engine.GlobalAlpha();
    if (m_state != S_Closed) {
        const int width = engine.Viewport().m_width;
        engine.SetPixelState();
        engine.SetBlend(E::B_AlphaPlusInvAlpha);
        engine.SetTextureImage(nullptr);
        engine.SetGlobalAlpha(1.0f);
        engine.SetColour(0.0f, 0.0f, 0.0f);
        engine.SetAlpha(backdrop_alpha * opacity);
        engine.DrawFilledRect(0.0f, static_cast<float>(std::max(m_position, 0)), static_cast<float>(width),
                              static_cast<float>(m_position + panel_height));
        // Fully open, the box spans 33 to 233 across and 33 to 193 down, and the text starts at
        // 273.
        const KcRect<int> box(top_margin + inset, m_position + inset, top_margin + portrait_width - inset,
                              m_position + panel_height - inset);
        const KcRect<int> frame(0, 0, box.right - box.left + 2 * border, box.bottom - box.top + 2 * border);
        KiTextureImage* sheet = m_gui_texture.Image();
        // The border fades with the slide: 0 at -200, 100/213 or about 0.47 at -100, and 1 at 13.
        engine.SetGlobalAlpha(opacity * static_cast<float>(m_position + panel_height) / (top_margin + panel_height));
        qcWindowAvatar::DrawBorder(
            frame, frame, KcPoint<int>(box.left - border, box.top - border), border, sheet,
            qcWindowAvatar::IntToFloatTextureAreas(sheet, qcWindowAvatar::m_fancy_border_corner_int),
            qcWindowAvatar::IntToFloatTextureAreas(sheet, qcWindowAvatar::m_fancy_border_straight_int));
        engine.SetGlobalAlpha(opacity);
        if (m_state == S_Open && comms) {
            comms->RenderPortrait(box.left, box.top, box.right, box.bottom);
            comms->RenderText(box.left + portrait_width, m_position + top_margin, width - inset,
                              m_position + panel_height - top_margin);
        }
    }
    engine.Pop();
}
