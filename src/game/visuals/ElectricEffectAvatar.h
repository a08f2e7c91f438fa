#pragma once

#include "engine/render/SceneNode.h"

class KiSim;

// The crackle over a disrupted or infected sim, for a number of seconds, with
// a light of its own.
class qcElectricEffectAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcElectricEffectAvatar);

public:
    qcElectricEffectAvatar() = default;
    qcElectricEffectAvatar(const qcElectricEffectAvatar& other) = default;

    qcElectricEffectAvatar* Clone() const override { return new qcElectricEffectAvatar(*this); }

    // The effect under the sim's avatar; null without one.
    static qcElectricEffectAvatar* Find(const KiSim& sim);
    // Made from the template and put under the sim's avatar, attached for
    // the seconds, at the time given and with its light. Null, with nothing
    // added, when the sim has no avatar or the template makes no effect.
    static qcElectricEffectAvatar* AddTo(KiSim& sim, const char* url, float seconds, float time);

    void Attach(KiSim* sim, float seconds);
    void SetTime(float seconds) { m_time = seconds; }
    // Adds the light as a child node.
    void CreateLight();

    KiSim* Sim() const { return m_p_sim; }
    float Duration() const { return m_duration; }
    float Time() const { return m_time; }

private:
    KiSim* m_p_sim = nullptr;
    float m_duration = 0;
    float m_time = 0;
};
