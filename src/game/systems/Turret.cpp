/*
 * Runs a gun on a mount that turns by itself. Each tick, after the gun's own step, a working
 * turret checks whether its target is due for replacement, works out the angles that lead the
 * target and turns towards them at a limited rate; then its energy store, which each shot drains,
 * is charged. Targets come from a scan of the world's sims or are assigned from outside. The
 * current heading and elevation are shared state: the muzzle orientation is derived from them, and
 * SetAngles mirrors them to the avatar.
 */
#include "game/systems/Turret.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/resources/INIFile.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/core/ContactList.h"
#include "game/core/Missile.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/universe/Factions.h"
#include "game/universe/Geography.h"

KM_DEFINE_CLASS(qcTurret, qiGun);
// The angles are in degrees and the two velocities in degrees per second, since StepTowards
// multiplies them by the tick's time.
KM_BEGIN_PROPERTIES(qcTurret)
KM_RW_PROPERTY(qcTurret, m_capacity, "capacity", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_shot_energy_cost, "shot_energy_cost", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_reacquire_time, "reacquire_time", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_turret_mode, "turret_mode", KtInt),
    KM_RW_PROPERTY(qcTurret, m_min_heading, "min_heading", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_max_heading, "max_heading", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_min_elevation, "min_elevation", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_max_elevation, "max_elevation", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_stow_heading, "stow_heading", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_stow_elevation, "stow_elevation", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_max_heading_velocity, "max_heading_velocity", KtFloat),
    KM_RW_PROPERTY(qcTurret, m_max_elevation_velocity, "max_elevation_velocity", KtFloat),
    KM_END_PROPERTIES(qcTurret, qiGun);

namespace
{
// Direction components below this count as none.
constexpr float distance_angle_clamp = 0.0001f;
const char* const heading_channel = "heading";
const char* const elevation_channel = "elevation";

float Clamped(float x)
{
    return std::fabs(x) < distance_angle_clamp ? 0.0f : x;
}

// From the current value towards the wanted one by at most the step.
float MoveTowards(float current, float wanted, float step)
{
    // With a step of 3, going from 10 towards 20 gives 13, and from 18 it gives exactly 20. The
    // step must not be negative, because std::clamp needs its lower bound to be no greater than
    // its upper one.
    return current + std::clamp(wanted - current, -step, step);
}
}  // namespace

qcTurret::qcTurret()
{
    SetSwitchable(true);
    TurnOn();
    Flags().Set(F_DestroyBelowZero);
}

// A field left out of this list takes its default in the copy, as the reacquire timer and the
// energy do. The defaulted assignment copies those too.
qcTurret::qcTurret(const qcTurret& other)
    : qiGun(other), m_capacity(other.m_capacity), m_shot_energy_cost(other.m_shot_energy_cost),
      m_reacquire_time(other.m_reacquire_time), m_turret_mode(other.m_turret_mode), m_min_heading(other.m_min_heading),
      m_max_heading(other.m_max_heading), m_min_elevation(other.m_min_elevation),
      m_max_elevation(other.m_max_elevation), m_stow_heading(other.m_stow_heading),
      m_stow_elevation(other.m_stow_elevation), m_max_heading_velocity(other.m_max_heading_velocity),
      m_max_elevation_velocity(other.m_max_elevation_velocity), m_assigned_target(other.m_assigned_target)
{
    SetAngles(m_stow_heading, m_stow_elevation);
}

bool qcTurret::Load(const KcINIFile& ini)
{
    if (!qiGun::Load(ini))
        return false;
    if (Avatar()) {
        // SetAngles writes to both channels, so they are added first.
        Avatar()->AddChannel(heading_channel, 0);
        Avatar()->AddChannel(elevation_channel, 0);
        SetAngles(m_stow_heading, m_stow_elevation);
    }
    return true;
}

void qcTurret::Simulate(float dt)
{
    qiGun::Simulate(dt);
    if (IsWorking())
        FollowTarget(dt);
    // Outside the IsWorking test: a turret that cannot turn still charges, at whatever rate its
    // efficiency and power give.
    Charge(dt);
}

// Keeps the target current, then turns the mount: towards the lead angles if the target is alive
// and within the limits, otherwise to the stowed pose. The timer is shared by both ways of
// changing target.
void qcTurret::FollowTarget(float dt)
{
    if (m_turret_mode != TM_Assigned) {
        m_reacquire_timer += dt;
        if (m_reacquire_timer > m_reacquire_time) {
            ReacquireTarget();
            m_reacquire_timer = 0;
        }
    } else if (m_assigned_target != Target()) {
        // The turret has switched to a substitute. Once the reacquire time has passed it goes back
        // to the assigned target, even if the substitute is still in reach.
        m_reacquire_timer += dt;
        if (m_reacquire_timer > m_reacquire_time) {
            SetTarget(m_assigned_target);
            m_reacquire_timer = 0;
        }
    }
    const qiSim* target = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(Target()));
    if (target && !target->IsKilled()) {
        float heading = 0;
        float elevation = 0;
        AimAt(target, heading, elevation);
        if (IsWithinLimits(heading, elevation)) {
            StepTowards(heading, elevation, dt);
            return;
        }
    }
    // The assigned target is gone or out of the limits, so a substitute is picked straight away.
    // The mount stays still for this tick, and the timer restarts so that the substitute gets a
    // full reacquire time if it can be aimed at.
    if (m_turret_mode == TM_Assigned && m_assigned_target != 0) {
        ReacquireTarget();
        m_reacquire_timer = 0;
        return;
    }
    StepTowards(m_stow_heading, m_stow_elevation, dt);
}

void qcTurret::Charge(float dt)
{
    if (m_energy >= m_capacity) {
        SetUsage(0);
        return;
    }
    // The gain is weight times efficiency times power per second: 10, 1 and 0.5 over a tick of 0.1
    // add 0.5. The minimum keeps the store from passing its capacity.
    m_energy = std::min(m_energy + dt * TRIWeight() * Efficiency() * Power(), m_capacity);
    SetUsage(1);
}

qiWeapon::eFireResult qcTurret::IsReadyToFire() const
{
    const eFireResult gun = qiGun::IsReadyToFire();
    if (gun != FR_Fired)
        return gun;
    // A refusal by the gun itself takes precedence, so FR_NoEnergy is reported only when nothing
    // else prevents the shot.
    return LacksEnergy(Power(), m_energy, m_shot_energy_cost) ? FR_NoEnergy : FR_Fired;
}

void qcTurret::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = true;
    value = EnergyPercentage(m_energy, m_capacity);
}

qiWeapon::tQuaternion qcTurret::InternalOrientation() const
{
    return EulerRotation(tVector(m_heading, -m_elevation, 0) * KMathDegreesToRadians);
}

void qcTurret::Fire(const tVector& direction, const unsigned& target)
{
    m_energy -= m_shot_energy_cost;
    qiGun::Fire(direction, target);
}

// The assigned target is whatever Target() holds at this call, so the target must be set before
// the mode. With none, the primary channel lets qiWeapon::ContactTarget supply the ship's contact,
// which it refuses to do on the autonomous channel.
void qcTurret::SetMode(unsigned turret_mode)
{
    qiWeapon::SetMode(M_Automatic);
    if (turret_mode == TM_Assigned) {
        m_assigned_target = Target();
        SetFireChannel(m_assigned_target != 0 ? FC_Autonomous : FC_Primary);
    } else {
        SetFireChannel(FC_Autonomous);
        m_assigned_target = 0;
        // Past any reacquire time, even the largest: the next tick reacquires.
        m_reacquire_timer = std::numeric_limits<float>::infinity();
    }
    m_turret_mode = static_cast<int>(turret_mode);
}

// Heading 0 lies along +z and grows towards +x; elevation grows towards +y. So (1, 0, 0) gives
// heading 90 and elevation 0, while (0, 1, 0), which has no heading of its own, gives 0 and 90.
void qcTurret::DirectionToAngles(tVector d, float& heading, float& elevation)
{
    d = tVector(Clamped(d.x), Clamped(d.y), Clamped(d.z));
    const bool level = std::fabs(d.x) < KMathEpsilon && std::fabs(d.z) < KMathEpsilon;
    heading = level ? 0.0f : std::atan2(d.x, d.z) * KMathRadiansToDegrees;
    const bool flat = std::fabs(d.y) < KMathEpsilon && std::fabs(d.z) < KMathEpsilon;
    elevation = flat ? 0.0f : std::atan2(d.y, std::sqrt(d.z * d.z + d.x * d.x)) * KMathRadiansToDegrees;
    // Brings the heading into range: -90 becomes 270 and then -90 again, while 180 becomes -180.
    if (heading < 0)
        heading += 360.0f;
    if (heading >= 180.0f)
        heading -= 360.0f;
}

void qcTurret::WorldDirectionToAngles(const KcSubsim& subsim, const tVector& world, float& heading, float& elevation)
{
    // The transpose of a rotation matrix is its inverse, so this turns world directions into the
    // subsim's frame.
    KcGenericMatrix3x3<float> to_local(subsim.WorldOrientation());
    to_local.Transpose();
    tVector local = world;
    local *= to_local;
    DirectionToAngles(local, heading, elevation);
}

// FindLocalTarget measures from the muzzle, whose orientation includes the present angles. With
// both at zero the result is relative to the mount, as the limits and StepTowards need; otherwise
// it would be only the remaining error. The fields are set directly, not through SetAngles, so the
// avatar does not move.
void qcTurret::AimAt(const KcObject* target, float& heading, float& elevation)
{
    const float current_heading = m_heading;
    const float current_elevation = m_elevation;
    m_heading = 0;
    m_elevation = 0;
    tVector position;
    tVector velocity;
    FindLocalTarget(target, position, velocity);
    m_heading = current_heading;
    m_elevation = current_elevation;
    float speed = MuzzleSpeed();
    DirectionToAngles(FindAimPoint(position, velocity, speed), heading, elevation);
}

// Both ends are included. An angle that is not a number fails the comparisons, so it never reaches
// StepTowards from FollowTarget.
bool qcTurret::IsWithinLimits(float heading, float elevation) const
{
    return m_min_heading <= heading && heading <= m_max_heading && m_min_elevation <= elevation &&
           elevation <= m_max_elevation;
}

// Each axis moves straight from its current value to the wanted one without wrapping at 180: from
// 170 to -170 the mount goes back through 0. The path therefore stays within the limits when both
// of its ends do.
void qcTurret::StepTowards(float heading, float elevation, float dt)
{
    SetAngles(MoveTowards(m_heading, heading, m_max_heading_velocity * dt),
              MoveTowards(m_elevation, elevation, m_max_elevation_velocity * dt));
}

void qcTurret::SetAngles(float heading, float elevation)
{
    m_heading = heading;
    m_elevation = elevation;
    if (!Avatar())
        return;
    // The avatar takes the heading as a fraction of a full turn: 90 gives 0.25, -90 gives 0.75 and
    // 0 gives 1.
    float turn = heading * 0.0027777778f;
    if (heading <= 0)
        turn += 1.0f;
    Avatar()->SetChannelValue(heading_channel, std::clamp(turn, 0.0f, 1.0f));
    // Elevation 0 sits at the middle of the channel and upward angles lower it: 45 gives 0.25 and
    // -90 gives 1.
    Avatar()->SetChannelValue(elevation_channel, std::clamp(0.5f - elevation * 0.0055555557f, 0.0f, 1.0f));
}

const qiSim* qcTurret::Judged(const KiSim& candidate) const
{
    const qiSim* sim = dynamic_cast<const qiSim*>(&candidate);
    if (!sim || dynamic_cast<const qcGeography*>(sim))
        return nullptr;
    if (m_turret_mode != TM_PointDefence)
        return sim->Type() > qiSim::T_Dolly ? sim : nullptr;
    const qcMissile* missile = dynamic_cast<const qcMissile*>(sim);
    if (sim->Type() != qiSim::T_Missile || !missile)
        return nullptr;
    // A missile is judged by the sim that fired it, so IsHostile tests the firer while
    // ReacquireTarget still aims at the missile. Without a living firer it is no candidate.
    const qiSim* firer = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(missile->Aggressor()));
    return firer && !firer->IsKilled() ? firer : nullptr;
}

// Picks the nearest hostile candidate within the limits. If there is none, it takes the last
// hostile one in the world's list, whatever its distance, and with no hostile at all it clears the
// target. Without a world the old target stays.
void qcTurret::ReacquireTarget()
{
    KcWorld* world = Sim() ? Sim()->World() : nullptr;
    if (!world)
        return;
    const tPosition own = WorldPosition();
    double best_distance = std::numeric_limits<float>::max();
    unsigned best = 0;
    unsigned fallback = 0;
    for (KcCompactArrayIterator<KiSim*> it = world->Sims(); !it.IsDone(); it.Next()) {
        const KiSim& candidate = *it.Current();
        const tPosition offset = candidate.Position() - own;
        const double distance = offset.LengthSquared();
        // The cheap distance test comes first and spares the casts and the faction lookup for sims
        // that could not win.
        if (distance > best_distance)
            continue;
        const qiSim* judged = Judged(candidate);
        if (!judged || !IsHostile(*judged))
            continue;
        fallback = candidate.ID();
        float heading = 0;
        float elevation = 0;
        WorldDirectionToAngles(*this, tVector(float(offset.x), float(offset.y), float(offset.z)), heading, elevation);
        if (IsWithinLimits(heading, elevation)) {
            best = candidate.ID();
            // Only a candidate within the limits shortens the search distance; a near one out of
            // reach must not hide a farther one that can be hit.
            best_distance = distance;
        }
    }
    SetTarget(best != 0 ? best : fallback);
}

bool qcTurret::IsHostile(const qiSim& sim) const
{
    const qiSim* own = dynamic_cast<const qiSim*>(Sim());
    const qcFaction* faction = own ? own->Faction() : nullptr;
    const qcFaction* theirs = sim.Faction();
    if (faction && theirs && qcFactions::FeelingType(faction->Feeling(theirs->FactionID())) == qcFactions::FT_Hate)
        return true;
    // The player's explicit marking counts only for turrets on the ship the player flies, and it
    // works even when either side has no faction.
    const qiPlayerContacts* contacts = qiPlayerSeat::Contacts();
    return IsOnPlayerPilotShip() && contacts && contacts->IsExplicitHostile(sim.ID());
}

void qcTurret::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    const KcObject* target = KcRegistry::Instance().FindInstance(Target());
    KcString text("Target: None");
    // A target ID that is set but no longer found in the registry belongs to an object that has
    // gone.
    if (target)
        text.Format("Target: %s (%s)", static_cast<const char*>(target->Name()), target->ClassName());
    else if (Target() != 0)
        text = "Target: Died";
    DrawText(font, point, text);
}
