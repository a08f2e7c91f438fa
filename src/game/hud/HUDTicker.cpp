/*
 * Moves HUD text along as it is drawn: one ticker scrolls a line too wide for its box, the other
 * types a line out behind a cursor. Setting the text or the width calls the subclass's Restart,
 * which puts the clock and the state back; from then on Draw alone adds the frame time and steps
 * the state. Both therefore stand still while nobody draws them.
 */
#include "game/hud/HUDTicker.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "game/hud/HUDElement.h"

#include <cmath>

namespace
{
constexpr float characters_per_second = 30;
constexpr float pixels_per_second = 30;
constexpr float ticker_pause = 1;
// The cursor blinks at 4 Hz, shown in the first half of each period.
constexpr float blink_period = 0.25f;
constexpr int cursor_frames = 13;
constexpr float cursor_fade = 0.15f;

enum eScrollState
{
    SS_Still,
    SS_Waiting,
    SS_Leaving,
    SS_Entering
};

enum eTypedState
{
    TS_Done,
    TS_Waiting,
    TS_Starting,
    TS_Typing
};
}  // namespace

qcHUDTicker::qcHUDTicker(int font, float width) : m_font(font), m_width(width) {}

void qcHUDTicker::SetText(const KcString& text)
{
    m_text = text;
    qiHUDElement::MeasureText(m_font, m_text, m_text_width, m_text_height);
    // Must follow the measuring, as the scrolling text's Restart compares the new text width with
    // the box. An owner that set the text every frame would hold the ticker at its start.
    Restart();
}

void qcHUDTicker::SetWidth(float width)
{
    m_width = width;
    Restart();
}

void qcHUDScrollingText::Restart()
{
    m_time = 0;
    m_state = m_text_width > m_width ? SS_Waiting : SS_Still;
}

void qcHUDScrollingText::Draw(int level, float x, float y)
{
    m_time += KnTimeWin32::GameDeltaTimeSeconds();
    float offset = 0;
    switch (m_state) {
    case SS_Waiting:
        if (m_time >= ticker_pause) {
            m_state = SS_Leaving;
            m_time = 0;
        }
        break;
    case SS_Leaving:
        offset = std::floor(m_time * pixels_per_second);
        if (offset > m_text_width) {
            m_state = SS_Entering;
            m_time = 0;
        }
        break;
    case SS_Entering:
        // Starts at the right edge and runs until the text has left on the left, then wraps. A 150
        // pixel text in a 120 pixel box goes from offset -120 to 149 and repeats after 270 pixels,
        // or 9 seconds.
        offset = std::fmod(std::floor(m_time * pixels_per_second), m_text_width + m_width) - m_width;
        break;
    default: break;
    }
    m_offset = offset;
    qiHUDElement::DrawTextClipped(m_font, level, x - offset, y, x, x + m_width, m_text);
}

void qcHUDTypedText::Restart()
{
    m_state = TS_Waiting;
    m_time = 0;
    m_finished = 0;
    m_shown = 0;
    m_cursor_alpha = 0;
}

float qcHUDTypedText::CursorAlphaNow()
{
    if (m_finished < cursor_frames) {
        if (std::fmod(m_time, blink_period) >= blink_period / 2) {
            return 0;
        }
        // Only frames that show the cursor count, so the dark halves of the blink delay the fade.
        // The count stops at 13, where the time is noted for the fade below.
        if (m_finished > 0 && ++m_finished == cursor_frames) {
            m_finish_time = m_time;
        }
        return 1;
    }
    const float faded = m_time - m_finish_time;
    return faded < cursor_fade ? (cursor_fade - faded) / cursor_fade : 0;
}

void qcHUDTypedText::Draw(int level, float x, float y)
{
    m_shown = 0;
    m_cursor_alpha = 0;
    if (m_text.IsEmpty() || m_state == TS_Done) {
        return;
    }
    m_time += KnTimeWin32::GameDeltaTimeSeconds();
    if (m_state == TS_Waiting) {
        if (m_time >= ticker_pause) {
            m_state = TS_Starting;
            m_time = 0;
        }
        return;
    }
    m_state = TS_Typing;
    const float typed = std::floor(m_time * characters_per_second);
    const unsigned length = m_text.Length();
    // Half a second of typing shows 15 characters. Comparing before the cast means a time long
    // past the end never has to fit an unsigned.
    m_shown = typed < static_cast<float>(length) ? static_cast<unsigned>(typed) : length;
    const bool complete = m_shown == length;
    const KcString shown = complete ? m_text : m_text.Left(m_shown);
    const float end = qiHUDElement::DrawTextClipped(m_font, level, x, y, x, x + m_width, shown);
    const bool newly_complete = complete && m_finished == 0;
    if (newly_complete) {
        m_finished = 1;
    }
    // The frame that completes the text starts the count; the cursor frames
    // after it make it up.
    m_cursor_alpha =
        newly_complete ? (std::fmod(m_time, blink_period) < blink_period / 2 ? 1.0f : 0.0f) : CursorAlphaNow();
    if (m_cursor_alpha > 0) {
        const qiHUDElement::sFont& font = qiHUDElement::Font(m_font);
        const float side = (font.m_cell_width + font.m_line_height) / 2;
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.SetTextureImage(nullptr);
        engine.SetAlpha(m_cursor_alpha);
        engine.DrawFilledRect(end + 3, y + 2, end + 3 + side, y + 2 + side);
    }
    // The opening wait is not part of the display time, as the clock went back to 0 when it ended.
    // Once done, Draw shows nothing until a Restart.
    if (m_display_time > 0 && m_time >= m_display_time) {
        m_state = TS_Done;
    }
}
