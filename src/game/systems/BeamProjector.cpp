/*
 * Runs a beam weapon from an energy store and moves its one beam sim into and out of the ship's
 * world. Simulate shifts m_firing into m_was_firing and clears it, so a burst lasts only while
 * Fire or Charge sets it again. AttemptToActivateWeapon compares the two flags: it starts a burst,
 * places the beam, heats the ship and drains the store, or takes the beam away. The beam is held
 * by ID and looked up at each use, because it can be deleted elsewhere.
 */
#include "game/systems/BeamProjector.h"

#include <algorithm>
#include <cmath>

#include "engine/app/ForceFeedback.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Approx.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/core/Beam.h"
#include "game/core/Ship.h"
#include "game/core/SimErrors.h"

KM_DEFINE_CLASS(qcBeamProjector, qiWeapon);
KM_BEGIN_PROPERTIES(qcBeamProjector)
KM_RW_PROPERTY(qcBeamProjector, m_beam_template, "beam_template", KtString),
    KM_RW_PROPERTY(qcBeamProjector, m_capacity, "capacity", KtFloat),
    KM_RW_PROPERTY(qcBeamProjector, m_beam_power_drain, "beam_power_drain", KtFloat),
    KM_RW_PROPERTY(qcBeamProjector, m_min_fire_energy, "min_fire_energy", KtFloat),
    KM_RW_PROPERTY(qcBeamProjector, m_ai_charge_per_second, "ai_charge_per_second", KtFloat),
    KM_STATIC_PROPERTY(qcBeamProjector::m_heat_scale, "heat_scale", KtFloat),
    KM_END_PROPERTIES(qcBeamProjector, qiWeapon);

float qcBeamProjector::m_heat_scale = 1.0f;
// Shared by all projectors. Both constructors acquire it and the destructor releases it, so a
// further constructor must acquire it too.
qcCountedFeedback qcBeamProjector::m_feedback("ini:/forcefeedback/beam");

namespace
{
// How long a network fire message keeps a burst going.
constexpr float network_hold_seconds = 0.25f;
// The range of a projector that lost its beam.
constexpr float beamless_range = 1500.0f;
// Below this an automatic projector has no charge of its own: the player's.
constexpr float least_ai_charge = 1e-6f;
constexpr unsigned feedback_channel = 2;
}  // namespace

qcBeamProjector::qcBeamProjector()
{
    m_feedback.Acquire();
}

// The energy, firing flags and hold timer are left at their defaults.
qcBeamProjector::qcBeamProjector(const qcBeamProjector& other)
    : qiWeapon(other), m_beam_template(other.m_beam_template), m_capacity(other.m_capacity),
      m_beam_power_drain(other.m_beam_power_drain), m_min_fire_energy(other.m_min_fire_energy),
      m_ai_charge_per_second(other.m_ai_charge_per_second), m_beam_length(other.m_beam_length)
{
    m_feedback.Acquire();
    // An idle beam is in no world, so ending a network session deletes the
    // beams of cached ships; their copies then make their own.
    if (const qcBeam* beam = other.Beam()) {
        if (KcObject* copy = beam->Clone())
            m_beam = copy->ID();
    } else if (!m_beam_template.IsEmpty()) {
        MakeBeam();
    }
}

qcBeamProjector::~qcBeamProjector()
{
    ReleaseBeam();
    m_feedback.Release();
}

qcBeam* qcBeamProjector::Beam() const
{
    // An ID that is no longer registered, or that belongs to something other than a beam, gives
    // null, so callers must test the result.
    return m_beam ? dynamic_cast<qcBeam*>(KcRegistry::Instance().FindInstance(m_beam)) : nullptr;
}

// A beam in a world may be on the world's own list of sims to delete in the
// pass that deletes this projector's ship, so the world deletes it.
void qcBeamProjector::ReleaseBeam()
{
    if (qcBeam* beam = Beam()) {
        if (beam->World())
            beam->Destroy();
        else
            delete beam;
    }
    m_beam = 0;
}

bool qcBeamProjector::Load(const KcINIFile& ini)
{
    if (!qiWeapon::Load(ini))
        return false;
    // MakeBeam overwrites m_beam without looking at it, so the beam of an earlier load has to be
    // let go first.
    ReleaseBeam();
    return MakeBeam();
}

bool qcBeamProjector::MakeBeam()
{
    // The flag is shared by all sims. It is forced on so that the beam gets its avatar even while
    // avatars are off for the load around it, and is then put back.
    const bool load_avatars = KiSim::AvatarLoading();
    KiSim::SetAvatarLoading(true);
    KiSim* created = KiSim::Create(m_beam_template);
    KiSim::SetAvatarLoading(load_avatars);
    qcBeam* beam = dynamic_cast<qcBeam*>(created);
    if (!beam) {
        // The template may have made a sim of another kind, which belongs to nobody yet and must
        // be deleted here.
        delete created;
        KTrace(1, "Beam projector \"%s\": beam template \"%s\" makes no beam\n", static_cast<const char*>(Name()),
               static_cast<const char*>(m_beam_template));
        KDebugSignalError(error_beam_template_not_beam);
        return false;
    }
    m_beam = beam->ID();
    m_beam_length = beam->Length();
    return true;
}

void qcBeamProjector::Simulate(float dt)
{
    if (m_network_hold_timer > 0) {
        m_network_hold_timer -= dt;
        // This calls the base version on purpose: the override would set the timer back to 0.25 s
        // on each tick and the burst would not end with the messages.
        if (IsReadyToFire() == FR_Fired)
            qiWeapon::SetExplicitNetworkFiring();
    }
    // The shift must come before Charge and the base class's tick, since both can depend on the
    // flags. After a burst the store begins to refill one tick late, when m_was_firing is false.
    m_was_firing = m_firing;
    m_firing = false;
    if (!m_was_firing)
        Charge(dt);
    qiWeapon::Simulate(dt);
    if (Avatar())
        Avatar()->SetChannelValue(fire_channel, m_was_firing ? 1.0f : 0.0f);
    PlayFeedback();
}

void qcBeamProjector::Charge(float dt)
{
    if (m_energy < m_capacity) {
        // With weight and efficiency 1 and power 200, a tick of 0.05 s adds 10, up to the
        // capacity.
        m_energy = std::min(m_energy + dt * TRIWeight() * Efficiency() * Power(), m_capacity);
        SetUsage(1);
    } else {
        SetUsage(0);
    }
    if (Mode() != M_Automatic)
        return;
    // An automatic projector waits for a full store and a target before it opens a burst. Until
    // then it gains its own charge on top of the ship's power.
    if (m_energy >= m_capacity && Target() != 0) {
        m_firing = true;
    } else {
        m_energy = std::min(m_energy + dt * m_ai_charge_per_second, m_capacity);
        m_firing = false;
    }
}

void qcBeamProjector::PlayFeedback() const
{
    // Also played at strength 0 while idle, which silences the effect after a burst.
    if (KcForceFeedback* feedback = m_feedback.Effect(); feedback && IsPlayer(true))
        feedback->Play(feedback_channel, m_was_firing ? 1.0f : 0.0f, tVector(0, 0, 0));
}

qiWeapon::eFireResult qcBeamProjector::IsReadyToFire() const
{
    const eFireResult base = qiWeapon::IsReadyToFire();
    if (base != FR_Fired)
        return base;
    if (Power() == 0)
        return FR_Fired;
    // Two limits keep a burst from flickering. With a least energy of 20, an idle projector needs
    // more than 20 to start, but a running burst goes on until the store is empty.
    if (m_was_firing ? m_energy > 0 : m_energy > m_min_fire_energy)
        return FR_Fired;
    return FR_NoEnergy;
}

bool qcBeamProjector::ComputeFiringSolution(const KcObject* target, tVector& /*direction*/) const
{
    tVector position;
    tVector velocity;
    FindLocalTarget(target, position, velocity);
    // The position is in the projector's frame with z along the beam, so a negative z lies behind
    // the muzzle.
    if (position.z < 0 || position.Length() > m_beam_length)
        return false;
    const qiSim* sim = dynamic_cast<const qiSim*>(target);
    const float bounds = sim ? sim->BoundsRadius() : 0.0f;
    // The beam must pass within the target's bounds on both axes. At bounds 30 and beam length
    // 1000, a target at (20, -25, 800) is hit and one at (40, 0, 800) is not. A target that is no
    // sim has bounds 0 and must lie exactly on the axis. The direction is left as it was.
    return std::fabs(position.x) <= bounds && std::fabs(position.y) <= bounds;
}

void qcBeamProjector::Fire(const tVector& /*direction*/, const unsigned& target)
{
    m_firing = true;
    SetTarget(target);
    qcBeam* beam = Beam();
    if (!beam)
        return;
    // The root of the sim that carries the projector is named as aggressor, or 0 when there is no
    // sim.
    beam->SetAggressor(Sim() ? Sim()->Root()->ID() : 0);
    beam->SetTarget(target);
    // Scaled from the loaded rate and not the current one, so that repeated calls during a burst
    // do not multiply the weight in again.
    beam->SetDamageRate(TRIWeight() * beam->LoadedDamageRate());
}

qiWeapon::eFireResult qcBeamProjector::AttemptToActivateWeapon(float dt)
{
    eFireResult result = qiWeapon::AttemptToActivateWeapon(dt);
    // A refusal by the base class ends a running burst at once.
    if (result != FR_Fired) {
        m_firing = false;
        StopBeam();
        return result;
    }
    qcBeam* beam = Beam();
    if (!beam) {
        // Nothing fires without the beam.
        m_firing = false;
        return FR_Locked;
    }
    // Firing now but not in the last tick marks the start of a burst. StartBurst clears m_firing
    // when it refuses, which is why the flag is tested again below.
    if (m_firing && !m_was_firing && !StartBurst(*beam))
        result = FR_NoEnergy;
    if (m_firing) {
        PlaceBeam(*beam);
        HeatShip(*beam, dt);
        // Draining comes last, so the tick that empties the store still places the beam and heats
        // the ship before StopBeam takes the beam away.
        if (!Drain(dt))
            result = FR_NoEnergy;
    }
    if (!m_firing)
        StopBeam();
    return result;
}

bool qcBeamProjector::StartBurst(qcBeam& beam)
{
    // The same strict limit as for an idle projector in IsReadyToFire, tested again because Charge
    // can set m_firing without asking it.
    if (m_energy <= m_min_fire_energy) {
        m_firing = false;
        return false;
    }
    // The same beam sim serves burst after burst, so its extension has to start afresh.
    beam.ResetExtension();
    beam.SetAggressor(Sim() ? Sim()->Root()->ID() : 0);
    beam.SetTarget(Target());
    if (Sim() && Sim()->World())
        Sim()->World()->AddSim(&beam);
    return true;
}

void qcBeamProjector::PlaceBeam(qcBeam& beam) const
{
    tPosition position;
    tQuaternion orientation;
    FindWorldMuzzle(position, orientation);
    // Repeated on each firing tick, so the beam follows the muzzle as the ship moves and turns.
    beam.SetPosition(position);
    beam.SetOrientation(orientation);
}

void qcBeamProjector::HeatShip(const qcBeam& beam, float dt) const
{
    qcShip* ship = Ship();
    // A projector with a charge of its own does not heat its ship.
    if (!ship || std::fabs(m_ai_charge_per_second) >= least_ai_charge)
        return;
    // Heat grows with the root of the damage rate: 400 at scale 1 gives about 20 per second, and
    // four times the damage only doubles it. A negative rate counts as 0.
    ship->AddHeat(KApproxSqrt(std::max(beam.DamageRate(), 0.0f)) * m_heat_scale * dt);
}

bool qcBeamProjector::Drain(float dt)
{
    // At a drain of 50 per second, a tick of 0.05 s takes 2.5. A store of 2 would fall below zero,
    // so it is set to 0 and the burst ends. Landing exactly on 0 still counts as a full tick.
    m_energy -= dt * m_beam_power_drain;
    if (m_energy >= 0)
        return true;
    m_energy = 0;
    m_firing = false;
    return false;
}

void qcBeamProjector::StopBeam()
{
    qcBeam* beam = Beam();
    // Also reached on idle ticks, when the beam is in no world and there is nothing to remove.
    if (beam && beam->World())
        beam->World()->RemoveSim(beam);
}

float qcBeamProjector::Range() const
{
    const qcBeam* beam = Beam();
    return beam ? beam->Length() : beamless_range;
}

void qcBeamProjector::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = true;
    value = EnergyPercentage(m_energy, m_capacity);
}

void qcBeamProjector::SetExplicitNetworkFiring()
{
    qiWeapon::SetExplicitNetworkFiring();
    // Each message restarts the full hold, so messages less than 0.25 s apart keep the burst going
    // without a gap, as long as the projector stays ready.
    m_network_hold_timer = network_hold_seconds;
}
