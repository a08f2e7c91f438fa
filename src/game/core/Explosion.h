#pragma once

#include "game/core/Sim.h"

// The visual of a blast: an effect and a camera shake on its first step,
// then a drift for the rest of its life.
class qcExplosion : public qiSim
{
    KM_DECLARE_CLASS(qcExplosion);

    // Kind 0 leaves the effect to the explosion's size.
    enum eKind : unsigned
    {
        K_BySize = 0
    };

    qcExplosion();
    // Indestructible and already killed, so nothing can hurt it.
    qcExplosion(float radius, unsigned kind);
    qcExplosion(const qcExplosion& other);

    KcObject* Clone() const override { return new qcExplosion(*this); }
    void Serialise(KcArchive& archive) override;
    void Think(float dt) override;
    void Simulate(float dt) override;

    float Life() const { return m_life; }
    unsigned Kind() const { return m_kind; }

    static constexpr float m_life_seconds = 10.0f;

private:
    float m_life = 0;
    bool m_started = false;
    unsigned m_kind = K_BySize;
};
