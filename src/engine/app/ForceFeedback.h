#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"

// A force-feedback effect as the input device made it.
class KiForceFeedback
{
public:
    // Flag 2: a strength is given; flag 4: a direction is given.
    virtual void Play(unsigned flags, float strength, const KcGenericVector<float>& direction) = 0;
    virtual void Stop() = 0;
    // The effect's length in seconds.
    virtual float Duration() = 0;

protected:
    ~KiForceFeedback() = default;
};

// An effect made from an INI template: it asks the input device for the
// device's effect and plays it, keeping a game-time countdown so that an
// effect played every frame is not restarted by each call. The device owns
// the effect object.
class KcForceFeedback : public KcObject
{
    KM_DECLARE_CLASS(KcForceFeedback);
    KM_DECLARE_PROPERTIES();

public:
    // Null for a missing template and for one of another class.
    static KcForceFeedback* Create(const KcString& url);

    void OnPropertiesChanged() override;

    // Flag 1 starts the effect even while it runs.
    void Play(unsigned flags, float strength, const KcGenericVector<float>& direction);
    void Play();
    void Play(float strength);
    void Play(float strength, const KcGenericVector<float>& direction);

    float Remaining() const { return m_remaining; }

    // -1 when idle.
    float m_remaining = -1.0f;
    bool m_infinite = false;
    KcString m_url;
    KiForceFeedback* m_p_effect = nullptr;
};
