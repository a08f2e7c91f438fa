#include "game/ai/Pilot.h"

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
