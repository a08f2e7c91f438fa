/*
 * Runs a jump gate: a queue of waiting ships, and the test and trigger for a jump. The queue holds
 * object ids, and FindJumper drops those that no longer resolve while it adds up the room taken by
 * the ships ahead. A jump needs a charged capsule drive, a destination and a ship that passes
 * IsInGate; the first TryToJump then registers it with qcCapsuleSpace and discharges the drive.
 * The second TryToJump selects a destination for one call and puts the stored choice back.
 */
#include "game/universe/LagrangePoint.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/ai/AITarget.h"
#include "game/core/SavedGeography.h"
#include "game/core/Ship.h"
#include "game/systems/Capacitor.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_CLASS(qcLagrangePointWaypoint, qcGeography);

namespace
{
typedef KcGenericVector<double> tPosition;

constexpr float max_group_cost = 4000.0f;
constexpr float queue_spacing = 2.5f;

// The sim's forward axis in world axes.
tPosition WorldForward(const KiSim& sim)
{
    const KcGenericMatrix3x3<float>& m = sim.OrientationMatrix();
    return tPosition(m.m20, m.m21, m.m22);
}

// The room the leader's whole group takes, limited.
float GroupCost(const qiSim& leader)
{
    const KcGroup* group = leader.Group();
    if (!group) {
        return 0;
    }
    float cost = 0;
    // The leader is left out because FindJumper accounts for it separately. Three other members at
    // 1500 each make 4500, which is cut to 4000.
    for (const KiSim* member : group->Sims()) {
        if (member != &leader) {
            cost += qcAITarget::AvoidanceFunction(leader.BoundsRadius(), member->BoundsRadius());
        }
    }
    return std::min(cost, max_group_cost);
}
}  // namespace

qcLagrangePointWaypoint::qcLagrangePointWaypoint()
{
    SetType(T_LagrangePoint);
    SetIndestructible(true);
    SetCollisionMask(collision_mask_none);
    SetRadius(default_radius);
}

qcLagrangePointWaypoint::qcLagrangePointWaypoint(const qcLagrangePointWaypoint& other)
    : qcGeography(other), m_destinations(other.m_destinations), m_interstellar(other.m_interstellar)
{
    // The base copy carries the indexes over; with them the copy would read and record its known
    // state as the original.
    SetGeographyIndex(-1);
    SetGeographyParentIndex(-1);
}

void qcLagrangePointWaypoint::CreateAvatar()
{
    // The template's avatar is cloned, so the prototype keeps its own. Nothing happens when an
    // avatar is already attached or the template has none.
    const KiSim* prototype = KiSim::Prototype(TemplateName());
    if (!Avatar() && prototype && prototype->Avatar()) {
        AttachAvatar(prototype->Avatar()->Clone());
    }
}

KcString qcLagrangePointWaypoint::Destination(unsigned n) const
{
    return n < m_destination_systems.Count() ? m_destination_systems[n] : KcString();
}

qcLagrangePointWaypoint* qcLagrangePointWaypoint::Destination() const
{
    if (m_destination_index < 0 || static_cast<unsigned>(m_destination_index) >= m_destinations.Count()) {
        return nullptr;
    }
    return m_destinations[static_cast<unsigned>(m_destination_index)];
}

bool qcLagrangePointWaypoint::IsKnown() const
{
    const auto* system = dynamic_cast<const qcSolarSystem*>(World());
    // Outside a star system there is no saved state to ask, and the point counts as known.
    return !system || qiSavedGeography::Current().IsKnown(*system, static_cast<unsigned>(int{GeographyIndex()}));
}

void qcLagrangePointWaypoint::RecordKnown(bool known)
{
    if (const auto* system = dynamic_cast<const qcSolarSystem*>(World())) {
        qiSavedGeography::Current().SetKnown(*system, *this, known);
    }
}

// ---- The queue ----

void qcLagrangePointWaypoint::AddJumper(const qiSim* sim)
{
    if (sim) {
        // An id is kept instead of a pointer, so a sim deleted while waiting leaves an id that
        // FindJumper can discard. A sim added twice stands in the queue twice, and RemoveJumper
        // takes out only the first entry.
        m_jumpers.push_back(sim->ID());
    }
}

void qcLagrangePointWaypoint::RemoveJumper(const qiSim* sim)
{
    if (!sim) {
        return;
    }
    const auto found = std::find(m_jumpers.begin(), m_jumpers.end(), sim->ID());
    if (found != m_jumpers.end()) {
        m_jumpers.erase(found);
    }
}

// The cost is a running sum over the ships ahead. If the first ship's group costs 600 and its
// avoidance value with the second is 100, the second gets 600 + 2.5 * 100 = 850. A sim that is not
// queued gives -1, with the cost of the whole queue; if no queued id resolves, cost is left
// untouched.
int qcLagrangePointWaypoint::FindJumper(const qiSim* sim, float& cost)
{
    int position = 0;
    const qiSim* ahead = nullptr;
    for (auto it = m_jumpers.begin(); it != m_jumpers.end(); ++position) {
        const auto* jumper = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(*it));
        if (!jumper) {
            // The erase already yields the next entry, so the iterator must not be advanced as
            // well.
            it = m_jumpers.erase(it);
            continue;
        }
        if (!ahead) {
            cost = 0;
        } else {
            cost += GroupCost(*ahead) +
                    queue_spacing * qcAITarget::AvoidanceFunction(ahead->BoundsRadius(), jumper->BoundsRadius());
        }
        if (jumper == sim) {
            return position;
        }
        ahead = jumper;
        ++it;
    }
    return -1;
}

// ---- Jumping ----

bool qcLagrangePointWaypoint::IsInGate(const qiSim& ship, bool anywhere) const
{
    const tPosition d = ship.Position() - Position();
    const tPosition forward = WorldForward(*this);
    if (!anywhere) {
        const double range = m_max_jump_range;
        if (std::fabs(d.x) > range || std::fabs(d.y) > range || std::fabs(d.z) > range || d.Length() > range) {
            return false;
        }
    }
    // The dot product of two unit axes is the cosine of the angle between them, so a value below
    // the limit means too wide an angle.
    if (forward.Dot(WorldForward(ship)) < std::cos(static_cast<double>(m_max_jump_angle))) {
        return false;
    }
    // The ship must still be short of the gate's plane. With forward (0, 0, 1), an offset of z =
    // -50 passes, while 0 or more fails.
    if (!anywhere && d.Dot(forward) >= 0) {
        return false;
    }
    const tPosition velocity(ship.Velocity().x, ship.Velocity().y, ship.Velocity().z);
    // Only the speed along the gate's axis counts: 100 at 60 degrees to it gives 50. This and the
    // heading test hold even when anywhere is set.
    const double speed = velocity.Dot(forward);
    return speed >= m_min_jump_speed && speed <= m_max_jump_speed;
}

bool qcLagrangePointWaypoint::TryToJump(qiSim& ship, bool anywhere, qcLagrangePointWaypoint* destination)
{
    auto* as_ship = dynamic_cast<qcShip*>(&ship);
    qcCapsuleDrive* drive = as_ship ? as_ship->CapsuleDrive() : nullptr;
    qcCapsuleSpace* capsule_space = qcCapsuleSpace::Instance();
    // The index test applies even when the caller passes a destination.
    if (!drive || drive->State() != qcCapacitor::S_Charged || m_destination_index == -1 || !capsule_space) {
        return false;
    }
    if (!destination) {
        destination = Destination();
    }
    if (!destination || !IsInGate(ship, anywhere)) {
        return false;
    }
    // Reached only after all tests have passed, so a refused attempt leaves the drive charged.
    capsule_space->RegisterJump(ship, *destination);
    drive->Discharge();
    return true;
}

bool qcLagrangePointWaypoint::TryToJump(qiSim& ship, qcLagrangePointWaypoint* wanted, bool anywhere,
                                        qcLagrangePointWaypoint* destination)
{
    // With an explicit destination, wanted is not looked up, and index 0 only serves to get past
    // the -1 test in the other overload.
    int index = 0;
    if (!destination) {
        const auto found = std::find(m_destinations.begin(), m_destinations.end(), wanted);
        if (found == m_destinations.end()) {
            return false;
        }
        index = static_cast<int>(found - m_destinations.begin());
    }
    // The other overload reads m_destination_index, so it is swapped for the call and restored
    // whether or not the ship jumps.
    const int kept = m_destination_index;
    m_destination_index = index;
    const bool jumped = TryToJump(ship, anywhere, destination);
    m_destination_index = kept;
    return jumped;
}
