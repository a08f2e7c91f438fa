#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"
#include "game/core/Singleton.h"
#include "game/core/WorldCues.h"

class qiSim;

// The effects manager: explosions, hits and shockwaves as nodes on the
// avatars of the sims they belong to.
class qcVisualEffects : public qcSingleton<qcVisualEffects>, public qiWorldCueListener
{
public:
    enum eEffect : unsigned
    {
        VE_Explosion,
        VE_SmallExplosion,
        VE_BulletHit,
        VE_AsteroidHit,
        VE_BeamHit,
        VE_PointDefenceImpact,
        VE_SystemDamage,
        VE_Shockwave,
        VE_AntimatterShockwave
    };

    struct sEffect
    {
        unsigned m_kind = 0;
        unsigned m_sim = 0;
        float m_scale = 0;
    };

    // Only for a sim of the active world: the node joins the sim's avatar,
    // or becomes it when the sim has none.
    void AddEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& position,
                   const KcGenericUnitQuaternion<float>& rotation, float scale);

    void OnVisualEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& offset,
                        const KcGenericUnitQuaternion<float>& rotation, float scale) override
    {
        AddEffect(kind, sim, offset, rotation, scale);
    }

    // Every effect added, oldest first.
    const KcArray<sEffect>& Effects() const { return m_effects; }

private:
    KcArray<sEffect> m_effects;
};
