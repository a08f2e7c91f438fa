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

// No ship inside can use its LDS drive.
class qcLDSIRegion : public qiRegion
{
    KM_DECLARE_CLASS(qcLDSIRegion);

public:
    qcLDSIRegion() = default;
    qcLDSIRegion(const KcGenericVector<double>& centre, float radius) : qiRegion(centre, radius) {}

    void OnSimEnter(qiThrusterSim& sim) override;
    void OnSimLeave(qiThrusterSim& sim) override;
};

// Inhibits LDS and holds ships inside to its speed limit.
class qcTrafficControlRegion : public qcLDSIRegion
{
    KM_DECLARE_CLASS(qcTrafficControlRegion);

public:
    qcTrafficControlRegion() = default;
    qcTrafficControlRegion(const KcGenericVector<double>& centre, float radius, float speed_limit)
        : qcLDSIRegion(centre, radius), m_speed_limit(speed_limit)
    {}

    void OnSimEnter(qiThrusterSim& sim) override;
    void OnSimLeave(qiThrusterSim& sim) override;
    float SpeedLimit() const { return m_speed_limit; }

private:
    float m_speed_limit = 0;
};
