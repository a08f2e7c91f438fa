#pragma once

#include "game/core/Ship.h"

// A ship whose size follows its radius. Only antimatter weapons hurt it;
// other hits make it flinch for a frame. It dies in an antimatter
// shockwave four times its radius.
class qcAlienSwarm : public qcShip
{
    KM_DECLARE_CLASS(qcAlienSwarm);

public:
    qcAlienSwarm() = default;
    // Not hurt, whatever the original was.
    qcAlienSwarm(const qcAlienSwarm& other) : qcShip(other) {}
    qcAlienSwarm& operator=(const qcAlienSwarm& other) = default;

    KcObject* Clone() const override { return new qcAlienSwarm(*this); }
    void OnPropertiesChanged() override;
    void UpdateAvatar() override;
    float ApplyWeaponDamage(float damage, float penetration, const tPosition& point, const tVector& direction,
                            const qiSim& weapon, unsigned attacker, eDamageSource source) override;
    bool OnExplode() override;

    // Until the avatar has shown it.
    bool IsHurt() const { return m_hurt; }

    static const char* const m_pain_channel;

private:
    bool m_hurt = false;
};
