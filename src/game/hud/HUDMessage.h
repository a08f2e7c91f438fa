#pragma once

#include "game/hud/HUDElementBases.h"

#include "engine/utils/String.h"

// The flight screen's text: the last eight lines of the event log's message
// line in the lower left, the flashing caution below the centre, and the
// two-line prompt that scripts and the client set beneath it. Messages and
// cautions are taken from the log every frame; the prompt is pushed in.
class qcHUDMessage : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDMessage);
    KM_DECLARE_PROPERTIES()

public:
    static constexpr unsigned message_count = 8;

    // ---- Tunables, in seconds ----
    static float m_message_delay;
    static float m_prompt_delay;
    static float m_new_message_flash_frequency;
    static float m_caution_flash_frequency;

    struct sMessage
    {
        KcString m_text;
        float m_time_left = 0;
    };

    qcHUDMessage();

    void Render() override;

    // A held prompt stays until another held or an empty one replaces it;
    // two empty keys clear a held prompt.
    void SetPrompt(const KcString& key1, const KcString& key2, bool hold);

    // Where a second prompt line too wide for the screen is broken: the
    // length of its first part, the whole length when it fits.
    static unsigned BreakPoint(const KcString& line, float limit);

    const KcString& PromptLine1() const { return m_prompt_line1; }
    const KcString& PromptLine2() const { return m_prompt_line2; }
    bool IsPromptHeld() const { return m_prompt_held; }
    float PromptTime() const { return m_prompt_time; }
    float CautionTime() const { return m_caution_time; }
    const KcString& CautionText() const { return m_caution_text; }
    const sMessage& Message(unsigned slot) const { return m_messages[slot % message_count]; }
    unsigned NextMessage() const { return m_message_next; }

private:
    void RenderCaution(float dt, float cx, float cy);
    void TakeCaution();
    void RenderPrompt(float dt, float cx, float cy);
    void DrawPromptLine2(float cx, float y) const;
    void RenderMessages(float dt);

    float m_caution_time = 0;
    bool m_caution_percent = false;
    KcString m_caution_text;
    float m_prompt_time = 0;
    KcString m_prompt_line1;
    KcString m_prompt_line2;
    bool m_prompt_held = false;
    sMessage m_messages[message_count];
    unsigned m_message_next = 0;
};
