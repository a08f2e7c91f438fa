#include "game/ai/AIServices.h"

#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"

qcAITarget::cData qcAIServices::DefaultFormate(const KcObject* /*ship*/, const KcObject* leader)
{
    qcAITarget::cData data;
    if (leader)
        data.SetTargetSim(leader->ID());
    data.ClearFlag(qcAITarget::cData::F_PositionComponent);
    data.ClearFlag(qcAITarget::cData::F_OrientationComponent);
    data.SetFlag(qcAITarget::cData::F_CombinedTarget);
    data.SetFlag(qcAITarget::cData::F_CompleteWithinRadius);
    data.SetFlag(qcAITarget::cData::F_EqualiseTargetFromGroup);
    return data;
}

void qcAIServices::GiveOrder(KcObject* object, tOrderFunction order, qcAITarget::cData* data)
{
    const qcShip* ship = dynamic_cast<const qcShip*>(object);
    if (!ship || !order)
        return;
    if (qcAIPilot* pilot = dynamic_cast<qcAIPilot*>(ship->AIPilot()))
        order(pilot, data);
}

void qcAIServices::Escort(qcAIPilot* pilot, qcAITarget::cData* data)
{
    if (pilot && data)
        pilot->AddOrder(qcAIOrder("ScriptedEscort", *data, qcAIOrder::A_Escort, 0));
}
