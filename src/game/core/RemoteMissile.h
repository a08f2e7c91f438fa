#pragma once

#include "game/core/Ship.h"
#include "game/core/Warhead.h"

// A missile that is a ship: after a short safe time the player's pilot takes
// it over through a remote link, flies it at full throttle and sets it off
// with the fire control. Any touch, a detonation or the end of its lifetime
// kills it; its warhead is a blast or an antimatter shockwave.
class qcRemoteMissile : public qcShip, public qcWarhead
{
    KM_DECLARE_CLASS(qcRemoteMissile);
    KM_DECLARE_PROPERTIES()

public:
    qcRemoteMissile();
    // The properties; the aggressor, target and age start at 0.
    qcRemoteMissile(const qcRemoteMissile& other);
    qcRemoteMissile& operator=(const qcRemoteMissile& other);

    KcObject* Clone() const override { return new qcRemoteMissile(*this); }
    void Think(float dt) override;
    void Simulate(float dt) override;
    bool CanCollideWith(const KiSim& other) const override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    bool OnExplode() override;

    using qcShip::OnPotentialCollision;
    virtual void OnPotentialCollision(KiSim& /*other*/) {}
    virtual bool IsAntimatterWeapon() const { return IsAntimatter(); }

    // Kept for callers; the missile itself steers by its pilot.
    void SetTarget(unsigned id) { m_target = id; }

    // Until then it cannot hit its launcher, nobody takes it over, and it
    // dies without its warhead.
    static constexpr float safe_time = 0.5f;

private:
    void ApplyBlast();
};
