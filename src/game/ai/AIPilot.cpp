#include "game/ai/AIPilot.h"

KM_DEFINE_CLASS(qcAIPilot, qiPilot);

void qcAIPilot::AddOrder(const qcAIOrder& order)
{
    if (order.IsValid())
        m_order = order;
}
