#pragma once

#include "engine/utils/Array.h"
#include "game/core/Singleton.h"
#include "game/universe/SolarSystem.h"

class qiSim;

// The jump manager: the jumps registered from Lagrange points and scripts,
// one per sim.
class qcCapsuleSpace : public KcObject, public qcSingleton<qcCapsuleSpace>
{
    KM_DECLARE_CLASS(qcCapsuleSpace);

public:
    using qcSingleton::Create;

    struct sJump
    {
        unsigned sim = 0;
        unsigned destination = 0;
    };

    // With no offset, the exit speed left to the sim's size, through the
    // tunnel. A sim already jumping only changes its destination.
    void RegisterJump(qiSim& sim, const qiSim& destination);
    bool IsJumping(const qiSim* sim) const;

private:
    // -1 when the sim has no jump.
    int FindJump(unsigned sim) const;

    KcArray<sJump> m_jumps;
};

// The system in which the player's ship rides the jump tunnel. It loads
// nothing of its own.
class qcCapsuleSpaceSystem : public qcSolarSystem
{
    KM_DECLARE_CLASS(qcCapsuleSpaceSystem);
};
