#include "game/ai/AIPilot.h"

#include <algorithm>

#include "engine/resources/LocalisedText.h"
#include "engine/world/Group.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/universe/Factions.h"

namespace
{
const char* NameOr(const KcObject* object, const char* none)
{
    return object ? static_cast<const char*>(object->Name()) : none;
}

KcString SimName(const qiSim& sim, const KcString& localised, bool short_form)
{
    if (short_form)
        return localised.IsEmpty() ? KcString("(null)") : localised;
    const KcGroup* group = sim.Group();
    KcString text;
    text.Format("(%s) %s \"%s\" [ID 0x%X, IFF %s, GRP: 0x%X, WORLD: %s, BR: %.1f]", sim.ClassName(),
                qiSim::TypeName(sim.Type()), static_cast<const char*>(localised), sim.ID(),
                NameOr(sim.Faction(), "None"), group ? group->ID() : 0u, NameOr(sim.World(), "None"),
                static_cast<double>(sim.BoundsRadius()));
    return text;
}

KcString GroupName(const KcGroup& group, bool short_form)
{
    KcString text;
    text.Format("(KcGroup) [ID 0x%X] : ", group.ID());
    if (!short_form)
        for (const KiSim* member : group.Sims())
            text += qcAIPilot::ResolveName(member, true) + "|";
    return text;
}
}  // namespace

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

void qcAIPilot::SetShip(qcShip* ship)
{
    qiPilot::SetShip(ship);
    m_target.SetSim(ship);
}

KcString qcAIPilot::ResolveName(const KcObject* object, bool short_form)
{
    if (!object)
        return "[Undefined]";
    const KcString localised = KcLocalisedText::Instance().Field(object->Name(), 0);
    if (const qiSim* sim = dynamic_cast<const qiSim*>(object))
        return SimName(*sim, localised, short_form);
    if (const KcGroup* group = dynamic_cast<const KcGroup*>(object))
        return GroupName(*group, short_form);
    KcString text;
    text.Format("(%s) \"%s\" [ID 0x%X] ", object->ClassName(), static_cast<const char*>(localised), object->ID());
    return text;
}
