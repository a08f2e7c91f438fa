/*
 * A ship, as wide, high and long as its diameter, that takes damage from antimatter weapons alone.
 * Other hits just raise a flag, which the next avatar update shows on the pain channel and lowers.
 */
#include "game/core/AlienSwarm.h"

#include "engine/render/SceneNode.h"
#include "game/core/Shockwave.h"

KM_DEFINE_CLASS(qcAlienSwarm, qcShip);

const char* const qcAlienSwarm::m_pain_channel = "pain";

namespace
{
constexpr float shockwave_scale = 4.0f;
}  // namespace

void qcAlienSwarm::OnPropertiesChanged()
{
    KcObject::OnPropertiesChanged();
    const float size = 2 * Radius();
    SetWidth(size);
    SetHeight(size);
    SetLength(size);
}

// A hit shows for exactly one frame.
void qcAlienSwarm::UpdateAvatar()
{
    if (KiSceneNode* avatar = Avatar()) {
        avatar->SetScale(tVector(Radius(), Radius(), Radius()));
        avatar->SetChannelValue(m_pain_channel, m_hurt ? 1.0f : 0.0f);
        // Lowered only with an avatar present, so a hit taken without one shows later.
        m_hurt = false;
    }
    KiSim::UpdateAvatar();
}

float qcAlienSwarm::ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                                      const qiSim& weapon, unsigned attacker, eDamageSource source)
{
    if (weapon.IsAntimatterBasedWeapon())
        return qcShip::ApplyWeaponDamage(damage, penetration, point, direction, weapon, attacker, source);
    m_hurt = true;
    return 0;
}

bool qcAlienSwarm::OnExplode()
{
    // Without a shockwave the explosion still goes ahead.
    if (qcShockwave* shockwave = qcShockwave::CreateAntimatter(Radius() * shockwave_scale))
        PlaceHere(shockwave, Velocity());
    return true;
}
