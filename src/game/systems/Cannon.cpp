/*
 * Fires shots paid for from an energy store. Simulate fills the store up to its capacity,
 * IsReadyToFire adds the energy test to the gun's own tests, and Fire takes the cost before
 * handing the shot to qiGun. The rumble effect is static and counted across cannons.
 */
#include "game/systems/Cannon.h"

#include <algorithm>
#include <cmath>

#include "engine/app/ForceFeedback.h"
#include "game/core/Projectile.h"
#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcCannon, qiGun);
KM_BEGIN_PROPERTIES(qcCannon)
KM_RW_PROPERTY(qcCannon, m_capacity, "capacity", KtFloat),
    KM_RW_PROPERTY(qcCannon, m_shot_energy_cost, "shot_energy_cost", KtFloat),
    KM_STATIC_PROPERTY(qcCannon::m_heat_scale, "heat_scale", KtFloat), KM_END_PROPERTIES(qcCannon, qiGun);

float qcCannon::m_heat_scale = 1.0f;
qcCountedFeedback qcCannon::m_feedback("ini:\\forcefeedback\\cannon");

namespace
{
// Of the heat of a shot, the share a sound cannon makes; damage adds the rest.
constexpr float sound_heat_share = 0.6f;
constexpr float damaged_heat_share = 0.4f;
}  // namespace

qcCannon::qcCannon()
{
    m_feedback.Acquire();
}

qcCannon::qcCannon(const qcCannon& other)
    : qiGun(other), m_capacity(other.m_capacity), m_shot_energy_cost(other.m_shot_energy_cost)
{
    // Each constructor acquires once to match the destructor's release; without this, destroying a
    // copy would drop a count that another cannon holds.
    m_feedback.Acquire();
}

qcCannon::~qcCannon()
{
    m_feedback.Release();
}

void qcCannon::Simulate(float dt)
{
    qiGun::Simulate(dt);
    if (m_energy >= m_capacity) {
        SetUsage(0);
        return;
    }
    // Without power the store still regains one shot's cost per second and is lifted to at least
    // one shot. With cost 10, capacity 50 and an empty store, a tick of 0.1 gives 1, raised to 10.
    if (Power() > 0) {
        m_energy += dt * Power() * TRIWeight() * Efficiency();
    } else {
        m_energy += dt * m_shot_energy_cost;
        m_energy = std::max(m_energy, m_shot_energy_cost);
    }
    m_energy = std::min(m_energy, m_capacity);
    SetUsage(1);
}

qiWeapon::eFireResult qcCannon::IsReadyToFire() const
{
    const eFireResult gun = qiGun::IsReadyToFire();
    if (gun != FR_Fired)
        return gun;
    return LacksEnergy(Power(), m_energy, m_shot_energy_cost) ? FR_NoEnergy : FR_Fired;
}

void qcCannon::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = true;
    value = EnergyPercentage(m_energy, m_capacity);
}

void qcCannon::Fire(const tVector& direction, const unsigned& target)
{
    // Takes the cost without testing the store; that test belongs to IsReadyToFire.
    m_energy -= m_shot_energy_cost;
    if (IsPlayer(false) && Mode() != M_Automatic) {
        HeatPlayerShip();
        if (KcForceFeedback* feedback = Feedback())
            feedback->Play(1, 1, tVector(0, 0, 0));
    }
    qiGun::Fire(direction, target);
}

void qcCannon::HeatPlayerShip()
{
    qcShip* ship = Ship();
    if (!ship || !Projectile())
        return;
    // At half hit points wear is 0.5, so the share is 0.5 * 0.4 + 0.6 = 0.8; a damage of 100 then
    // gives 8, before TRI weight and heat scale.
    const float wear = MaxHitPoints() > 0 ? 1.0f - HitPoints() / MaxHitPoints() : 0.0f;
    ship->AddHeat(TRIWeight() * (wear * damaged_heat_share + sound_heat_share) * m_heat_scale *
                  std::sqrt(std::max(Projectile()->Damage(), 0.0f)));
}

void qcCannon::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    DrawBar(font, point, "C", m_capacity > 0 ? m_energy / m_capacity : 0.0f, 1, 1, 0);
}
