#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"

class KiSim;
class qcSolarSystem;
class qiThrusterSim;

// A sphere of a star system that tells its kind when flying sims, the
// player's ship among them, come in and go out. The system that holds it
// ticks it.
class qiRegion : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(qiRegion);

public:
    qiRegion(const KcGenericVector<double>& centre, float radius);

    virtual void OnSimEnter(qiThrusterSim& sim) = 0;
    virtual void OnSimLeave(qiThrusterSim& sim) = 0;

    void SetWorld(qcSolarSystem* world) { m_p_world = world; }
    qcSolarSystem* World() const { return m_p_world; }
    float Radius() const { return m_radius; }
    const KcGenericVector<double>& Position() const { return m_centre; }
    const KcCompactArray<unsigned>& Sims() const { return m_sims; }

    // Forgets sims that are gone, then has every flying sim of the world but
    // the player's ship enter or leave as it crossed the sphere.
    void Tick(float dt);
    // The same for the player's ship alone.
    void CheckPlayer();
    // Every flying sim inside leaves.
    void ForceSimsToLeave();

protected:
    qiRegion() = default;

private:
    bool ContainsSim(unsigned id) const;
    // A sim on the sphere is inside.
    bool IsInside(const KiSim& sim) const;
    void Update(qiThrusterSim& sim);

    KcGenericVector<double> m_centre{0, 0, 0};
    float m_radius = 0;
    float m_radius_squared = 0;
    qcSolarSystem* m_p_world = nullptr;
    KcCompactArray<unsigned> m_sims;
};
