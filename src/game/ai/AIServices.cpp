#include "game/ai/AIServices.h"

#include "game/ai/AIPilot.h"
#include "game/core/Ship.h"

namespace
{
typedef qcAITarget::cData tData;

// How far away a fleeing ship counts as safe.
constexpr float lds_approach_distance = 25000;
constexpr float flee_sphere_scale = 1e10f;

tData TargetingSim(const KcObject* target)
{
    tData data;
    if (target)
        data.SetTargetSim(target->ID());
    return data;
}

void SetCombined(tData& data)
{
    data.ClearFlag(tData::F_PositionComponent);
    data.ClearFlag(tData::F_OrientationComponent);
    data.SetFlag(tData::F_CombinedTarget);
}
}  // namespace

qcAITarget::cData qcAIServices::DefaultApproach(const KcObject* /*ship*/, const KcObject* target)
{
    tData data = TargetingSim(target);
    data.SetFlag(tData::F_CombinedTarget);
    data.SetFlag(tData::F_CompleteWithinRadius);
    data.SetFlag(tData::F_EqualiseTargetFromGroup);
    return data;
}

qcAITarget::cData qcAIServices::DefaultFormate(const KcObject* ship, const KcObject* leader)
{
    tData data = DefaultApproach(ship, leader);
    SetCombined(data);
    return data;
}

qcAITarget::cData qcAIServices::DefaultFlee(const qiSim* threat)
{
    tData data = TargetingSim(threat);
    data.SetCompletionRadius(lds_approach_distance);
    data.SetRadius(lds_approach_distance * flee_sphere_scale);
    SetCombined(data);
    data.SetFlag(tData::FX_Fleeing);
    return data;
}

qcAITarget::cData qcAIServices::DefaultAttack(const KcObject* target)
{
    tData data = TargetingSim(target);
    SetCombined(data);
    data.SetFlag(tData::F_EqualiseTargetFromGroup);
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
