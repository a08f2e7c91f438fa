/*
 * Pairs two ports, joins their sims and parts them again. Reserve links the ports both ways;
 * TryToDock checks reach and alignment while Dock skips both, and each then calls OnDock on the
 * two ports, one of which attaches the other's sim as a child. Free undoes this in a fixed order:
 * cue, callbacks and launch, unlinking, and detaching last. Methods reach the other side through
 * m_p_reserved, so it must stay set until the callbacks have run.
 */
#include "game/systems/DockPort.h"

#include <algorithm>
#include <cmath>

#include "engine/render/SceneNode.h"
#include "engine/render/SoundNode.h"
#include "engine/utils/Matrix.h"
#include "game/core/LogEvents.h"
#include "game/core/Sim.h"
#include "game/core/ThrusterSim.h"
#include "game/core/WorldCues.h"

KM_DEFINE_CLASS(qcDockPort, qiShipSystem);
KM_BEGIN_PROPERTIES(qcDockPort)
KM_RW_PROPERTY(qcDockPort, m_type_flags, "type_flags", KtInt), KM_END_PROPERTIES(qcDockPort, qiShipSystem);

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericUnitQuaternion<float> tQuaternion;
typedef KcGenericMatrix3x3<float> tMatrix;

const char* const dock_channel = "dock";
constexpr float channel_docked = 1;
constexpr float channel_idle = 0;
constexpr float pi = 3.14159265f;
constexpr float still = 0.000001f;
// Reach at rest, and how far spin and speed widen it.
constexpr float rest_tolerance = 1;
constexpr float spin_tolerance = 20;
constexpr float speed_tolerance = 20;
constexpr float full_speed = 1000;
// Forward axes opposed, the others parallel either way.
constexpr float least_alignment = 0.9f;
constexpr float least_launch_speed = 200;
constexpr float most_launch_speed = 8000;

// The unit axis of the frame, turned into the world.
tVector Axis(const tQuaternion& orientation, const tVector& axis)
{
    tVector turned = axis;
    turned *= tMatrix(orientation);
    return turned;
}

// The largest signed component, not the largest magnitude.
float Largest(const tVector& v)
{
    return std::max({v.x, v.y, v.z});
}
}  // namespace

qcDockPort::qcDockPort()
{
    SetPriority(0);
    Flags().Set(F_NoSubTarget);
}

qcDockPort::qcDockPort(const qcDockPort& other) : qiShipSystem(other), m_type_flags(other.m_type_flags) {}

qcDockPort::~qcDockPort()
{
    if (!m_p_reserved)
        return;
    // The partner still points here, and unlinking it keeps that pointer from outliving this port.
    // OnFree comes first because it reads the link.
    m_p_reserved->OnFree(false);
    m_p_reserved->Unlink();
}

bool qcDockPort::Load(const KcINIFile& ini)
{
    const bool loaded = qiShipSystem::Load(ini);
    if (Avatar())
        Avatar()->AddChannel(dock_channel, channel_idle);
    return loaded;
}

void qcDockPort::Simulate(float dt)
{
    SetUsage(0);
    qiShipSystem::Simulate(dt);
    // An undocked port returns to idle on its next tick, so the value set by OnFree shows only
    // until then.
    if (!m_docked)
        SetDockChannel(channel_idle);
}

qiSim* qcDockPort::GameSim() const
{
    return dynamic_cast<qiSim*>(Sim());
}

void qcDockPort::SetDockChannel(float value) const
{
    if (Avatar())
        Avatar()->SetChannelValue(dock_channel, value);
}

void qcDockPort::Unlink()
{
    m_p_reserved = nullptr;
    m_docked = false;
}

// ---- Pairing and docking ----

void qcDockPort::Reserve(qcDockPort* other)
{
    if (!other || other == this || m_p_reserved || other->m_p_reserved)
        return;
    // Both links are written together; if either port is already taken, neither changes.
    m_p_reserved = other;
    other->m_p_reserved = this;
    m_docked = false;
}

bool qcDockPort::TryToDock()
{
    if (m_docked)
        return true;
    qcDockPort* partner = m_p_reserved;
    // Reach is widened by this port's sim alone, so the answer can depend on which port of the
    // pair is asked. IsWithinTolerance needs a partner, hence the null test first.
    if (!partner || !IsWithinTolerance() || !IsAlignedWith(*partner))
        return false;
    OnDock();
    partner->OnDock();
    SetDockChannel(channel_docked);
    partner->SetDockChannel(channel_docked);
    return true;
}

bool qcDockPort::IsWithinTolerance() const
{
    KcGenericVector<float> offset;
    KPositionSubtract(WorldPosition(), m_p_reserved->WorldPosition(), offset);
    float tolerance = rest_tolerance;
    if (const KiSim* sim = Sim()) {
        const float spin = sim->AngularVelocity().Length();
        // Spin counts up to pi: a spin of pi / 2 gives 1 + 20 * 0.5 = 11, and pi or more gives 21.
        if (spin >= still)
            tolerance = rest_tolerance + spin_tolerance * std::min(spin, pi) / pi;
        const float speed = sim->Velocity().Length();
        if (speed >= still) {
            // The cube keeps slow approaches strict: speed 500 gives 20 * 0.125 = 2.5, and 1000 or
            // more gives 20. The wider of the spin and speed reaches counts, not their sum.
            const float share = std::min(speed, full_speed) / full_speed;
            tolerance = std::max(tolerance, speed_tolerance * share * share * share);
        }
    }
    return offset.Length() <= tolerance;
}

bool qcDockPort::IsAlignedWith(const qcDockPort& other) const
{
    const tQuaternion mine = WorldOrientation();
    const tQuaternion theirs = other.WorldOrientation();
    float alignment = 0;
    for (const tVector& axis : {tVector(1, 0, 0), tVector(0, 1, 0)})
        alignment += std::fabs(Axis(mine, axis).Dot(Axis(theirs, axis)));
    // Ports face to face score 1 + 1 + 1, an average of 1. Ports pointing the same way score 1 + 1
    // - 1, an average of 0.33, and are refused. A pure roll passes up to about 31 degrees, or near
    // a half turn, since the side axes count by absolute value.
    alignment -= Axis(mine, tVector(0, 0, 1)).Dot(Axis(theirs, tVector(0, 0, 1)));
    return alignment / 3 >= least_alignment;
}

bool qcDockPort::Dock()
{
    if (m_docked)
        return true;
    qcDockPort* partner = m_p_reserved;
    if (!partner)
        return false;
    OnDock();
    partner->OnDock();
    return true;
}

// The sim of higher docking priority hosts; between equals, the side on
// which docking started, whose port docks first.
void qcDockPort::OnDock()
{
    // Set before the priority test, because the partner's own OnDock reads this flag to break a
    // tie.
    m_docked = true;
    qiSim* sim = GameSim();
    qiSim* partner = m_p_reserved ? m_p_reserved->GameSim() : nullptr;
    if (!sim || !partner)
        return;
    const float mine = sim->DockingPriority();
    const float theirs = partner->DockingPriority();
    // Just one of the two calls goes on to attach. With priorities 2 and 5 the call on the 5 side
    // does; with equal ones the first call finds its partner undocked and attaches, and the second
    // finds it docked and returns.
    if (theirs > mine || (theirs == mine && m_p_reserved->IsDocked()))
        return;
    AttachPartner(*sim, *partner);
    sim->OnDock(partner);
    partner->OnDock(sim);
}

void qcDockPort::AttachPartner(qiSim& sim, qiSim& partner) const
{
    // The half turn sets the forward axes against each other, and the inverse takes out the
    // partner port's own mounting angle.
    const tQuaternion half_turn(0, 0, 1, 0);
    const tQuaternion orientation = Orientation() * half_turn * m_p_reserved->Orientation().Inverse();
    tVector offset = m_p_reserved->Position();
    offset *= tMatrix(orientation);
    // Subtracting the turned port offset puts both ports on one point. With unrotated ports at (0,
    // 0, 10) on the host and (0, 0, 5) on the partner, the offset turns to (0, 0, -5) and the
    // partner sits at (0, 0, 15).
    sim.AttachChild(&partner, Position() - offset, orientation);
}

// ---- Freeing ----

void qcDockPort::Free(bool no_push)
{
    if (m_locked) {
        if (m_docked && m_p_reserved && IsPlayer(true))
            qcWorldCues::Log(qsLogEvent::E_DockportNotReady);
        return;
    }
    // Cued while the link and the parent are intact, since the cue reads both to order the sims.
    if (m_docked && m_p_reserved)
        CueUndock();
    OnFree(no_push);
    // Kept in a local because Unlink clears the member. The partner still points here, so its
    // OnFree can find this sim.
    qcDockPort* partner = m_p_reserved;
    Unlink();
    if (!partner)
        return;
    partner->OnFree(no_push);
    partner->Unlink();
    KiSim* sim = Sim();
    KiSim* other = partner->Sim();
    if (!sim || !other)
        return;
    // Detached last, as OnFree tells host from child by the parent. A pair that was only reserved
    // matches neither branch.
    if (other->Parent() == sim)
        sim->DetachChild(other);
    else if (sim->Parent() == other)
        other->DetachChild(sim);
}

// The carried sim first.
void qcDockPort::CueUndock() const
{
    if (!qcWorldCues::IsHeard(qcWorldCues::L_Director))
        return;
    const qiSim* sim = GameSim();
    const qiSim* partner = m_p_reserved->GameSim();
    if (partner && partner->Parent() == Sim())
        qcWorldCues::DirectorCue(qsDirectorCue::C_Undock, partner, sim);
    else
        qcWorldCues::DirectorCue(qsDirectorCue::C_Undock, sim, partner);
}

void qcDockPort::OnFree(bool no_push)
{
    qiSim* sim = GameSim();
    qiSim* partner = m_p_reserved ? m_p_reserved->GameSim() : nullptr;
    if (sim && partner) {
        if (IsPlayer(true))
            qcWorldCues::Log(qsLogEvent::E_Undocking);
        // Only the host's call passes this test, so the child is launched once whichever port was
        // freed.
        if (partner->Parent() == sim && !no_push)
            Launch(*sim, *partner);
        sim->OnFree(partner);
    }
    SetDockChannel(KcThreePartSoundNode::SWITCH_TO_EARLY_OUT);
}

// Fast enough to cover four times its size under its own best acceleration.
void qcDockPort::Launch(const qiSim& sim, qiSim& partner) const
{
    const qiThrusterSim* thruster = dynamic_cast<const qiThrusterSim*>(&partner);
    const float acceleration = thruster ? Largest(thruster->MaxPositiveAcceleration()) : 0;
    const float reach = 4 * partner.BoundsRadius();
    // From v * v = 2 * a * s: acceleration 200 and radius 100 give a reach of 400 and a speed of
    // 400. A sim without thrusters has acceleration 0 and leaves at the least speed, 200.
    const float speed =
        std::clamp(std::sqrt(std::max(0.0f, 2 * acceleration * reach)), least_launch_speed, most_launch_speed);
    partner.SetVelocity(sim.Velocity() + Axis(WorldOrientation(), tVector(0, 0, 1)) * speed);
}

bool qcDockPort::SetLocked(bool locked)
{
    m_locked = locked;
    // Writes the partner's field directly; calling its SetLocked would call back here without end.
    if (m_p_reserved)
        m_p_reserved->m_locked = locked;
    return true;
}

// ---- Developer display ----

void qcDockPort::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    const char* priority = "N/A";
    // "Yes" means this port's sim is the host, carrying the partner's sim as its child.
    if (m_docked)
        priority = m_p_reserved && m_p_reserved->Sim() && m_p_reserved->Sim()->Parent() == Sim() ? "Yes" : "No";
    KcString text;
    text.Format("Reserved: %s Docked: %s Priority: %s Locked: %s", m_p_reserved ? "Yes" : "No ",
                m_docked ? "Yes" : "No ", priority, m_locked ? "Yes" : "No ");
    DrawText(font, point, text);
}
