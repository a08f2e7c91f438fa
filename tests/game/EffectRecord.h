#pragma once

#include "engine/utils/Array.h"
#include "game/core/Sim.h"
#include "game/core/WorldCues.h"

// Every visual effect the world asks for while a record lives, whatever the
// effects manager makes of it (it keeps none, and without a graphics device it
// spawns nothing). The requests go on to the listener heard before, and the
// world hears the record only while it hears that listener.
class EffectRecord : public qiWorldCueListener
{
public:
    struct sEffect
    {
        unsigned m_kind = 0;
        unsigned m_sim = 0;
        float m_scale = 0;
        KcGenericVector<float> m_position;
        KcGenericUnitQuaternion<float> m_rotation;
    };

    EffectRecord() : m_previous(qcWorldCues::Lookup(qcWorldCues::L_VisualEffects))
    {
        Current() = this;
        qcWorldCues::Subscribe(qcWorldCues::L_VisualEffects, &Heard);
    }
    ~EffectRecord() override
    {
        qcWorldCues::Subscribe(qcWorldCues::L_VisualEffects, m_previous);
        Current() = nullptr;
    }
    EffectRecord(const EffectRecord&) = delete;
    EffectRecord& operator=(const EffectRecord&) = delete;

    const KcArray<sEffect>& Effects() const { return m_effects; }

    void OnVisualEffect(unsigned kind, qiSim& sim, const KcGenericVector<float>& offset,
                        const KcGenericUnitQuaternion<float>& rotation, float scale) override
    {
        m_effects.Add(sEffect{kind, sim.ID(), scale, offset, rotation});
        if (qiWorldCueListener* next = Next()) {
            next->OnVisualEffect(kind, sim, offset, rotation, scale);
        }
    }

private:
    qiWorldCueListener* Next() const { return m_previous ? m_previous() : nullptr; }
    static EffectRecord*& Current()
    {
        static EffectRecord* current = nullptr;
        return current;
    }
    static qiWorldCueListener* Heard()
    {
        EffectRecord* record = Current();
        return record && record->Next() ? record : nullptr;
    }

    qcWorldCues::tLookup m_previous;
    KcArray<sEffect> m_effects;
};
