#include "game/ai/AIPilot.h"

#include <algorithm>

#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcAIPilot, qiPilot);

// Reactions have a slot of their own, so that a command resumes after them;
// an attack and an escort displace each other.
qcAIPilot::eSlot qcAIPilot::SlotOf(const qcAIOrder& order)
{
    if (order.IsReactive())
        return S_Reactive;
    return order.Agent() == qcAIOrder::A_Attack ? S_Attack : S_Main;
}

void qcAIPilot::AddOrder(const qcAIOrder& order)
{
    if (!order.IsValid())
        return;
    const bool fleeing = m_orders[S_Reactive].Agent() == qcAIOrder::A_Flee;
    if (order.IsReactive() && order.Agent() == qcAIOrder::A_Attack && fleeing)
        return;
    if (!order.IsReactive() && order.Agent() == qcAIOrder::A_Escort)
        m_orders[S_Attack] = qcAIOrder();
    if (!order.IsReactive() && order.Agent() == qcAIOrder::A_Attack && m_orders[S_Main].Agent() == qcAIOrder::A_Escort)
        m_orders[S_Main] = qcAIOrder();
    const eSlot slot = SlotOf(order);
    m_orders[slot] = order;
    m_current = slot;
    m_command_initiated = true;
}

void qcAIPilot::Think(float /*seconds*/)
{
    const qcShip* ship = Ship();
    if (!ship || CurrentOrder() || m_command_cancelled)
        return;
    if (ship->NetRole() == KiSim::net_role_proxy || ship->NetRole() == KiSim::net_role_client_copy)
        m_yoke = ship->Yoke();
}

void qcAIPilot::RemoveCurrentOrder()
{
    m_command_cancelled = true;
    if (m_current < 0)
        return;
    m_orders[m_current] = qcAIOrder();
    m_current = -1;
}

const qcAIOrder* qcAIPilot::CurrentOrder() const
{
    return m_current < 0 ? nullptr : Order(static_cast<eSlot>(m_current));
}

const qcAIOrder* qcAIPilot::Order(eSlot slot) const
{
    return slot < S_Count && m_orders[slot].IsValid() ? &m_orders[slot] : nullptr;
}

void qcAIPilot::SetSkillLevel(float skill)
{
    SetSkill(skill > 0 ? std::min(skill, 1.0f) : 0.0f);
}
