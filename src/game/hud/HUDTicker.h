#pragma once

#include "engine/utils/String.h"

// A line of HUD text that changes over time as it is drawn: the base of the
// scrolling and the typed text. Times advance by the game's frame time at
// each Draw.
class qcHUDTicker
{
public:
    qcHUDTicker(int font, float width);
    virtual ~qcHUDTicker() = default;
    qcHUDTicker(const qcHUDTicker&) = default;
    qcHUDTicker& operator=(const qcHUDTicker&) = default;

    // At the brightness level, from the top left (x, y).
    virtual void Draw(int level, float x, float y) = 0;
    virtual void Restart() = 0;

    // Measures the text in the ticker's font and restarts.
    void SetText(const KcString& text);
    void SetWidth(float width);
    // 0 shows the text for as long as the owner draws it.
    void SetDisplayTime(float seconds) { m_display_time = seconds; }

    const KcString& Text() const { return m_text; }
    int FontIndex() const { return m_font; }
    float Width() const { return m_width; }
    float TextWidth() const { return m_text_width; }
    float TextHeight() const { return m_text_height; }
    float DisplayTime() const { return m_display_time; }
    int State() const { return m_state; }
    float Time() const { return m_time; }

protected:
    int m_state = 0;
    KcString m_text;
    int m_font;
    float m_width;
    float m_text_width = 0;
    float m_text_height = 0;
    float m_time = 0;
    float m_display_time = 0;
};

// A marquee: a text wider than its box waits a second, scrolls left at 30
// pixels a second until it has left the box, then keeps entering from the
// right.
class qcHUDScrollingText : public qcHUDTicker
{
public:
    using qcHUDTicker::qcHUDTicker;

    void Draw(int level, float x, float y) override;
    void Restart() override;

    // How far left of x the text was drawn last.
    float Offset() const { return m_offset; }

private:
    float m_offset = 0;
};

// Types its text out behind a blinking block cursor, which fades once the
// text has stood complete for a while.
class qcHUDTypedText : public qcHUDTicker
{
public:
    using qcHUDTicker::qcHUDTicker;

    void Draw(int level, float x, float y) override;
    void Restart() override;

    // What the last Draw showed: characters and the cursor's alpha (0 for
    // none).
    unsigned ShownLength() const { return m_shown; }
    float CursorAlpha() const { return m_cursor_alpha; }
    // Counts the frames the cursor was drawn since the text was complete;
    // 13 once the cursor fades.
    int FinishedCount() const { return m_finished; }
    float FinishTime() const { return m_finish_time; }

private:
    float CursorAlphaNow();

    int m_finished = 0;
    float m_finish_time = 0;
    unsigned m_shown = 0;
    float m_cursor_alpha = 0;
};
