#pragma once

#include "game/hud/HUDElementBases.h"

// The one-line entry in which a multiplayer pilot types a taunt. While it
// has the keyboard the input mapper leaves the keys alone; Enter hands the
// text to the session's scripts, Escape drops it.
class qcHUDEditBoxElement : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDEditBoxElement);

public:
    static constexpr unsigned max_length = 54;

    ~qcHUDEditBoxElement() override;

    // The script interface's opening of the line: only in the director's
    // internal, tactical and chase cameras (or without a director), and only
    // when the HUD has the element. False when it did not open.
    static bool GiveControl(const KcString& text);

    void Render() override;
    // Keys typed into a line that nobody sees would be lost to the pilot.
    void NotRendered() override;

    // The cursor goes to the end.
    void SetText(const KcString& text);
    const KcString& Text() const { return m_text; }
    unsigned Cursor() const { return m_cursor; }
    bool IsActive() const { return m_active; }
    void TakeKeyboard();
    void ReleaseKeyboard();

private:
    void Draw(float dt);
    void ReadKeys();
    void Insert(char c);
    void Send();

    unsigned m_cursor = 0;
    KcString m_text;
    bool m_active = false;
    bool m_close_requested = false;
    float m_blink_time = 0;
    char m_cursor_char = '_';
};
