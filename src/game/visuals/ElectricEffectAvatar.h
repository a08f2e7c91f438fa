#pragma once

#include "engine/render/ParticleEmitterNode.h"

class KcLightNode;
class KiSim;
class qcDisruptorDynamics;

// The crackle over a disrupted or infected sim: bolts along the edges of the
// sim's models, under a blue light that jumps from bolt to bolt until the
// effect's time is over. A duration of 0 has no end.
class qcElectricEffectAvatar : public KcParticleEmitterNode
{
    KM_DECLARE_CLASS(qcElectricEffectAvatar);

public:
    qcElectricEffectAvatar();
    // The duration, a light of its own and an age of 0.
    qcElectricEffectAvatar(const qcElectricEffectAvatar& other);
    ~qcElectricEffectAvatar() override;

    qcElectricEffectAvatar* Clone() const override { return new qcElectricEffectAvatar(*this); }
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;

    // The effect under the sim's avatar; null without one.
    static qcElectricEffectAvatar* Find(const KiSim& sim);
    // Made from the template and put under the sim's avatar: attached with
    // the size divisor, for the seconds given, with a light while it has an
    // end. Null, with nothing added, when the sim has no avatar or the
    // template makes no effect.
    static qcElectricEffectAvatar* AddTo(KiSim& sim, const char* url, float divisor, float seconds);

    // Collects the edges of the sim's models into the dynamics and widens
    // the bolts with the sim's radius over the divisor.
    void Attach(KiSim& sim, float divisor);
    // A new duration, counted from now, and the emitter's time.
    void SetTime(float seconds);
    // Replaces the light with a new one.
    void CreateLight();
    void RemoveLight();

    float Age() const { return m_age; }
    float Duration() const { return m_duration; }
    KcLightNode* Light() const { return m_p_light; }
    qcDisruptorDynamics* Dynamics() const;

private:
    void PlaceLight();

    float m_age;
    float m_duration;
    KcLightNode* m_p_light;
};
