/*
 * Runs an attack as a state machine over the pilot's steering. Think first settles whether there
 * is still a target, then either chooses a manoeuvre or advances the phase of the current one.
 * Choosing compares the manoeuvrability and threat of both sides, picks a mode and installs a
 * description for it, so the standing must be worked out before the mode and the mode before the
 * description. The steering flies what is installed; the agent reads its progress and adjusts the
 * description. An expired kill timer or a changed target leads back to choosing.
 */
#include "game/ai/AIAttackAgent.h"

#include <algorithm>
#include <cmath>

#include "engine/utils/Random.h"
#include "engine/world/Group.h"
#include "game/ai/AIPilot.h"
#include "game/core/ContactList.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/systems/Weapon.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;

constexpr float least_half_range = 3000.0f;
constexpr float greatest_half_range = 20000.0f;
constexpr float longest_pass = 10000.0f;
constexpr float widest_platform_radius = 3000.0f;
constexpr float missile_boat_check_period = 10.0f;
// A holding gun platform closes in again when pushed this far out.
constexpr float platform_drift_distance = 500.0f;

float Random01()
{
    return static_cast<float>(KRand()) / 32767.0f;
}

bool IsCapitalShip(const qiSim& sim)
{
    return sim.Type() >= qiSim::T_Destroyer && sim.Type() <= qiSim::T_Carrier;
}

unsigned GroupSize(const KiSim& sim)
{
    return sim.Group() ? sim.Group()->TotalSimCount() : 1u;
}

void FaceTarget(tData& data)
{
    data.SetFlag(static_cast<tData::eFlags>(tData::F_PositionComponent | tData::F_OrientationComponent));
    data.ClearFlag(static_cast<tData::eFlags>(tData::F_VelocityComponent | tData::F_CombinedTarget));
    data.SetFlag(tData::FX_OrientForTarget);
}
}  // namespace

const KcString qcAIAttackAgent::m_name("Attack");

qcAIAttackAgent::qcAIAttackAgent(const qcAIOrder& order, qcAIPilot* pilot) : qcAIAttackAgent(order.Data(), pilot) {}

qcAIAttackAgent::qcAIAttackAgent(const tData& data, qcAIPilot* pilot)
    : m_order(data), m_persistent((data.OrderFlags() & OF_Persistent) != 0)
{
    SetPilot(pilot);
    if (!pilot)
        return;
    Install(data);
    const qcShip* ship = pilot->Ship();
    // This has to follow Install, which replaces the whole description; HandleLostTarget looks for
    // the flag in the steering, not in m_order.
    if (m_persistent && (!ship || !ship->Sensor() || !ship->ContactList()))
        Steering().Data().SetOrderFlags(Steering().Data().OrderFlags() | OF_CannotRetarget);
}

qcAIAttackAgent::~qcAIAttackAgent()
{
    // Think can finish without passing through S_CleanUp, on an abort or a lost target, so the
    // weapons are given back here as well.
    Cleanup();
}

void qcAIAttackAgent::Cleanup()
{
    if (qcShip* ship = Pilot() ? Pilot()->Ship() : nullptr)
        ship->ConfigureWeaponsForAI(nullptr);
}

void qcAIAttackAgent::Install(const tData& data)
{
    Steering().SetData(data);
    IgnoreSpeedLimit();
}

bool qcAIAttackAgent::IsComplete() const
{
    return Steering().IsComplete(false);
}

// ---- Sizing up ----

float qcAIAttackAgent::MinHalfWeaponsRange(qcShip& ship)
{
    // Weapon ranges of 5000, 8000 and 30000 have halves of 2500, 4000 and 15000: the first is
    // skipped as too short and the result is 4000.
    float smallest = greatest_half_range;
    for (const KcSubsim* subsim : ship.SubsimArray())
        if (const qiWeapon* weapon = KObjectCast<qiWeapon>(subsim)) {
            const float half = weapon->Range() / 2;
            if (half >= least_half_range && half < smallest)
                smallest = half;
        }
    return smallest;
}

bool qcAIAttackAgent::IsMissileBoatWorthy(qcShip& ship)
{
    unsigned missiles = 0;
    unsigned weapons = 0;
    ship.CountWeapons(missiles, weapons);
    // The division is between integers: 13 missiles give 2, so at most one other weapon is
    // allowed, and fewer than 6 missiles give 0, which no count can be below.
    return missiles > 0 && weapons < missiles / m_missile_to_gun_divisor;
}

void qcAIAttackAgent::CalculateStanding(const qiSim& target)
{
    const qcShip& ship = *Pilot()->Ship();
    m_own_group_size = GroupSize(ship);
    m_target_group_size = GroupSize(target);
    m_own_rating = ship.ManeuverabilityRating();
    m_own_threat = ship.Threat();
    const qiThrusterSim* flying = KObjectCast<qiThrusterSim>(&target);
    m_target_rating = flying ? flying->ManeuverabilityRating() : 0.0f;
    if (const qcShip* other = KObjectCast<qcShip>(&target))
        m_target_threat = other->Threat();
}

qcAIAttackAgent::eAttackMode qcAIAttackAgent::ChooseMode(bool vary) const
{
    const unsigned flags = Steering().Data().OrderFlags();
    static const struct
    {
        unsigned m_flag;
        eAttackMode m_mode;
    } forced[] = {{OF_ForceGunPlatform, AM_GunPlatform},
                  {OF_ForceStrafe, AM_Strafe},
                  {OF_ForceTailBite, AM_TailBite},
                  {OF_ForceFacingAttack, AM_FacingAttack},
                  {OF_ForceMissileBoat, AM_MissileBoat}};
    // Forced modes win over everything below, the wish for variety included; with several flags
    // set, the first row that matches decides.
    for (const auto& row : forced)
        if (flags & row.m_flag)
            return row.m_mode;
    qcShip& ship = *Pilot()->Ship();
    if (IsCapitalShip(ship))
        return AM_GunPlatform;
    // A gun platform may be flown again; every other mode is varied.
    const auto allowed = [&](eAttackMode mode) { return !vary || mode != m_mode; };
    const float y = m_own_rating;
    const float x = m_target_rating;
    const float m = m_own_threat;
    const float t = m_target_threat;
    if (allowed(AM_MissileBoat) && IsMissileBoatWorthy(ship))
        return AM_MissileBoat;
    // With ratings 7 against 1 and threats 2 against 3, 6 is below 7 and 4 above 3, which means a
    // tail bite; when that is the mode to be varied, 7 exceeds 1.25 and it becomes a strafe.
    if (allowed(AM_TailBite) && 6 * x < y && 2 * m > t)
        return AM_TailBite;
    if (allowed(AM_Strafe) && (y > 1.25f * x || 2 * m < t))
        return AM_Strafe;
    // Missile boats aside, ships with equal, positive ratings and threats fail each test and get a
    // facing attack; the next variation makes it a gun platform, and the one after that a facing
    // attack again.
    if (0.8f * x > y || m >= 4 * t || (vary && m_mode == AM_FacingAttack))
        return AM_GunPlatform;
    return AM_FacingAttack;
}

void qcAIAttackAgent::GetSensibleManeuver(const qiSim& target, tData& data, bool vary)
{
    data.ResetPositionInformation();
    data.ResetOrientationInformation();
    qcShip* ship = Pilot()->Ship();
    m_half_range = ship ? MinHalfWeaponsRange(*ship) : least_half_range;
    // ChooseMode still sees the old mode here, which it needs to vary it; DescribeManeuver then
    // reads the new mode and the half range.
    m_mode = ChooseMode(vary);
    DescribeManeuver(target, data);
    data.SetTargetSim(target.ID());
}

void qcAIAttackAgent::DescribeManeuver(const qiSim& target, tData& data) const
{
    switch (m_mode) {
    case AM_Strafe: {
        // A half range of 3000 and a draw of 0.5 give 2.25 * 3000 = 6750; GetNewStrafeVector turns
        // the sign, so the first pass heads for z = -6750.
        const float length = std::min((2 + 0.5f * Random01()) * m_half_range, longest_pass);
        tVector vector(0, 0, length);
        GetNewStrafeVector(target, vector);
        data.SetLocalTargetVector(vector);
        if (Random01() < 0.75f)
            FaceTarget(data);
        else
            data.SetCombinedTarget();
        data.SetCompletionRadius(length * (0.1f + 0.1f * Random01()));
        break;
    }
    case AM_TailBite: {
        const float length = std::min((0.9f + 0.2f * Random01()) * m_half_range, longest_pass);
        data.SetLocalTargetVector(tVector(0, 0, -length));
        data.SetCombinedTarget();
        data.SetCompletionRadius(0.2f * length);
        break;
    }
    case AM_GunPlatform:
        data.SetRadius(std::min((0.9f + 0.2f * Random01()) * m_half_range, widest_platform_radius));
        data.SetCompletionRadius(50);
        data.SetCompletionVelocity(0.1f);
        data.SetCombinedTarget();
        data.SetFlag(tData::F_CompleteWithinRadius);
        break;
    case AM_FacingAttack: {
        // The half range is never below 3000 here, so a draw of 0 already gives 3700 and the cap
        // sets the radius to 3000, with a completion radius of 150.
        const float radius = std::min((0.9f + 0.2f * Random01()) * m_half_range + 1000, widest_platform_radius);
        data.SetRadius(radius);
        FaceTarget(data);
        data.SetCompletionRadius(0.05f * radius);
        break;
    }
    case AM_MissileBoat:
        // The distance does not depend on the half range; the polling flags let the steering
        // change the target itself, which Think notices by comparing it with m_target.
        data.SetRadius(10000 + 500 * Random01());
        data.SetCompletionRadius(100);
        data.SetPollTime(2);
        data.SetCombinedTarget();
        data.SetFlag(static_cast<tData::eFlagsExt>(tData::FX_GenericTarget | tData::FX_PollingTimer));
        break;
    }
}

void qcAIAttackAgent::GetNewStrafeVector(const qiSim& target, tVector& vector)
{
    vector.z = -vector.z;
    float a = Random01() - 0.5f;
    // Keeping a away from 0 keeps the length above 0 even when b is 0, so the sideways direction
    // can be normalised.
    while (std::fabs(a) < 0.000001f)
        a += 0.0001f;
    float b = Random01() - 0.5f;
    const float length = std::sqrt(a * a + b * b);
    if (length != 0) {
        a /= length;
        b /= length;
    }
    // The sideways offset measures three bounds radii whatever the draw: for a radius of 100, a =
    // 0.3 and b = 0.4 become 0.6 and 0.8, then x = 180 and y = 240.
    const float side = 3 * target.BoundsRadius();
    vector.x = a * side;
    vector.y = b * side;
}

// ---- Thinking ----

qcAIAgent::eAgentReturnCode qcAIAttackAgent::Think(float seconds)
{
    if (!Pilot() || !Pilot()->Ship() || IsRouting())
        return RC_Running;
    qcAITarget& steering = Steering();
    if (steering.IsFlagSet(qcAITarget::F_RequestAbortion))
        return RC_Finished;
    // Sizing up and manoeuvring ask for the target many times; nothing in
    // the agent's tick deletes a sim.
    const qcAITarget::cTargetHold hold(steering);
    // A poll that finds nobody leaves the description without a sim; the
    // wait goes on polling.
    if (State() == S_WaitingForTarget && steering.Data().TargetSim() == 0)
        steering.Data().SetFlag(tData::F_Sim);
    // A description without a sim passes validation but has nobody to
    // attack.
    if (!steering.ValidateTargetSim(false) || !steering.TargetSim()) {
        if (!m_persistent)
            return RC_Finished;
        // A true result means that S_CleanUp is set: there is still no target, and the checks
        // below must leave that state alone, because Choose and Advance use the target without
        // testing it.
        if (!HandleLostTarget())
            return RC_Running;
    }
    bool vary = false;
    m_kill_timer -= seconds;
    if (m_kill_timer < 0 && State() != S_CleanUp) {
        m_kill_timer = m_maximum_target_kill_time;
        SetState(S_Choose);
        vary = true;
    }
    // Catches a target changed by the steering, and the first one found after a wait, when
    // m_target is 0.
    if (State() != S_Choose && State() != S_CleanUp && steering.Data().TargetSim() != m_target)
        SetState(S_Choose);
    switch (State()) {
    case S_Choose: Choose(vary); break;
    case S_CleanUp: Cleanup(); return RC_Finished;
    default: Advance(seconds); break;
    }
    return RC_Running;
}

// False while waiting: from now on only a new target moves the agent on.
bool qcAIAttackAgent::HandleLostTarget()
{
    if (State() == S_WaitingForTarget)
        return false;
    qcAITarget& steering = Steering();
    if (steering.Data().OrderFlags() & OF_CannotRetarget) {
        SetState(S_CleanUp);
        return true;
    }
    steering.ResetOrientationInformation(true);
    steering.ResetPositionInformation(true);
    tData& data = steering.Data();
    data.SetTargetSim(0);
    data.SetFlag(tData::F_Sim);
    data.SetFlag(tData::FX_GenericTarget);
    m_kill_timer = m_maximum_target_kill_time;
    m_target = 0;
    SetState(S_WaitingForTarget);
    return false;
}

void qcAIAttackAgent::Choose(bool vary)
{
    qcAITarget& steering = Steering();
    qiSim* target = steering.TargetSim();
    qcShip& ship = *Pilot()->Ship();
    CalculateStanding(*target);
    if (steering.Data().OrderFlags() & OF_HoldFire)
        ship.LockDownWeapons();
    else
        ship.ConfigureWeaponsForAI(target);
    tData data = steering.Data();
    GetSensibleManeuver(*target, data, vary);
    Install(data);
    MarkAsPlayerAttacker(*target);
    m_target = target->ID();
    // Indexed by m_mode, so the entries must stay in the order of eAttackMode: AM_GunPlatform is 2
    // and starts in S_GunPlatformClosing.
    static const eState first[] = {S_Strafe, S_TailBiteClosing, S_GunPlatformClosing, S_FacingAttack, S_MissileBoat};
    SetState(first[m_mode]);
}

void qcAIAttackAgent::MarkAsPlayerAttacker(const qiSim& target) const
{
    qiPlayerContacts* list = qiPlayerSeat::Contacts();
    if (list && KObjectCast<qcShip>(&target) && target.IsPlayerShip())
        list->SetSimAsHostile(Pilot()->Ship()->ID());
}

void qcAIAttackAgent::Advance(float seconds)
{
    qcAITarget& steering = Steering();
    tData& data = steering.Data();
    switch (State()) {
    case S_TailBiteClosing:
        if (steering.IsComplete(false)) {
            FaceTarget(data);
            // A closing radius of 600 becomes 300 on the tail; going back doubles it again, so the
            // value does not drift over repeated switches.
            data.SetCompletionRadius(data.CompletionRadius() / 2);
            SetState(S_TailBiteOnTail);
        }
        break;
    case S_TailBiteOnTail:
        if (steering.ScalarDistance() > data.CompletionRadius()) {
            data.SetCombinedTarget();
            data.SetCompletionRadius(data.CompletionRadius() * 2);
            SetState(S_TailBiteClosing);
        }
        break;
    case S_Strafe:
        // Only the position counts, not the facing; each arrival turns z round and draws a new
        // sideways offset, which sends the ship past the target again.
        if (steering.IsPositionComplete()) {
            tVector vector = data.TargetVector();
            GetNewStrafeVector(*steering.TargetSim(), vector);
            data.SetLocalTargetVector(vector);
        }
        break;
    case S_MissileBoat:
        m_missile_boat_timer += seconds;
        if (m_missile_boat_timer >= missile_boat_check_period) {
            m_missile_boat_timer = 0;
            if (!IsMissileBoatWorthy(*Pilot()->Ship())) {
                // The forcing flag has to go, or ChooseMode would pick the missile boat again on
                // the next tick.
                m_order.SetOrderFlags(m_order.OrderFlags() & ~OF_ForceMissileBoat);
                data.SetOrderFlags(data.OrderFlags() & ~OF_ForceMissileBoat);
                SetState(S_Choose);
            }
        }
        break;
    case S_GunPlatformClosing:
        // An order to hold the position skips the closing phase and, below, also stops the ship
        // from closing in after drifting.
        if (steering.IsPositionComplete() || (data.OrderFlags() & OF_HoldGunPlatformPosition)) {
            data.SetPositionTarget();
            if (!IsCapitalShip(*Pilot()->Ship())) {
                data.SetFlag(tData::F_OrientationComponent);
                data.SetFlag(tData::FX_OrientForTarget);
            }
            SetState(S_GunPlatformHolding);
        }
        break;
    case S_GunPlatformHolding:
        if (steering.ScalarDistance() > platform_drift_distance && !(data.OrderFlags() & OF_HoldGunPlatformPosition)) {
            data.SetCombinedTarget();
            SetState(S_GunPlatformClosing);
        }
        break;
    default: break;
    }
}
