/*
 * Launches sims from a counted store of rounds. Load builds one sim from the template to prove
 * that it can be launched, then deletes it; each shot creates its own. In Fire, TakeRound spends
 * the round and restarts the charge, the sim is given its target and network role, and Launch
 * places it at the muzzle and adds it to the ship's world. The missile magazine arms its rounds
 * differently, the counter-measure magazine changes how a target is held between ticks, and both
 * decide by chance when an automatic magazine fires.
 */
#include "game/systems/Magazine.h"

#include <algorithm>
#include <cmath>

#include "engine/app/ForceFeedback.h"
#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/LogEvents.h"
#include "game/core/Missile.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Projectile.h"
#include "game/core/RemoteMissile.h"
#include "game/core/Ship.h"
#include "game/core/SimErrors.h"
#include "game/core/WorldCues.h"
#include "game/systems/MissileLauncher.h"

KM_DEFINE_CLASS(qcMagazine, qiWeapon);

namespace
{
constexpr int magazine_priority = 1;
// How close to the muzzle a target's path must pass, squared, at launch speed.
constexpr float solution_tolerance = 5.0f;
// Below this x speed the target closes on no x, and the solution has no time.
constexpr float least_closing_speed = 0.000001f;
// Each launch kicks anew, even while the last kick runs.
constexpr unsigned feedback_restart = 1;

bool IsLaunchable(const KiSim& sim)
{
    return dynamic_cast<const qiProjectile*>(&sim) || dynamic_cast<const qcMissile*>(&sim) ||
           dynamic_cast<const qcRemoteMissile*>(&sim) || dynamic_cast<const qcShip*>(&sim);
}
}  // namespace

KM_BEGIN_PROPERTIES(qcMagazine)
KM_RW_PROPERTY(qcMagazine, m_max_ammo_count, "max_ammo_count", KtInt),
    KM_RW_PROPERTY(qcMagazine, m_ammo_count, "ammo_count", KtInt),
    KM_RW_PROPERTY(qcMagazine, m_refire_delay, "refire_delay", KtFloat),
    KM_RW_PROPERTY(qcMagazine, m_launch_speed, "launch_speed", KtFloat),
    KM_RW_PROPERTY(qcMagazine, m_projectile_template, "projectile_template", KtString),
    KM_RW_PROPERTY(qcMagazine, m_salvo_fire, "salvo_fire", KtBool), KM_END_PROPERTIES(qcMagazine, qiWeapon);

qcCountedFeedback qcMagazine::m_feedback("ini:\\forcefeedback\\missile");

qcMagazine::qcMagazine()
{
    SetFireChannel(FC_Secondary);
    SetPriority(magazine_priority);
    m_feedback.Acquire();
}

// The copy starts with a full store, however much the original has fired, and takes over neither
// its charge nor its launcher.
qcMagazine::qcMagazine(const qcMagazine& other)
    : qiWeapon(other), m_max_ammo_count(other.m_max_ammo_count), m_ammo_count(other.m_max_ammo_count),
      m_refire_delay(other.m_refire_delay), m_launch_speed(other.m_launch_speed), m_salvo_fire(other.m_salvo_fire),
      m_projectile_template(other.m_projectile_template)
{
    m_feedback.Acquire();
}

qcMagazine::~qcMagazine()
{
    m_feedback.Release();
    // The launcher is told to let go, so that it is not left with a pointer to a destroyed
    // magazine.
    if (m_p_launcher)
        m_p_launcher->RemoveMagazine(this);
}

bool qcMagazine::Load(const KcINIFile& ini)
{
    if (!qiWeapon::Load(ini))
        return false;
    KiSim* sim = KiSim::Create(m_projectile_template);
    const bool launchable = sim && IsLaunchable(*sim);
    // A failed Create needs no branch of its own: the cast of a null pointer gives null, deleting
    // it does nothing, and launchable is already false.
    SetLDSi(dynamic_cast<const qcLDSIMissile*>(sim) != nullptr);
    delete sim;
    if (!launchable) {
        KTrace(1, "Magazine \"%s\": projectile template \"%s\" makes nothing a magazine launches\n",
               static_cast<const char*>(Name()), static_cast<const char*>(m_projectile_template));
        KDebugSignalError(error_magazine_projectile_not_launchable);
    }
    return launchable;
}

void qcMagazine::Simulate(float dt)
{
    qiWeapon::Simulate(dt);
    m_charge_time += Efficiency() * dt;
    SetUsage(1);
}

// An unfilled or miscounted magazine has nothing to launch.
qiWeapon::eFireResult qcMagazine::IsReadyToFire() const
{
    const eFireResult base = qiWeapon::IsReadyToFire();
    if (base != FR_Fired)
        return base;
    // Efficiency counts both here and in the charging. At a steady 0.5 and a delay of 2, the
    // charge must pass 4 while growing by 0.5 a second, so the wait is 8 seconds. At zero
    // efficiency the gate stays shut for any delay of zero or more.
    if (Efficiency() * m_charge_time <= m_refire_delay)
        return FR_NotReady;
    // An empty store is reported only once the base checks and the delay have passed; until then
    // the answer is theirs.
    return m_ammo_count <= 0 ? FR_Empty : FR_Fired;
}

void qcMagazine::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = false;
    value = static_cast<unsigned>(std::max(m_ammo_count, 0));
}

// Whether the target's path, met where it crosses the muzzle's x = 0
// plane, lies at the launch speed ahead. A target closing on no x never
// crosses it.
bool qcMagazine::ComputeFiringSolution(const KcObject* target, tVector& direction) const
{
    // Rounds leave straight ahead, so forward is the answer even when there is no solution, and
    // Fire ignores the direction it is given.
    direction.Set(0, 0, 1);
    KcGenericVector<float> p;
    KcGenericVector<float> v;
    FindLocalTarget(target, p, v);
    if (std::fabs(v.x) < least_closing_speed)
        return false;
    const float t = p.x / v.x;
    if (t < 0)
        return false;
    const KcGenericVector<float> q = p + v * t;
    const float ahead = q.z - m_launch_speed;
    return ahead * ahead + q.y * q.y + q.x * q.x <= solution_tolerance;
}

KiSim* qcMagazine::TakeRound()
{
    // The round and the charge are spent before the ship and its world are checked, so they are
    // gone even when nothing can be launched. The caller owns the sim returned until Launch adds
    // it to the world.
    --m_ammo_count;
    m_charge_time = 0;
    const qcShip* ship = Ship();
    if (!ship || !ship->World())
        return nullptr;
    return KiSim::Create(m_projectile_template);
}

void qcMagazine::Launch(KiSim& sim) const
{
    // Neither ship nor world is tested, because TakeRound gives no sim without them; call this
    // only with a sim that came from there.
    qcShip* ship = Ship();
    KcGenericVector<double> position;
    KcGenericUnitQuaternion<float> orientation;
    FindWorldMuzzle(position, orientation);
    KcGenericVector<float> forward(0, 0, 1);
    forward *= KcGenericMatrix3x3<float>(orientation);
    // The round keeps the ship's own motion: a ship flying forward at 200 with a launch speed of
    // 50 sends it off at 250.
    sim.SetVelocity(ship->Velocity() + forward * m_launch_speed);
    sim.SetOrientation(orientation);
    sim.SetPosition(position);
    // Added last, so that the sim enters the world with its velocity, orientation and position
    // already set.
    ship->World()->AddSim(&sim);
}

unsigned qcMagazine::RootID() const
{
    // The aggressor named on a round is the ship's root, which need not be the ship itself. A ship
    // must be present.
    return Ship()->Root()->ID();
}

void qcMagazine::Fire(const tVector& /*direction*/, const unsigned& target)
{
    KiSim* sim = TakeRound();
    if (!sim)
        return;
    qiProjectile* projectile = dynamic_cast<qiProjectile*>(sim);
    if (projectile) {
        projectile->SetAggressor(RootID());
        projectile->SetTarget(target);
    }
    ShareNetRole(*Ship(), *sim);
    Launch(*sim);
    FireFeedbackEffect();
    // Called after Launch, when the projectile has its place, its speed and its world.
    if (projectile)
        projectile->OnLaunch();
}

void qcMagazine::FireFeedbackEffect() const
{
    KcForceFeedback* feedback = m_feedback.Effect();
    // Only launches from the ship the player flies are felt.
    if (!feedback || !Ship() || qiPlayerSeat::FlownShip() != Ship())
        return;
    feedback->Play(feedback_restart, 1.0f, KcGenericVector<float>(0, 0, 0));
}

void qcMagazine::SetLauncher(qcMissileLauncher* launcher)
{
    // The launcher's mounting is copied here, not followed, so a later change to the launcher
    // needs another call. A null launcher puts the mounting back to no offset and no rotation.
    m_p_launcher = launcher;
    if (!launcher) {
        SetPosition(KcGenericVector<float>(0, 0, 0));
        SetOrientation(KcGenericUnitQuaternion<float>(1, 0, 0, 0));
        SetFirePositionTranslation(KcGenericVector<float>(0, 0, 0));
        SetFirePositionRotation(KcGenericVector<float>(0, 0, 0));
        SetUseFirePositionTransformation(false);
        return;
    }
    SetPosition(launcher->Position());
    SetOrientation(launcher->Orientation());
    SetFirePositionTranslation(launcher->FirePositionTranslation());
    SetFirePositionRotation(launcher->FirePositionRotation());
    SetUseFirePositionTransformation(launcher->UseFirePositionTransformation());
}

void qcMagazine::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiWeapon::DebugDisplay(font, point);
    DrawBar(font, point, "A", Ammo(), 1, 1, 0);
}

// ---- Missile magazine ----

KM_DEFINE_CLASS(qcMissileMagazine, qcMagazine);

float qcMissileMagazine::m_missile_boat_launch_likelihood = 0.01f;
float qcMissileMagazine::m_missile_launch_likelihood_per_ammo_fraction = 0.005f;

KM_BEGIN_PROPERTIES(qcMissileMagazine)
KM_STATIC_PROPERTY(qcMissileMagazine::m_missile_boat_launch_likelihood, "missile_boat_launch_likelihood", KtFloat),
    KM_STATIC_PROPERTY(qcMissileMagazine::m_missile_launch_likelihood_per_ammo_fraction,
                       "missile_launch_likelihood_per_ammo_fraction", KtFloat),
    KM_END_PROPERTIES(qcMissileMagazine, qcMagazine);

// Missiles of both kinds take the aggressor and the target. A ship is launched as a drone instead:
// it gets an AI pilot and an escort order, and the target goes unused. The pilot is attached
// first, so that the order finds one in place. False means that the sim is none of these and
// remains the caller's to delete.
bool qcMissileMagazine::Arm(KiSim& sim, unsigned target)
{
    if (qcMissile* missile = dynamic_cast<qcMissile*>(&sim)) {
        missile->SetAggressor(RootID());
        missile->SetTarget(target);
        return true;
    }
    if (qcRemoteMissile* missile = dynamic_cast<qcRemoteMissile*>(&sim)) {
        missile->SetAggressor(RootID());
        missile->SetTarget(target);
        return true;
    }
    qcShip* drone = dynamic_cast<qcShip*>(&sim);
    if (!drone)
        return false;
    drone->AttachPilot(new qcAIPilot());
    GiveEscortOrder(drone);
    return true;
}

void qcMissileMagazine::Fire(const tVector& /*direction*/, const unsigned& target)
{
    KiSim* sim = TakeRound();
    if (!sim)
        return;
    // The sim is in no world yet, so it is deleted here or it would leak; its round stays spent.
    if (!Arm(*sim, target)) {
        delete sim;
        return;
    }
    ShareNetRole(*Ship(), *sim);
    // The launched sim takes the ship's faction before it enters the world.
    if (qiSim* launched = dynamic_cast<qiSim*>(sim))
        launched->SetFaction(Ship()->Faction());
    Launch(*sim);
    FireFeedbackEffect();
}

void qcMissileMagazine::GiveEscortOrder(qcShip* drone) const
{
    // The order starts from the default formation on this ship, and the flags and limits below
    // adjust it.
    qcAITarget::cData data = qcAIServices::DefaultFormate(drone, Ship());
    data.ClearFlag(qcAITarget::cData::F_EqualiseTargetFromGroup);
    data.SetFlag(qcAITarget::cData::FX_GenericTarget);
    data.SetFlag(qcAITarget::cData::FX_PollingTimer);
    data.SetFlag(qcAITarget::cData::FX_TargetLeaderOfGroup);
    data.SetCompletionRadius(2.0f);
    data.SetCompletionVelocity(5000.0f);
    data.SetPollTime(1.0f);
    qcAIServices::Instance()->GiveOrder(drone, qcAIServices::Escort, &data);
}

// An LDS-inhibitor magazine waits for a target in LDS flight; any other
// automatic magazine launches now and then.
bool qcMissileMagazine::ComputeFiringSolution(const KcObject* target, tVector& direction) const
{
    direction.Set(0, 0, 1);
    // Outside automatic mode nothing is left to chance, and no target is looked at.
    if (Mode() != M_Automatic)
        return true;
    if (IsLDSI()) {
        const qcShip* ship = dynamic_cast<const qcShip*>(target);
        if (!ship || !ship->IsLDSEngaged())
            return false;
    }
    // The chance is rolled on every call, so how often the magazine launches depends on how often
    // it is asked: at 0.01, about one call in a hundred succeeds.
    return KRand() / 32767.0f <= m_missile_boat_launch_likelihood;
}

// ---- Counter-measure magazine ----

KM_DEFINE_CLASS(qcCounterMeasureMagazine, qcMagazine);

// An AI's magazine takes no target from the contact list: it fires at the
// missile its ship was warned of, once.
void qcCounterMeasureMagazine::Simulate(float dt)
{
    SetUsage(1);
    if (Mode() == M_Player) {
        qcMagazine::Simulate(dt);
        return;
    }
    // The channel is changed just for the base step and then put back, so that code reading it
    // between ticks finds the configured one.
    const eFireChannel channel = FireChannel();
    SetFireChannel(FC_Autonomous);
    qcMagazine::Simulate(dt);
    SetFireChannel(channel);
    // The target is dropped whether or not the step fired at it, so it has to be set again before
    // another shot.
    SetTarget(0);
}

// An automatic magazine fires the more readily the fuller it is: a full
// one half the time.
bool qcCounterMeasureMagazine::ComputeFiringSolution(const KcObject* /*target*/, tVector& direction) const
{
    direction.Set(0, 0, 1);
    if (Mode() != M_Automatic)
        return true;
    // With 5 rounds of 10 left, this is 5 / 20 = 0.25, a launch on about a quarter of the calls.
    // If both counts are zero the result is NaN, and the comparison below is false.
    const float fullness = static_cast<float>(AmmoCount()) / (2.0f * static_cast<float>(MaxAmmoCount()));
    return fullness >= KRand() / 32767.0f;
}

void qcCounterMeasureMagazine::Fire(const tVector& direction, const unsigned& target)
{
    // The log entry is made before the launch, so it stands even if no sim comes of it.
    if (IsPlayer(true))
        qcWorldCues::Log(qsLogEvent::E_CounterMeasureLaunch);
    qcMagazine::Fire(direction, target);
}
