#pragma once

#include "game/hud/HUDElementBases.h"

// The one-line text entry of a multiplayer game, which the multiplayer
// scripts open to let the player type a taunt. While active it has the
// keyboard: the input mapper ignores keyboard commands.
class qcHUDEditBoxElement : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDEditBoxElement);

public:
    ~qcHUDEditBoxElement() override;

    // Draws nothing yet: only the script interface reaches it so far.
    void Render() override {}

    // The cursor goes to the text's end.
    void SetText(const KcString& text);
    const KcString& Text() const { return m_text; }
    unsigned Cursor() const { return m_cursor; }
    // Keys typed before are flushed.
    void TakeKeyboard();
    void ReleaseKeyboard();
    bool IsActive() const { return m_active; }

private:
    unsigned m_cursor = 0;
    KcString m_text;
    bool m_active = false;
};
