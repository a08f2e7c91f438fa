/*
 * Turns a bullet template into aimed, timed shots. Load finds the prototype bullet and takes speed
 * and range from it, Simulate builds up reload time, and Fire launches a clone. IsReadyToFire,
 * ComputeFiringSolution and Fire pass the muzzle speed on through one static value shared by all
 * guns, so one gun should finish that sequence before another begins it.
 */
#include "game/systems/Gun.h"

#include <algorithm>
#include <cmath>

#include "engine/net/NetworkDevice.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Matrix.h"
#include "engine/world/World.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Projectile.h"
#include "game/core/Ship.h"
#include "game/core/SimErrors.h"
#include "game/systems/CPU.h"

KM_DEFINE_ABSTRACT_CLASS(qiGun, qiWeapon);
KM_BEGIN_PROPERTIES(qiGun)
KM_RW_PROPERTY(qiGun, m_horizontal_arc, "horizontal_fire_arc", KtFloat),
    KM_RW_PROPERTY(qiGun, m_vertical_arc, "vertical_fire_arc", KtFloat),
    KM_RW_PROPERTY(qiGun, m_projectile_template, "projectile_template", KtString),
    KM_RW_PROPERTY(qiGun, m_refire_delay, "refire_delay", KtFloat),
    KM_RW_PROPERTY(qiGun, m_no_jitter, "no_jitter", KtBool),
    KM_RW_PROPERTY(qiGun, m_sniper_zoom, "sniper_zoom", KtBool),
    KM_STATIC_PROPERTY(qiGun::m_min_travel_time, "min_travel_time", KtFloat),
    KM_STATIC_PROPERTY(qiGun::m_min_speed_fraction, "min_speed_fraction", KtFloat),
    KM_STATIC_PROPERTY(qiGun::m_max_jitter_angle, "max_jitter_angle", KtFloat),
    KM_STATIC_PROPERTY(qiGun::m_max_jitter_radius, "max_jitter_radius", KtFloat), KM_END_PROPERTIES(qiGun, qiWeapon);

float qiGun::m_min_travel_time = 0.4f;
float qiGun::m_min_speed_fraction = 0.75f;
float qiGun::m_max_jitter_angle = 1.0f;
float qiGun::m_max_jitter_radius = 2.0f;
float qiGun::m_modified_muzzle_speed = 0;

namespace
{
// Twice degrees to radians: the jitter angle is a full width.
constexpr float jitter_angle_scale = 0.034906585f;
constexpr float least_jittered_radius = 40.0f;
// The same bit as qcCPU::P_MilitaryTracking.
constexpr unsigned tracking_program = 0x40;
constexpr float least_length = 1e-6f;

// Half the arc's width against the angle off the forward axis, 0 to 180:
// straight behind the muzzle is as far off as can be.
bool IsWithinHalfArc(float side, float forward, float arc)
{
    // An arc of 90 allows 45 degrees either side: side 1 and forward 1 just fit, while side 1 and
    // forward -1 lie at 135 and fail.
    return arc * 0.5f >= std::atan2(std::fabs(side), forward) * KMathRadiansToDegrees;
}

// A quick estimate of the distance between the two points.
float EstimateDistance(const KcGenericVector<double>& from, const KcGenericVector<double>& to)
{
    const float a = static_cast<float>(std::fabs(from.x - to.x));
    const float b = static_cast<float>(std::fabs(from.y - to.y));
    const float c = static_cast<float>(std::fabs(from.z - to.z));
    // Avoids a square root at the price of a small error: differences of 3, 4 and 0 give 4 + 0 +
    // 0.75 = 4.75, where the true distance is 5.
    return std::max({a, b, c}) + 0.34375f * std::min(b, c) + 0.25f * std::min(a, std::max(b, c));
}
}  // namespace

qiGun::qiGun(const qiGun& other)
    : qiWeapon(other), m_horizontal_arc(other.m_horizontal_arc), m_vertical_arc(other.m_vertical_arc),
      m_projectile_template(other.m_projectile_template), m_refire_delay(other.m_refire_delay),
      m_muzzle_speed(other.m_muzzle_speed), m_base_range(other.m_base_range), m_no_jitter(other.m_no_jitter),
      m_sniper_zoom(other.m_sniper_zoom), m_p_projectile(other.m_p_projectile)
{}

bool qiGun::Load(const KcINIFile& ini)
{
    if (!qiWeapon::Load(ini))
        return false;
    m_p_projectile = nullptr;
    // The switch is static, so its former value is put back right after the lookup, before any
    // early return.
    const bool load_avatars = KiSim::AvatarLoading();
    KiSim::SetAvatarLoading(true);
    const KiSim* prototype = KiSim::Prototype(m_projectile_template);
    KiSim::SetAvatarLoading(load_avatars);
    // A cast from null gives null, so a template that isn't found and one that isn't a bullet end
    // in the same error.
    m_p_projectile = dynamic_cast<const qcBullet*>(prototype);
    if (!m_p_projectile) {
        KTrace(1, "Gun \"%s\": projectile template \"%s\" names no bullet\n", static_cast<const char*>(Name()),
               static_cast<const char*>(m_projectile_template));
        KDebugSignalError(error_gun_projectile_not_bullet);
        return false;
    }
    m_muzzle_speed = m_p_projectile->Speed();
    m_base_range = m_p_projectile->Speed() * m_p_projectile->Lifetime();
    return true;
}

void qiGun::Simulate(float dt)
{
    qiWeapon::Simulate(dt);
    // A worn gun reloads more slowly: at efficiency 0.5 and TRI weight 1, a refire delay of 2
    // takes 4 seconds.
    m_charge_time += Efficiency() * dt;
}

qiWeapon::eFireResult qiGun::IsReadyToFire() const
{
    const eFireResult base = qiWeapon::IsReadyToFire();
    if (base != FR_Fired)
        return base;
    if (TRIWeight() * m_charge_time < m_refire_delay)
        return FR_NotReady;
    // Clears the speed left by the last firing solution, which may belong to another gun.
    m_modified_muzzle_speed = m_muzzle_speed;
    return FR_Fired;
}

void qiGun::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = false;
    value = 0;
}

qiWeapon::tVector qiGun::FindAimPoint(tVector position, tVector velocity, float& speed)
{
    const float distance = position.Length();
    // Slows the shot at close range so that it flies for the least travel time, but not below the
    // least speed. With speed 1000 and the defaults 0.4 and 0.75, distance 350 gives speed 875;
    // distance 200 would need 500, so it gets 750 and a time of 0.27. The lead uses the present
    // distance and is not refined further.
    float time = std::max(distance / speed, m_min_travel_time);
    const float least_speed = speed * m_min_speed_fraction;
    if (distance / time >= least_speed) {
        speed = distance / time;
    } else {
        speed = least_speed;
        time = distance / speed;
    }
    return position + velocity * time;
}

bool qiGun::IsInFireArc(const tVector& direction, float horizontal_arc, float vertical_arc)
{
    return IsWithinHalfArc(direction.x, direction.z, horizontal_arc) &&
           IsWithinHalfArc(direction.y, direction.z, vertical_arc);
}

bool qiGun::ComputeFiringSolution(const KcObject* target, tVector& direction) const
{
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    // Without aim assist the player's gun shoots straight ahead, and target, range and arc go
    // untested.
    if (IsPlayer(true) && pilot && !pilot->AimAssist()) {
        direction = tVector(0, 0, 1);
        return true;
    }
    tVector position;
    tVector velocity;
    FindLocalTarget(target, position, velocity);
    if (position.Length() > Range())
        return false;
    // Added after the range test but before the lead and arc tests, so jitter can push a shot out
    // of the arc but not out of range.
    AddJitter(target, position);
    const tVector aim = FindAimPoint(position, velocity, m_modified_muzzle_speed);
    if (!IsInFireArc(aim, m_horizontal_arc, m_vertical_arc)) {
        // FindAimPoint may have lowered the shared speed; a refused solution must not leave it
        // changed.
        m_modified_muzzle_speed = m_muzzle_speed;
        return false;
    }
    direction = aim;
    return true;
}

int qiGun::JitterDice() const
{
    const qcShip* ship = Ship();
    // The caller has already ruled out a missing ship. The two tests are made here rather than
    // through HasProgram, which would log an offline computer on each call.
    const qcCPU* cpu = ship->CPU();
    if (cpu && cpu->IsWorking() && cpu->IsInstalled(tracking_program))
        return 1;
    const qiPilot* ai = ship->AIPilot();
    // The cast drops the fraction: skill 1 gives 1, skill 0.5 gives 4 - 1 = 3, and skill 0 gives
    // 4, the same as a ship without an AI pilot.
    return ai ? 4 - static_cast<int>(3.0f * ai->Skill()) : 4;
}

void qiGun::AddJitter(const KcObject* target, tVector& position) const
{
    const qiSim* sim = dynamic_cast<const qiSim*>(target);
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    qcShip* ship = Ship();
    if (m_no_jitter || !ship || (device && device->IsInSession()) || !sim || sim->Radius() < least_jittered_radius)
        return;
    if (IsPlayer(true) && pilot && pilot->ZoomFactor() != 1.0f)
        return;
    const int dice = JitterDice();
    KcRandom& random = ship->RandomGenerator();
    // A draw of 0 leaves the aim exact.
    if (dice <= 0 || random.Int(0, dice) <= 0)
        return;
    const float distance = EstimateDistance(ship->Position(), sim->Position());
    tVector direction = random.UnitVector();
    if (direction.Length() >= least_length)
        direction.Normalise();
    const float r = random.Float(0, 1);
    // Squaring r favours small errors. With the default limits, r = 0.5 at distance 10000 gives an
    // angle of 0.0087 and an offset of about 87, which a target of radius 40 caps at 80.
    const float jitter = std::min(sim->Radius() * m_max_jitter_radius,
                                  std::sin(r * r * m_max_jitter_angle * jitter_angle_scale) * distance);
    position += direction * jitter;
}

void qiGun::Fire(const tVector& direction, const unsigned& target)
{
    // Reset before the early returns, so a call that launches nothing still costs the reload.
    m_charge_time = 0;
    KiSim* own = Sim();
    if (!own || !own->World() || !m_p_projectile)
        return;
    qcBullet* bullet = dynamic_cast<qcBullet*>(m_p_projectile->Clone());
    if (!bullet)
        return;
    bullet->SetAggressor(own->Root()->ID());
    bullet->SetTarget(target);
    ShareNetRole(*own, *bullet);

    tPosition muzzle;
    tQuaternion orientation;
    FindWorldMuzzle(muzzle, orientation);
    tVector way = direction;
    way *= KcGenericMatrix3x3<float>(orientation);
    // Directions from ComputeFiringSolution are aim points, not unit vectors, and must be
    // normalised before the speed is applied.
    if (way.Length() >= least_length)
        way.Normalise();
    bullet->SetOrientation(KRotationBetween(tVector(0, 0, 1), way));
    const tVector offset = way * (bullet->Extension() * bullet->Length());
    bullet->SetPosition(muzzle + tPosition(offset.x, offset.y, offset.z));
    bullet->SetVelocity(own->Velocity() + way * m_modified_muzzle_speed);

    // A gun whose bullet has no speed keeps the bullet's lifetime.
    const float ratio = m_modified_muzzle_speed > 0 ? m_muzzle_speed / m_modified_muzzle_speed : 1.0f;
    // A slowed bullet lives longer and so keeps its reach: 1000 slowed to 750 turns a lifetime of
    // 2 into 2.67, still a distance of 2000. TRI weight then scales lifetime and damage, but not
    // the half time.
    bullet->SetLifetime(bullet->Lifetime() * ratio * TRIWeight());
    bullet->SetHalfTime(bullet->HalfTime() * ratio);
    bullet->SetDamage(bullet->Damage() * TRIWeight());
    own->World()->AddSim(bullet);
    bullet->OnLaunch();
}
