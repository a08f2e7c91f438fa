/*
 * Keeps the geometry between one sim and its target, sizes the radii at which ships approach
 * things, builds ready-made target descriptions and passes them to AI pilots as orders. SetSim and
 * SetTarget may come in either order, as the vector is taken once both are known. The approach
 * description gets its radius from the marker functions, or an indicator when a group is involved.
 * GiveOrder calls an order function for one ship or for each AI-flown member of a group, and every
 * order added holds its own copy of the description.
 */
#include "game/ai/AIServices.h"

#include <algorithm>
#include <cmath>

#include "engine/world/Group.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/Avoidance.h"
#include "game/core/Ship.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"
#include "game/universe/Sun.h"

namespace
{
typedef qcAITarget::cData tData;

constexpr float lds_approach_distance = 25000;
constexpr float maximum_standard_completion_radius = 0.5f;
constexpr float waypoint_approach_distance = 20;
constexpr float flee_sphere_scale = 1e10f;
// Immobile sims further than this on any axis cannot crowd a radius.
constexpr double crowding_reach = 10000;

void SetCombined(tData& data)
{
    data.ClearFlag(tData::F_PositionComponent);
    data.ClearFlag(tData::F_OrientationComponent);
    data.SetFlag(tData::F_CombinedTarget);
}

// A sim or, as a group, any of its members.
void AimAt(tData& data, const KcObject* target)
{
    // A group's own ID is stored and F_Sim is set by hand. A null target leaves the description
    // untouched.
    if (KObjectCast<KcGroup>(target)) {
        data.SetTargetGroup(target->ID());
        data.SetFlag(tData::F_Sim);
    } else if (target) {
        data.SetTargetSim(target->ID());
    }
}

// Flags are 0, so these orders never count as reactive. A null pilot or description adds nothing.
void Add(qcAIPilot* pilot, const tData* data, const char* name, qcAIOrder::eAgent agent)
{
    if (pilot && data)
        pilot->AddOrder(qcAIOrder(name, *data, agent, 0));
}
}  // namespace

qcAIServices* qcAIServices::Instance()
{
    static qcAIServices instance;
    return &instance;
}

// ---- Per-tick geometry ----

void qcAIServices::Reset()
{
    // Only the pointers are dropped; the vector and matrix keep their last values and mean nothing
    // until a sim and a target are set again.
    m_p_sim = nullptr;
    m_p_target = nullptr;
    m_flags &= ~1u;
}

void qcAIServices::SetSim(const qiSim* sim)
{
    m_p_sim = sim;
    m_flags &= ~1u;
    if (sim) {
        // The transpose of a rotation matrix is its inverse. This is a snapshot, so SetSim must be
        // called again once the sim has turned.
        m_sim_transpose = sim->OrientationMatrix();
        m_sim_transpose.Transpose();
    }
    UpdateTargetVector();
}

void qcAIServices::SetTarget(const qiSim* target)
{
    m_p_target = target;
    m_flags &= ~1u;
    UpdateTargetVector();
}

void qcAIServices::UpdateTargetVector()
{
    // With one of the two missing, the old vector stays in place.
    if (m_p_sim && m_p_target)
        KPositionSubtract(m_p_target->Position(), m_p_sim->Position(), m_target_vector);
}

// ---- Marker radii ----

float qcAIServices::InnerMarkerRadius(const qiSim* sim, const qiSim* target)
{
    if (!target)
        return waypoint_approach_distance;
    if (KObjectCast<qcNebula>(target))
        return 0.9f * target->Radius();
    if (target->Type() == qiSim::T_PowerUp)
        return 0;
    float radius = KObjectCast<qcAsteroidBelt>(target) ? 0.0f : target->BoundsRadius();
    if (KObjectCast<qcPlanet>(target) || KObjectCast<qcSun>(target))
        radius *= 1 + qcAvoidance::planet_heat_radius_multiplier;
    if (radius == 0)
        return waypoint_approach_distance;
    const float own = sim ? sim->BoundsRadius() : 0.0f;
    // A clearance of 200 would give 350 and is raised to 400; one of 400 gives 700.
    return std::max(1.75f * qcAITarget::AvoidanceFunction(radius, own), 400.0f);
}

float qcAIServices::OuterMarkerRadius(const qiSim* sim, const qiSim* target)
{
    if (KObjectCast<qcNebula>(target))
        return target->Radius();
    return 1.5f * InnerMarkerRadius(sim, target);
}

float qcAIServices::FarOuterMarkerRadius(const qiSim* sim, const qiSim* target)
{
    const float bounds = target ? target->BoundsRadius() : 0.0f;
    // With an outer marker of 600 and bounds of 100, 5600 loses to 25100. The first term wins only
    // when the outer marker exceeds the bounds by more than 20000.
    return std::max(OuterMarkerRadius(sim, target) + 0.2f * lds_approach_distance, bounds + lds_approach_distance);
}

bool qcAIServices::IsImmobile(const qiSim& sim)
{
    const qcShip* ship = KObjectCast<qcShip>(&sim);
    return !ship || !ship->Pilot();
}

// The radius is both input and output; it keeps its value without a world or when nothing crowds
// the point.
void qcAIServices::CorrectForRadius(const qiSim& sim, const qiSim& target, float& radius)
{
    KcWorld* world = sim.World();
    if (!world)
        return;
    KcGenericVector<float> outward;
    KPositionSubtract(sim.Position(), target.Position(), outward);
    const float length = outward.Length();
    KcGenericVector<double> point = target.Position();
    // When both sims share a position there is no direction to follow, and the target's centre
    // itself is tested.
    if (length > 0)
        point += KcGenericVector<double>(outward.x, outward.y, outward.z) * static_cast<double>(radius / length);
    float room = 0;
    for (KcCompactArrayIterator<KiSim*> it = world->Sims(); !it.IsDone(); it.Next()) {
        const qiSim* other = KObjectCast<qiSim>(it.Current());
        if (!other || !IsImmobile(*other))
            continue;
        const KcGenericVector<double> offset = other->Position() - point;
        if (std::fabs(offset.x) > crowding_reach || std::fabs(offset.y) > crowding_reach ||
            std::fabs(offset.z) > crowding_reach || offset.Length() > crowding_reach)
            continue;
        // Room for both bodies plus a margin of 10. An immobile target is not skipped, so a radius
        // within its own room is raised too.
        const float needed = qcAITarget::AvoidanceFunction(other->BoundsRadius(), sim.BoundsRadius()) + 10;
        if (needed > offset.Length())
            room = std::max(room, needed);
    }
    if (room != 0)
        radius = room;
}

// ---- Default descriptions ----

qcAITarget::cData qcAIServices::DefaultApproach(const KcObject* ship, const KcObject* target)
{
    tData data;
    if (KObjectCast<KcGroup>(target)) {
        AimAt(data, target);
        // A group has no single size to measure, so the indicator stands in; a group of ships gets
        // it below for the same reason.
        data.SetRadius(m_inner_radius_indicator);
    } else {
        const qiSim* sim = KObjectCast<qiSim>(target);
        const float radius =
            KObjectCast<KcGroup>(ship) ? m_inner_radius_indicator : InnerMarkerRadius(KObjectCast<qiSim>(ship), sim);
        data.SetRadius(radius);
        // Five per cent of the radius, capped at 0.5: a waypoint's 20 would give 1 and is cut to
        // 0.5, while a power-up's 0 stays 0.
        data.SetCompletionRadius(std::min(0.05f * radius, maximum_standard_completion_radius));
        AimAt(data, sim);
    }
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
    tData data;
    AimAt(data, threat);
    data.SetCompletionRadius(lds_approach_distance);
    data.SetRadius(lds_approach_distance * flee_sphere_scale);
    SetCombined(data);
    data.SetFlag(tData::FX_Fleeing);
    return data;
}

qcAITarget::cData qcAIServices::DefaultAttack(const KcObject* target)
{
    tData data;
    AimAt(data, target);
    SetCombined(data);
    data.SetFlag(tData::F_EqualiseTargetFromGroup);
    return data;
}

// ---- Orders ----

void qcAIServices::GiveOrder(KcObject* object, tOrderFunction order, qcAITarget::cData* data) const
{
    if (!order)
        return;
    if (qcAIPilot* pilot = qcAIPilot::Of(object)) {
        order(pilot, data);
        return;
    }
    const KcGroup* group = KObjectCast<KcGroup>(object);
    if (!group)
        return;
    // Written into the caller's description, which still names the group after the call.
    // RemoveOrder and Purge need no description, hence the null check.
    if (data)
        data->SetShipGroup(group->ID());
    for (const KiSim* member : group->Sims())
        if (qcAIPilot* pilot = qcAIPilot::Of(member))
            order(pilot, data);
}

bool qcAIServices::IsOrderComplete(KcObject* object) const
{
    // An empty group counts as complete, and so does a member without an AI pilot; one busy AI
    // pilot makes the whole group busy.
    if (const KcGroup* group = KObjectCast<KcGroup>(object))
        return std::all_of(group->Sims().begin(), group->Sims().end(),
                           [this](KiSim* member) { return IsOrderComplete(member); });
    const qcAIPilot* pilot = qcAIPilot::Of(object);
    return !pilot || pilot->IsOrderComplete();
}

// The unused parameter keeps the signature of tOrderFunction, so that GiveOrder can take this
// function.
void qcAIServices::RemoveOrder(qcAIPilot* pilot, qcAITarget::cData* /*data*/)
{
    if (pilot)
        pilot->RemoveCurrentOrder();
}

void qcAIServices::Purge(qcAIPilot* pilot, qcAITarget::cData* /*data*/)
{
    if (pilot)
        pilot->ClearOrders();
}

void qcAIServices::Approach(qcAIPilot* pilot, qcAITarget::cData* data)
{
    Add(pilot, data, "ScriptedApproach", qcAIOrder::A_Approach);
}

void qcAIServices::Formate(qcAIPilot* pilot, qcAITarget::cData* data)
{
    Add(pilot, data, "ScriptedFormate", qcAIOrder::A_Formate);
}

void qcAIServices::Escort(qcAIPilot* pilot, qcAITarget::cData* data)
{
    Add(pilot, data, "ScriptedEscort", qcAIOrder::A_Escort);
}

void qcAIServices::Attack(qcAIPilot* pilot, qcAITarget::cData* data)
{
    qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (!ship)
        return;
    unsigned missiles = 0;
    unsigned weapons = 0;
    ship->CountWeapons(missiles, weapons);
    // Missiles or weapons alone are enough. An unarmed ship gets no new order and keeps the ones
    // it has.
    if (missiles + weapons > 0)
        Add(pilot, data, "ScriptedAttack", qcAIOrder::A_Attack);
}

void qcAIServices::Flee(qcAIPilot* pilot, qcAITarget::cData* data)
{
    Add(pilot, data, "ScriptedFlee", qcAIOrder::A_Flee);
}

void qcAIServices::Dock(qcAIPilot* pilot, qcAITarget::cData* data)
{
    Add(pilot, data, "ScriptedDock", qcAIOrder::A_Dock);
}
