/*
 * Adds a counted store of rounds to the gun: IsReadyToFire() refuses when it is empty, Fire()
 * takes one round without checking, and the count also seeds the aim.
 */
#include "game/systems/SlugThrower.h"

#include <algorithm>

#include "engine/net/NetworkDevice.h"
#include "game/core/Ship.h"

KM_DEFINE_CLASS(qcSlugThrower, qiGun);
KM_BEGIN_PROPERTIES(qcSlugThrower)
KM_RW_PROPERTY(qcSlugThrower, m_max_ammo_count, "max_ammo_count", KtInt),
    KM_RW_PROPERTY(qcSlugThrower, m_ammo_count, "ammo_count", KtInt), KM_END_PROPERTIES(qcSlugThrower, qiGun);

void qcSlugThrower::Simulate(float dt)
{
    qiGun::Simulate(dt);
    SetUsage(1);
}

qiWeapon::eFireResult qcSlugThrower::IsReadyToFire() const
{
    const eFireResult gun = qiGun::IsReadyToFire();
    // The gun's own refusal wins, so FR_Empty means that only rounds are lacking.
    if (gun != FR_Fired)
        return gun;
    return m_ammo_count <= 0 ? FR_Empty : FR_Fired;
}

void qcSlugThrower::GetHUDInfo(bool& is_percentage, unsigned& value) const
{
    is_percentage = false;
    // A negative count would turn into a huge number in the cast.
    value = static_cast<unsigned>(std::max(m_ammo_count, 0));
}

void qcSlugThrower::Fire(const tVector& direction, const unsigned& target)
{
    --m_ammo_count;
    qiGun::Fire(direction, target);
}

bool qcSlugThrower::ComputeFiringSolution(const KcObject* target, tVector& direction) const
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    qcShip* ship = Ship();
    if (device && ship) {
        // A client uses the remote id to reach the server's seed, so the counts must agree too. Id
        // 1000 with 50 rounds seeds 1050, and after Fire() 1049, which varies the jitter between
        // shots.
        const unsigned id = device->IsClientSession() ? ship->RemoteID() : ship->ID();
        ship->RandomGenerator().SetSeed(id + static_cast<unsigned>(m_ammo_count));
    }
    return qiGun::ComputeFiringSolution(target, direction);
}

void qcSlugThrower::DebugDisplay(KcFont* font, KcPoint<float>& point)
{
    qiShipSystem::DebugDisplay(font, point);
    const float share =
        m_max_ammo_count > 0 ? static_cast<float>(m_ammo_count) / static_cast<float>(m_max_ammo_count) : 0.0f;
    DrawBar(font, point, "A", share, 1, 1, 0);
}
