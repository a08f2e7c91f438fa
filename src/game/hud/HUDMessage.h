#pragma once

#include "game/hud/HUDElementBases.h"

// The flight screen's text: the prompt that scripts and the client push in
// through the HUD interface.
class qcHUDMessage : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDMessage);

public:
    static float m_prompt_delay;

    qcHUDMessage() { SetVisibilityMask(3); }

    // Draws nothing yet: only the script interface reaches it so far.
    void Render() override {}

    // A held prompt stays until another held or an empty one replaces it;
    // two empty keys clear a held prompt.
    void SetPrompt(const KcString& key1, const KcString& key2, bool hold);

    const KcString& PromptLine1() const { return m_prompt_line1; }
    const KcString& PromptLine2() const { return m_prompt_line2; }
    bool IsPromptHeld() const { return m_prompt_held; }
    float PromptTime() const { return m_prompt_time; }

private:
    float m_prompt_time = 0;
    KcString m_prompt_line1;
    KcString m_prompt_line2;
    bool m_prompt_held = false;
};
