/*
 * Stores energy while lowered, spends it while raised, and turns contacts in front of the ship
 * into weapon damage. Simulate drains or charges depending on m_active. Fire raises the shield and
 * Drain lowers it when the energy runs out. ProcessContact may raise it by itself, then tests the
 * cone and hands the hit to Ram, which takes its amounts from RamDamage.
 */
#include "game/systems/AggressorShield.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/net/NetworkDevice.h"
#include "engine/render/SceneNode.h"
#include "game/ai/AITarget.h"
#include "game/core/Ship.h"
#include "game/systems/CPU.h"
#include "game/visuals/LDAAvatar.h"

KM_DEFINE_CLASS(qcAggressorShield, qiWeapon);
KM_BEGIN_PROPERTIES(qcAggressorShield)
KM_RW_PROPERTY(qcAggressorShield, m_duration, "duration", KtFloat),
    KM_RW_PROPERTY(qcAggressorShield, m_capacity, "capacity", KtFloat),
    KM_RW_PROPERTY(qcAggressorShield, m_coverage, "coverage", KtFloat),
    KM_RW_PROPERTY(qcAggressorShield, m_sweet_speed, "sweet_speed", KtFloat),
    KM_RW_PROPERTY(qcAggressorShield, m_damage_factor, "damage_factor", KtFloat),
    KM_RW_PROPERTY(qcAggressorShield, m_self_damage_factor, "self_damage_factor", KtFloat),
    KM_STATIC_PROPERTY(qcAggressorShield::m_penetration_armour_factor, "penetration_armour_factor", KtFloat),
    KM_STATIC_PROPERTY(qcAggressorShield::m_max_damage_factor, "max_damage_factor", KtFloat),
    KM_STATIC_PROPERTY(qcAggressorShield::m_min_damage_factor, "min_damage_factor", KtFloat),
    KM_END_PROPERTIES(qcAggressorShield, qiWeapon);

// The share of the own ship's armour that a ram uses as its penetration. Like the two bounds
// below, it is one value for all shields.
float qcAggressorShield::m_penetration_armour_factor = 0.7f;
float qcAggressorShield::m_max_damage_factor = 5.0f;
float qcAggressorShield::m_min_damage_factor = 0.25f;

namespace
{
constexpr float full_charge_tolerance = 1e-6f;
// Seconds between sparks of a raised shield.
constexpr float least_spark_interval = 0.1f;
constexpr float most_spark_interval = 0.5f;

typedef KcGenericVector<float> tVector;

tVector Forward(const KiSim& sim)
{
    const KcGenericMatrix3x3<float>& m = sim.OrientationMatrix();
    // The third row of the orientation matrix serves as the ship's forward axis in world space.
    return tVector(m.m20, m.m21, m.m22);
}

// Munitions, pods and power-ups never raise the shield by themselves.
bool IsRammable(const qiSim& sim)
{
    // This limits the automatic raising only: a shield that is already up rams these types as
    // well. A type not listed here counts as rammable.
    switch (sim.Type()) {
    case qiSim::T_Weapon:
    case qiSim::T_Missile:
    case qiSim::T_Mine:
    case qiSim::T_CargoPod:
    case qiSim::T_PowerUp: return false;
    default: return true;
    }
}
}  // namespace

// Energy, raised state and spark timer keep their defaults here, whereas the defaulted assignment
// copies them along with the settings.
qcAggressorShield::qcAggressorShield(const qcAggressorShield& other)
    : qiWeapon(other), m_duration(other.m_duration), m_capacity(other.m_capacity), m_coverage(other.m_coverage),
      m_sweet_speed(other.m_sweet_speed), m_damage_factor(other.m_damage_factor),
      m_self_damage_factor(other.m_self_damage_factor)
{}

qcAggressorShield* qcAggressorShield::Find(KiSim& sim)
{
    for (KcSubsim* subsim : sim.SubsimArray()) {
        if (qcAggressorShield* shield = dynamic_cast<qcAggressorShield*>(subsim))
            return shield;
    }
    return nullptr;
}

void qcAggressorShield::Simulate(float dt)
{
    qiWeapon::Simulate(dt);
    // A raised shield does not charge. Once lowered it starts to refill on the next tick.
    if (m_active) {
        if (Drain(dt))
            Spark(dt);
    } else if (m_energy < m_capacity) {
        Charge();
    }
}

bool qcAggressorShield::Drain(float dt)
{
    // A full store lasts about m_duration seconds: with capacity 100 and duration 5, a tick of
    // 0.05 s takes 1. A duration of zero makes the result negative infinity or not a number, and
    // both fail the test below.
    m_energy -= m_capacity * dt / m_duration;
    // A shield without duration is spent at once.
    if (m_energy >= 0)
        return true;
    m_active = false;
    m_energy = 0;
    return false;
}

void qcAggressorShield::Spark(float dt)
{
    m_spark_timer -= dt;
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    // A server session makes no sparks; without a network device they are made.
    if (m_spark_timer >= 0 || (device && device->IsServerSession()))
        return;
    const float u = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    // Blends the two limits by a random share: u = 0 gives 0.1 s, u = 0.5 gives 0.3 s and u = 1
    // gives 0.5 s. The timer is set before the avatar is looked for, so a ship without one also
    // waits for the next try.
    m_spark_timer = (1 - u) * least_spark_interval + u * most_spark_interval;
    const qcShip* ship = Ship();
    if (!ship || !ship->Avatar())
        return;
    qcLDAAvatar* spark = new qcLDAAvatar();
    // The spark is a child of the ship's avatar, so this is a place in the ship's own frame, one
    // radius along its forward axis.
    spark->SetPosition(tVector(0, 0, ship->Radius()));
    ship->Avatar()->AddChild(spark);
}

// Per tick, not per second.
void qcAggressorShield::Charge()
{
    // The cap makes the energy end exactly at the capacity, which the full charge test in
    // IsReadyToFire relies on.
    m_energy = std::min(m_energy + TRIWeight() * Power() * Efficiency(), m_capacity);
}

qiWeapon::eFireResult qcAggressorShield::IsReadyToFire() const
{
    const eFireResult base = qiWeapon::IsReadyToFire();
    if (base != FR_Fired)
        return base;
    if (m_active)
        return FR_NotReady;
    // In automatic mode the shield is ready only while the ship's AI target reports that it is
    // avoiding; without a ship or such a target it has nothing to raise against.
    if (Mode() == M_Automatic) {
        const qcShip* ship = Ship();
        const qcAITarget* steering = ship ? ship->AITarget() : nullptr;
        if (!steering || !steering->IsAvoiding())
            return FR_NoTarget;
    }
    // A partial charge is not enough: the shield goes up with a full store or not at all.
    return std::fabs(m_energy - m_capacity) <= full_charge_tolerance ? FR_Fired : FR_NoEnergy;
}

void qcAggressorShield::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = true;
    value = EnergyPercentage(m_energy, m_capacity);
}

void qcAggressorShield::Fire(const tVector& /*direction*/, const unsigned& /*target*/)
{
    // The charge is not checked here; ProcessContact gets that check from RaisesAgainst before it
    // calls. The zeroed timer makes the first spark appear on the next tick that has time left to
    // drain.
    m_active = true;
    m_spark_timer = 0;
}

bool qcAggressorShield::ComputeFiringSolution(const KcObject* /*target*/, tVector& direction) const
{
    // There is nothing to aim, so any target, even null, gets straight ahead.
    direction = tVector(0, 0, 1);
    return true;
}

bool qcAggressorShield::RaisesAgainst(qiSim& other) const
{
    const qcShip* ship = Ship();
    const qcCPU* cpu = ship ? ship->CPU() : nullptr;
    // Being ready includes a full charge and, in automatic mode, an avoiding AI, so the program
    // does not bypass those conditions.
    return cpu && cpu->IsWorking() && cpu->IsInstalled(qcCPU::P_AggressorShield) && !m_active &&
           IsReadyToFire() == FR_Fired && IsRammable(other) && !ship->IsFriendly(other);
}

bool qcAggressorShield::ProcessContact(qiSim& other, const tPosition& /*point*/, const tVector& /*normal*/)
{
    if (!Ship())
        return false;
    // Raising comes before the active test so that the contact which triggers the shield can
    // already be taken by it. The shield stays up even if the cone test below then refuses this
    // contact.
    if (RaisesAgainst(other))
        Fire(tVector(0, 0, 0), 0);
    if (!m_active)
        return false;
    const qcShip& ship = *Ship();
    tVector direction;
    KPositionSubtract(other.Position(), ship.Position(), direction);
    // Two sims at the same position have no direction between them; the vector then stays zero and
    // its dot product is 0.
    if (direction.Length() > 0)
        direction.Normalise();
    // The coverage is the full cone angle in radians. With 1.57 the limit is cos(0.785), about
    // 0.71: a sim 30 degrees off the bow gives 0.87 and is rammed, one at 60 degrees gives 0.5 and
    // is left to the caller.
    if (std::cos(m_coverage * 0.5f) > direction.Dot(Forward(ship)))
        return false;
    Ram(other);
    return true;
}

void qcAggressorShield::Ram(qiSim& other)
{
    qcShip& ship = *Ship();
    // The own ship's speed alone counts, not the closing speed, so a ship at rest deals just the
    // least damage.
    const float speed = ship.Velocity().Length();
    const float penetration = ship.Armour() * m_penetration_armour_factor;
    const tVector forward = Forward(ship);
    other.ApplyWeaponDamage(RamDamage(speed), penetration, ship.Position(), forward, ship, ship.ID(),
                            qiSim::DS_Catastrophic);
    // The own share follows the damage factor too; the self damage factor is
    // read but not used.
    if (speed > m_sweet_speed)
        ship.ApplyWeaponDamage(RamDamage(speed - m_sweet_speed), penetration, ship.Position(), -forward, ship,
                               ship.ID(), qiSim::DS_Catastrophic);
}

float qcAggressorShield::RamDamage(float speed) const
{
    const qcShip* ship = Ship();
    if (!ship)
        return 0;
    // With weight 1, damage factor 1 and sweet speed 2000, a speed of 3000 gives 1.5 squared, or
    // 2.25 times the ship's maximum hit points. A speed of 5000 gives 6.25, which is cut to 5.
    const float ratio = speed / m_sweet_speed;
    float factor = TRIWeight() * ratio * ratio * m_damage_factor;
    // Not a number (no sweet speed, no speed) counts as the least.
    if (!(factor >= m_min_damage_factor))
        factor = m_min_damage_factor;
    factor = std::min(factor, m_max_damage_factor);
    return ship->MaxHitPoints() * factor;
}
