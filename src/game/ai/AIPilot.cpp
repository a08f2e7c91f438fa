#include "game/ai/AIPilot.h"

#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcAIPilot, qiPilot);

void qcAIPilot::AddOrder(const qcAIOrder& order)
{
    if (order.IsValid())
        m_order = order;
}

void qcAIPilot::SetShip(qcShip* ship)
{
    qiPilot::SetShip(ship);
    m_target.SetSim(ship);
}
