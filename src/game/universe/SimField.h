#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"
#include "game/core/Singleton.h"

class KcWorld;
class KiSceneNode;
class qcFieldSim;

// A fixed pool of small sims kept around the player's focus: sims that fall
// behind go back to the pool, pooled sims are placed again ahead of the
// player's motion, so that a few dozen sims look like an endless field.
// Holders switch it on and off; activation is counted. While it is on, the
// active star system draws its particle node around the camera.
class qiSimField : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(qiSimField);
    KM_DECLARE_PROPERTIES()

    qiSimField();
    qiSimField(const qiSimField&) = delete;
    qiSimField& operator=(const qiSimField&) = delete;
    // Active sims stay with their world, no longer owned.
    ~qiSimField() override;

    // Builds the pool and the particle node afresh.
    void OnPropertiesChanged() override;

    void Activate();
    // Stops at 0, so a holder that leaves after a Reset changes nothing.
    void Deactivate();
    // Off and empty at once; the holders' own marks stay as they are.
    void Reset();
    // Once a frame: recycles the sims that fell behind and, while on, places
    // the pool around the player's focus.
    void Tick();
    // Out of its world and back into the pool, its hit points restored. A
    // sim the field does not hold as active is left alone.
    void RecycleSim(qcFieldSim* sim);
    // A sim of the field that is being deleted leaves the field's lists.
    void ForgetSim(const qcFieldSim* sim);

    unsigned ActivationCount() const { return m_activation_count; }
    KiSceneNode* ParticleNode() const { return m_p_particle_node; }
    const KcCompactArray<qcFieldSim*>& ActiveSims() const { return m_active_sims; }
    const KcCompactArray<qcFieldSim*>& FreeSims() const { return m_free_sims; }
    float JumpDistance() const { return m_jump_distance; }

    typedef KcGenericVector<float> tVector;
    typedef KcGenericVector<double> tPosition;

private:
    void DeletePool();
    void CreateParticleNode();
    bool CreateFieldSim();
    void RemoveParticleNode();
    void RecycleAll();
    void RecycleFarSims(const tPosition& focus);
    // Within 1.1 field radii of the focus, along every axis and in all.
    static bool IsNear(const qcFieldSim& sim, const tPosition& focus);
    void PlaceSim(KcWorld& world, qcFieldSim& sim, const tPosition& focus, float speed, const tVector& direction);
    // A direction about the forward axis, of about unit length.
    static tVector AheadOffset(float speed, const tVector& forward);
    void RandomiseMotion(qcFieldSim& sim) const;
    float SpinRate(float radius) const;
    static bool Remove(KcCompactArray<qcFieldSim*>& sims, const qcFieldSim* sim);

    KcArray<KcString> m_sim_templates;
    int m_count = 0;
    KcString m_particle_field;
    float m_min_radius = 50;
    float m_max_radius = 50;
    float m_min_rotation_rate = 0;
    float m_max_rotation_rate = 0;
    float m_min_speed = 0;
    float m_max_speed = 0;
    float m_max_clump_size = 1;
    KiSceneNode* m_p_particle_node = nullptr;
    KcCompactArray<qcFieldSim*> m_active_sims;
    KcCompactArray<qcFieldSim*> m_free_sims;
    unsigned m_activation_count = 0;
    float m_jump_distance = 5000;
};

// The asteroid field of the game, configured by "ini:/fields/asteroid".
class qcAsteroidField : public qiSimField, public qcSingleton<qcAsteroidField>
{
    KM_DECLARE_CLASS(qcAsteroidField);

    qcAsteroidField();
    using qcSingleton::Create;
};

template<>
qcAsteroidField* qcSingleton<qcAsteroidField>::m_p_instance;

// The debris field of the game, configured by "ini:/fields/debris".
class qcDebrisField : public qiSimField, public qcSingleton<qcDebrisField>
{
    KM_DECLARE_CLASS(qcDebrisField);

    qcDebrisField();
    using qcSingleton::Create;
};

template<>
qcDebrisField* qcSingleton<qcDebrisField>::m_p_instance;

// A holder's change: on activates the field, off deactivates it; nothing
// without the field.
void QSwitchField(qiSimField* field, bool on);
