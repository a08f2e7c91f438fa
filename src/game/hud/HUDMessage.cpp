/*
 * Stores two localised prompt lines with a hold flag and a time, and turns away a prompt without
 * hold while a held one still has text.
 */
#include "game/hud/HUDMessage.h"

#include "engine/resources/LocalisedText.h"

float qcHUDMessage::m_prompt_delay = 10.0f;

KM_DEFINE_CLASS(qcHUDMessage, qiHUDOverlayElement);

void qcHUDMessage::SetPrompt(const KcString& key1, const KcString& key2, bool hold)
{
    const bool showing = !m_prompt_line1.IsEmpty() || !m_prompt_line2.IsEmpty();
    if (m_prompt_held && showing && !hold) {
        return;
    }
    const KcLocalisedText& texts = KcLocalisedText::Instance();
    m_prompt_line1 = texts.Field(key1, 0);
    m_prompt_line2 = texts.Field(key2, 0);
    // Two empty keys drop the hold, so the next prompt gets in whether held or not.
    m_prompt_held = hold && !(key1.IsEmpty() && key2.IsEmpty());
    m_prompt_time = m_prompt_delay;
}
