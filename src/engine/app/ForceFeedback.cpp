/*
 * Plays the input device's force-feedback effect under a countdown in game time.
 * OnPropertiesChanged asks the device for the effect; while there is none, Play returns at once.
 * The short Play overloads set the start flag, so they restart the effect each time, while a
 * caller that leaves the flag out may call every frame.
 */
#include "engine/app/ForceFeedback.h"

#include "engine/app/InputDevice.h"
#include "engine/utils/NativeTime.h"

KM_DEFINE_CLASS(KcForceFeedback, KcObject);

KM_BEGIN_PROPERTIES(KcForceFeedback)
KM_PROPERTY(KcForceFeedback, m_infinite, "infinite", KtBool, 3),
    KM_PROPERTY(KcForceFeedback, m_url, "url", KtString, 3), KM_END_PROPERTIES(KcForceFeedback, KcObject);

namespace
{
const unsigned flag_start = 1;
const unsigned flag_strength = 2;
const unsigned flag_direction = 4;
}  // namespace

KcForceFeedback* KcForceFeedback::Create(const KcString& url)
{
    KcObject* object = KcObject::Create(url);
    if (object && !object->IsKindOf(StaticClass())) {
        delete object;
        return nullptr;
    }
    return static_cast<KcForceFeedback*>(object);
}

void KcForceFeedback::OnPropertiesChanged()
{
    if (KiInputDevice* device = KiInputDevice::Instance()) {
        device->CreateForceFeedbackEffect(m_url, m_p_effect);
    }
}

void KcForceFeedback::Play(unsigned flags, float strength, const KcGenericVector<float>& direction)
{
    if (!m_p_effect) {
        return;
    }
    // The countdown moves in these calls alone. With a length of 0.5 s and frames of 0.02 s, the
    // first call plays, the following ones return while time is left, and once it drops below 0 an
    // infinite effect starts again.
    if (!(flags & flag_start) && m_remaining != -1.0f) {
        m_remaining -= KnTimeWin32::GameDeltaTimeSeconds();
        if (m_remaining >= 0.0f) {
            return;
        }
        if (!m_infinite) {
            // Run out: this call is silent, the next one starts it again.
            m_remaining = -1.0f;
            return;
        }
        // Strength 0 ends an infinite effect when its repeat is due, not in the middle.
        if (strength <= 0.0f) {
            m_p_effect->Stop();
            return;
        }
        flags |= flag_start;
    }
    if (strength <= 0.0f) {
        return;
    }
    m_remaining = m_p_effect->Duration();
    m_p_effect->Play(flags, strength, direction);
}

void KcForceFeedback::Play()
{
    Play(flag_start, 1.0f, KcGenericVector<float>(0.0f, 0.0f, 0.0f));
}

void KcForceFeedback::Play(float strength)
{
    Play(flag_start | flag_strength, strength, KcGenericVector<float>(0.0f, 0.0f, 0.0f));
}

void KcForceFeedback::Play(float strength, const KcGenericVector<float>& direction)
{
    Play(flag_start | flag_direction, strength, direction);
}
