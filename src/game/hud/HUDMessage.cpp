#include "game/hud/HUDMessage.h"

#include "game/hud/HUD.h"
#include "game/player/Log.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"

#include <cmath>

float qcHUDMessage::m_message_delay = 5.0f;
float qcHUDMessage::m_prompt_delay = 10.0f;
float qcHUDMessage::m_new_message_flash_frequency = 0.333f;
float qcHUDMessage::m_caution_flash_frequency = 0.5f;

KM_DEFINE_CLASS(qcHUDMessage, qiHUDOverlayElement);
KM_BEGIN_PROPERTIES(qcHUDMessage)
KM_STATIC_PROPERTY(qcHUDMessage::m_message_delay, "message_delay", KtFloat),
    KM_STATIC_PROPERTY(qcHUDMessage::m_prompt_delay, "prompt_delay", KtFloat),
    KM_STATIC_PROPERTY(qcHUDMessage::m_new_message_flash_frequency, "new_message_flash_frequency", KtFloat),
    KM_STATIC_PROPERTY(qcHUDMessage::m_caution_flash_frequency, "caution_flash_frequency", KtFloat),
    KM_END_PROPERTIES(qcHUDMessage, qiHUDOverlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;

// A damage caution shows once and goes; a standing warning is posted anew
// every frame and so stays while it lasts.
constexpr float caution_hold = 2.0f;

// The second half of every period of game time.
bool InBrightHalf(float period)
{
    if (!(period > 0)) {
        return false;
    }
    const double phase = KnTimeWin32::GameTime() / 1000.0 / period;
    return phase - std::floor(phase) > 0.5;
}

KcColour Scaled(const KcColour& colour, float k)
{
    return KcColour(colour.r * k, colour.g * k, colour.b * k);
}

bool IsStandingWarning(qcLog::eEvent event)
{
    switch (event) {
    case qcLog::E_REMLinkActive:
    case qcLog::E_HullCritical:
    case qcLog::E_TemperatureCritical:
    case qcLog::E_PowerCritical:
    case qcLog::E_BrightnessCritical:
    case qcLog::E_ProximityWarning:
    case qcLog::E_ExceedingPortSpeed: return true;
    default: return false;
    }
}

bool IsDamage(qcLog::eEvent event)
{
    return event >= qcLog::E_WeaponDamage && event <= qcLog::E_CatastrophicDamage;
}

// Font 0 measures in whole cells.
float PromptWidth(unsigned characters)
{
    return static_cast<float>(characters) * K::Font(0).m_cell_width;
}
}  // namespace

qcHUDMessage::qcHUDMessage()
{
    SetVisibilityMask(3);
}

void qcHUDMessage::SetPrompt(const KcString& key1, const KcString& key2, bool hold)
{
    if (m_prompt_held && !hold) {
        return;
    }
    const KcLocalisedText& texts = KcLocalisedText::Instance();
    m_prompt_line1 = texts.Field(key1, 0);
    m_prompt_line2 = texts.Field(key2, 0);
    m_prompt_held = hold && !(key1.IsEmpty() && key2.IsEmpty());
    m_prompt_time = m_prompt_delay;
}

void qcHUDMessage::Render()
{
    const qcHUD* hud = Owner();
    if (!hud) {
        return;
    }
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    const float cx = hud->ScreenWidth() / 2;
    const float cy = hud->ScreenHeight() / 2;
    RenderCaution(dt, cx, cy);
    RenderPrompt(dt, cx, cy);
    RenderMessages(dt);
}

void qcHUDMessage::RenderCaution(float dt, float cx, float cy)
{
    m_caution_time -= dt;
    if (m_caution_time < 0) {
        TakeCaution();
    }
    const int hull = Owner()->ShipStatus().m_hull_percentage;
    if (m_caution_percent && hull == 100) {
        m_caution_percent = false;
        m_caution_time = -1;
    }
    if (m_caution_time < 0) {
        return;
    }
    KcString text = m_caution_text;
    if (m_caution_percent) {
        text.AppendFormat(" %d%%", hull);
    }
    E::Instance().SetColour(amber);
    DrawText(2, InBrightHalf(m_caution_flash_frequency) ? 2 : 0, cx, cy + 125, text, A_Centre, VA_Top);
}

void qcHUDMessage::TakeCaution()
{
    qcLog* log = qcLog::Instance();
    KcString text;
    qcLog::eEvent event = qcLog::E_AutopilotApproachEngaged;
    if (!log || !log->GetCaution(text, event)) {
        return;
    }
    m_caution_text = text;
    m_caution_time = IsStandingWarning(event) ? 0 : caution_hold;
    m_caution_percent = IsDamage(event);
}

void qcHUDMessage::RenderPrompt(float dt, float cx, float cy)
{
    if (m_prompt_line1.IsEmpty() && m_prompt_line2.IsEmpty()) {
        return;
    }
    m_prompt_time -= dt;
    if (m_prompt_time < 0) {
        m_prompt_time = 0;
        if (!m_prompt_held) {
            m_prompt_line1 = KcString();
            m_prompt_line2 = KcString();
            return;
        }
    }
    KcColour colour = amber;
    int level = 1;
    const float quarter = m_prompt_delay / 4;
    if (m_prompt_delay - m_prompt_time < quarter) {
        level = InBrightHalf(m_new_message_flash_frequency) ? 2 : 1;
    } else if (!m_prompt_held && m_prompt_time < quarter) {
        colour = Scaled(amber, m_prompt_time * 4 / m_prompt_delay);
    }
    E::Instance().SetColour(colour);
    const float l0 = Font(0).m_line_height;
    const float l2 = Font(2).m_line_height;
    DrawText(0, level, cx, cy + l2 + 128, m_prompt_line1, A_Centre, VA_Top);
    const float y = cy + l0 + l2 + 131;
    const float width = Owner()->ScreenWidth();
    const float limit = width - std::floor(width / 3);
    const unsigned split = BreakPoint(m_prompt_line2, limit);
    DrawText(0, level, cx, y, m_prompt_line2.Left(split), A_Centre, VA_Top);
    if (split < m_prompt_line2.Length()) {
        DrawText(0, level, cx, y + l0, m_prompt_line2.Mid(split, m_prompt_line2.Length() - split), A_Centre, VA_Top);
    }
}

// Before the last run of blanks whose text before it is narrower than the
// limit. A line with no such run is cut at the widest part that fits, so
// that no word is shown alone above the rest of the line.
unsigned qcHUDMessage::BreakPoint(const KcString& line, float limit)
{
    const unsigned length = line.Length();
    if (PromptWidth(length) < limit) {
        return length;
    }
    for (unsigned end = length; end > 0;) {
        unsigned blank = end;
        while (blank > 0 && line.GetAt(blank - 1) != ' ') {
            --blank;
        }
        if (blank == 0) {
            break;
        }
        unsigned run = blank - 1;
        while (run > 0 && line.GetAt(run - 1) == ' ') {
            --run;
        }
        if (run > 0 && PromptWidth(run) < limit) {
            return run;
        }
        end = run;
    }
    unsigned fits = length > 1 ? length - 1 : length;
    while (fits > 1 && !(PromptWidth(fits) < limit)) {
        --fits;
    }
    return fits;
}

void qcHUDMessage::RenderMessages(float dt)
{
    KcString text;
    bool alert = false;
    qcLog* log = qcLog::Instance();
    if (log && log->GetMessage(text, alert)) {
        m_messages[m_message_next] = sMessage{text, m_message_delay};
        m_message_next = (m_message_next + 1) % message_count;
        if (alert) {
            PlayAudioCue(AC_InvalidInput, 1, 1);
        }
    }
    E& engine = E::Instance();
    const float l0 = Font(0).m_line_height;
    float y = Owner()->ScreenHeight() - 8;
    for (unsigned k = 0; k < message_count; ++k, y -= l0) {
        sMessage& message = m_messages[(m_message_next + message_count - 1 - k) % message_count];
        const float t = message.m_time_left;
        if (!(t > 0)) {
            continue;
        }
        int level = 1;
        KcColour colour = hud_colour;
        if (k == 0 && t > 0.75f * m_message_delay) {
            level = InBrightHalf(m_new_message_flash_frequency) ? 2 : 1;
        } else if (t < m_message_delay / 4) {
            colour = Scaled(hud_colour, t * 4 / m_message_delay);
        }
        float width = 0;
        float height = 0;
        MeasureText(0, message.m_text, width, height);
        engine.SetColour(colour);
        DrawText(0, level, 8, y - (l0 - height), message.m_text, A_Left, VA_Bottom);
        message.m_time_left = t - dt;
    }
}
