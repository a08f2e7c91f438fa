/*
 * Resets a pilot's yoke demands and draws the pilot's state as text, read through the virtual Yoke
 * and LDSEngaged so that any concrete pilot can be shown.
 */
#include "game/ai/Pilot.h"

#include "game/ai/AITarget.h"

KM_DEFINE_ABSTRACT_CLASS(qiPilot, KcObject);

void qiPilot::sYoke::Clear()
{
    m_turn.SetZero();
    m_lateral = 0;
    m_vertical = 0;
    m_direct_thrust = 0;
    m_throttle = 0;
    m_direct_mode = 0;
}

void qiPilot::DrawInfo(KcFont* font, KcPoint<float>& cursor, unsigned /*detail*/) const
{
    const sYoke& yoke = Yoke();
    qcAITarget::DisplayTitle(font, cursor, "Pilot Yoke");
    qcAITarget::DisplayVector(font, cursor,
                              KcGenericVector<float>(yoke.m_lateral, yoke.m_vertical, yoke.m_direct_thrust));
    KcString throttle;
    throttle.Format("T: %.1f", static_cast<double>(yoke.m_throttle));
    qcAITarget::DisplayText(font, cursor, throttle);
    qcAITarget::DisplayTitle(font, cursor, KcString());
    qcAITarget::DisplayVector(font, cursor, yoke.m_turn.AsVector(), "YPR");
    qcAITarget::DisplayText(font, cursor, LDSEngaged() ? "LDS" : "CONVENTIONAL");
    // The cursor is the caller's own, so text drawn afterwards starts from here.
    cursor.x = 10;
    cursor.y += 10;
}
