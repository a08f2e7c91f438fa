#include "game/core/Projectile.h"

namespace
{
constexpr unsigned rw = KcClass::property_readable | KcClass::property_writable;
}  // namespace

KM_DEFINE_CLASS(qiProjectile, qiSim);
KM_BEGIN_PROPERTIES(qiProjectile)
KM_PROPERTY(qiProjectile, m_penetration, "penetration", KtFloat, rw),
    KM_PROPERTY(qiProjectile, m_damage, "damage", KtFloat, rw),
    KM_PROPERTY(qiProjectile, m_lifetime, "lifetime", KtFloat, rw),
    KM_PROPERTY(qiProjectile, m_speed, "speed", KtFloat, rw),
    KM_PROPERTY(qiProjectile, m_antimatter_based, "antimatter_based", KtBool, rw),
    KM_END_PROPERTIES(qiProjectile, qiSim);

KM_DEFINE_CLASS(qcBullet, qiProjectile);
KM_BEGIN_PROPERTIES(qcBullet)
KM_PROPERTY(qcBullet, m_length, "length", KtFloat, rw), KM_PROPERTY(qcBullet, m_half_time, "half_time", KtFloat, rw),
    KM_END_PROPERTIES(qcBullet, qiProjectile);

KM_DEFINE_CLASS(qcCounterMeasure, qiSim);

qiProjectile::qiProjectile()
{
    SetType(T_Weapon);
}

qiProjectile::qiProjectile(const qiProjectile& other)
    : qiSim(other), m_damage(other.m_damage), m_penetration(other.m_penetration), m_lifetime(other.m_lifetime),
      m_speed(other.m_speed), m_antimatter_based(other.m_antimatter_based)
{}
