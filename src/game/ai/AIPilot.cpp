#include "game/ai/AIPilot.h"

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
