/*
 * Runs a state machine that sets the ship's velocity directly along its heading. Simulate asks the
 * pilot whether LDS is wanted, Step hands the tick to the current state, and the inhibition check,
 * the avatar's channel and the rumble follow. When a tick turns a warming or running drive off,
 * BreakShipOutOfLDS leaves the ship at the least LDS speed and clears the pilot's request.
 * m_elapsed counts up during warm-up but down during a scramble.
 */
#include "game/systems/LDSDrive.h"

#include <algorithm>
#include <cmath>

#include "engine/app/ForceFeedback.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/String.h"
#include "game/ai/Pilot.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/core/WorldCues.h"

KM_DEFINE_CLASS(qcLDSDrive, qiShipSystem);

namespace
{
constexpr int lds_priority = 1;
constexpr float no_efficiency = 0.000001f;
constexpr unsigned cue_lds_start = 12;
constexpr unsigned cue_lds_drop = 13;
constexpr unsigned feedback_with_strength = 2;
constexpr float feedback_scale = 0.05f;
constexpr float feedback_cap = 0.5f;
const char* const running_channel = "running";
// Indexed by the value of eState, so the order here must follow the enumeration.
const char* const drive_state_names[] = {"Off", "Warming up", "Running", "LDSI inhibited"};

void Cue(unsigned cue, const qcShip* ship)
{
    qcWorldCues::DirectorCue(cue, ship, nullptr);
}

KcGenericVector<float> Heading(const qcShip& ship)
{
    // The matrix's third row is the ship's forward axis in world space.
    const KcGenericMatrix3x3<float>& m = ship.OrientationMatrix();
    return KcGenericVector<float>(m.m20, m.m21, m.m22);
}
}  // namespace

KM_BEGIN_PROPERTIES(qcLDSDrive)
KM_RW_PROPERTY(qcLDSDrive, m_max_speed, "max_speed", KtFloat),
    KM_RW_PROPERTY(qcLDSDrive, m_acceleration, "acceleration", KtFloat),
    KM_RW_PROPERTY(qcLDSDrive, m_warm_up_time, "ramp_up_time", KtFloat), KM_END_PROPERTIES(qcLDSDrive, qiShipSystem);

qcCountedFeedback qcLDSDrive::m_feedback("ini:\\forcefeedback\\lds");

qcLDSDrive::qcLDSDrive()
{
    SetType(T_Propulsion);
    SetPriority(lds_priority);
    m_feedback.Acquire();
}

qcLDSDrive::qcLDSDrive(const qcLDSDrive& other)
    : qiShipSystem(other), m_max_speed(other.m_max_speed), m_acceleration(other.m_acceleration),
      m_warm_up_time(other.m_warm_up_time)
{
    // The destructor releases the shared effect for copies too, so a copy must acquire it for
    // itself or the count would fall short.
    m_feedback.Acquire();
}

qcLDSDrive::~qcLDSDrive()
{
    m_feedback.Release();
}

bool qcLDSDrive::Load(const KcINIFile& ini)
{
    if (!qiShipSystem::Load(ini))
        return false;
    if (Avatar())
        Avatar()->AddChannel(running_channel, 0);
    return true;
}

// ---- Accessors ----

float qcLDSDrive::ScrambleStrength() const
{
    // With 4 seconds left of a 10 second scramble this gives 0.4; the total is zero when no
    // scramble runs, hence the test before dividing.
    return m_scramble_total > 0 ? m_elapsed / m_scramble_total : 0.0f;
}

float qcLDSDrive::WarmUpTimeRemaining() const
{
    if (m_state == S_WarmingUp)
        return std::max(0.0f, m_warm_up_time - m_elapsed);
    return m_state == S_Running ? 0.0f : m_warm_up_time;
}

const char* qcLDSDrive::StateName(eState state)
{
    return state <= S_Unusable ? drive_state_names[state] : "";
}

// Below the least LDS speed the fourth root has no real value, and the cap
// stands in for it.
float qcLDSDrive::FeedbackStrength(bool want, float target_speed)
{
    if (!want)
        return 0;
    const float excess = target_speed - min_speed;
    if (excess < 0)
        return feedback_cap;
    // The fourth root flattens the rise: a target speed of 1625 gives 0.05 * 5 = 0.25, and the cap
    // of 0.5 is reached at 11000.
    return std::min(feedback_scale * std::sqrt(std::sqrt(excess)), feedback_cap);
}

// ---- Per tick ----

void qcLDSDrive::Simulate(float dt)
{
    SetUsage(IsRunningOrWarmingUp() ? 1.0f : 0.0f);
    qiShipSystem::Simulate(dt);
    // A drive on no ship wants to run; on a ship, only with a pilot who asks.
    const qcShip* ship = Ship();
    qiPilot* pilot = ship ? ship->Pilot() : nullptr;
    // Without a pilot the drive stands still in whatever state it has: neither a warm-up nor a
    // scramble advances.
    if (ship && !pilot)
        return;
    const bool want = !pilot || pilot->LDSEngaged();
    const bool inhibited = Step(dt, want, pilot) && CheckInhibition(ship, pilot);
    // The channel shows -1 just for the tick in which inhibition broke the ship out; on the next
    // tick the drive is off or warming up again.
    if (Avatar())
        Avatar()->SetChannelValue(running_channel, inhibited ? -1.0f : IsRunningOrWarmingUp() ? 1.0f : 0.0f);
    UpdateFeedback(ship, want);
}

// False when the pilot let go of a running drive, which skips the
// inhibition check.
bool qcLDSDrive::Step(float dt, bool want, qiPilot* pilot)
{
    switch (m_state) {
    case S_Off:
        if (want && IsWorking()) {
            m_elapsed = 0;
            m_state = S_WarmingUp;
            // The ramp begins at the ship's present speed along its heading, leaving sideways
            // drift out.
            m_start_speed = ForwardSpeed();
            Cue(cue_lds_start, Ship());
        }
        break;
    case S_WarmingUp: WarmUp(dt, want, pilot); break;
    case S_Running: return Run(dt, want, pilot);
    case S_Unusable: RunOutScramble(dt); break;
    }
    return true;
}

void qcLDSDrive::WarmUp(float dt, bool want, qiPilot* pilot)
{
    if (!want || !IsWorking()) {
        m_state = S_Off;
        BreakShipOutOfLDS(pilot);
        return;
    }
    m_elapsed += dt;
    // Power balance shortens the wait: at a weight of 2, a warm-up time of 250 ends once more than
    // 125 has passed.
    if (m_warm_up_time / TRIWeight() < m_elapsed) {
        m_state = S_Running;
        return;
    }
    // A ship already at LDS speed is not pushed during warm-up. Its speed is just recorded, so
    // that Run carries on from there.
    if (m_start_speed >= min_speed) {
        m_speed = m_start_speed;
        return;
    }
    const float share = m_warm_up_time > 0 ? m_elapsed / m_warm_up_time : 0.0f;
    // From a start speed of 200, half the warm-up time gives 200 + 800 * 0.5 = 600.
    m_speed = m_start_speed + (min_speed - m_start_speed) * share;
    PushShip(m_speed);
}

// False when the pilot let go, which skips the inhibition check.
bool qcLDSDrive::Run(float dt, bool want, qiPilot* pilot)
{
    // Lost efficiency does not end the flight; it brings the target down to the least speed.
    // Without a pilot, a target set through SetTargetSpeed stands.
    if (std::fabs(Efficiency()) < no_efficiency)
        m_target_speed = min_speed;
    else if (pilot)
        m_target_speed = std::min(std::max(pilot->Yoke().m_throttle * m_max_speed, min_speed), m_max_speed);
    if (!want) {
        m_state = S_Off;
        BreakShipOutOfLDS(pilot);
        return false;
    }
    // Speeding up is proportional to the present speed: at weight 1, acceleration 0.5 and a tick
    // of 0.1, 2000 becomes 2100. Slowing down takes effect at once.
    if (m_target_speed > m_speed)
        m_speed = std::min(m_target_speed, m_speed * (1 + TRIWeight() * m_acceleration * dt));
    else
        m_speed = m_target_speed;
    // The lower bound matters on the first running tick, since warm-up can hand over a speed still
    // below it.
    m_speed = std::min(std::max(m_speed, min_speed), m_max_speed);
    PushShip(m_speed);
    return true;
}

void qcLDSDrive::RunOutScramble(float dt)
{
    m_elapsed -= dt;
    if (m_elapsed >= 0)
        return;
    m_state = S_Off;
    m_scramble_total = 0;
    qcShip* ship = Ship();
    // The flag is taken off only if the ship did not carry it before the scramble.
    if (ship && !(m_drive_flags & DF_WasNonCullable))
        ship->ClearSimFlag(KiSim::sim_non_cullable);
}

// True when inhibition broke the ship out.
bool qcLDSDrive::CheckInhibition(const qcShip* ship, qiPilot* pilot)
{
    if (!ship || !ship->IsLDSInhibited() || (m_drive_flags & DF_Carried) || !IsRunningOrWarmingUp())
        return false;
    m_state = S_Off;
    BreakShipOutOfLDS(pilot);
    // The pilot needs no test here: Simulate returns early for a ship without one, and a drive
    // without a ship has left this method above.
    pilot->OnLDSDriveInhibition();
    return true;
}

void qcLDSDrive::BreakShipOutOfLDS(qiPilot* pilot)
{
    qcShip* ship = Ship();
    if (!ship)
        return;
    ship->SetAngularVelocity(KcGenericVector<float>(0, 0, 0));
    PushShip(min_speed);
    // If the request stayed up, the off state would start a new warm-up on the next tick.
    if (pilot)
        pilot->ClearLDSFlag();
    Cue(cue_lds_drop, ship);
}

void qcLDSDrive::PushShip(float speed) const
{
    if (qcShip* ship = Ship())
        ship->SetVelocity(Heading(*ship) * speed);
}

float qcLDSDrive::ForwardSpeed() const
{
    const qcShip* ship = Ship();
    return ship ? ship->Velocity().Dot(Heading(*ship)) : 0.0f;
}

void qcLDSDrive::UpdateFeedback(const qcShip* ship, bool want) const
{
    KcForceFeedback* feedback = m_feedback.Effect();
    // Only the ship the player flies may drive the rumble, as the effect is shared by all drives.
    if (!feedback || !ship || qiPlayerSeat::FlownShip() != ship)
        return;
    feedback->Play(feedback_with_strength, FeedbackStrength(want, m_target_speed), KcGenericVector<float>(0, 0, 0));
}

void qcLDSDrive::Scramble(float seconds)
{
    qcShip* ship = Ship();
    if (m_state == S_Running && ship) {
        ship->SetAngularVelocity(KcGenericVector<float>(0, 0, 0));
        PushShip(min_speed);
    }
    // A scramble over a scramble keeps what the ship was before the first,
    // so that the ship may be culled again once both have run out.
    const bool fresh = m_state != S_Unusable;
    m_state = S_Unusable;
    // A new scramble replaces the time left rather than adding to it: 3 seconds given with 8 still
    // to run leaves 3.
    m_elapsed = seconds;
    m_scramble_total = seconds;
    if (!ship)
        return;
    if (fresh && ship->IsSimFlagSet(KiSim::sim_non_cullable))
        m_drive_flags |= DF_WasNonCullable;
    else if (fresh)
        m_drive_flags &= ~DF_WasNonCullable;
    ship->SetSimFlag(KiSim::sim_non_cullable);
    if (qiPilot* pilot = ship->Pilot())
        pilot->OnLDSDriveScrambled();
}

void qcLDSDrive::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    KcString text("Off");
    if (m_state != S_Off)
        text.Format("%s: Speed = %.3g", StateName(m_state), static_cast<double>(m_speed));
    DrawText(font, point, text);
}
