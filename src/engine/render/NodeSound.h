#pragma once

#include "engine/utils/Vector.h"

class KcString;

// A sound of the sound device as the layers below the application drive it:
// scene nodes' positional effects sounds (made here) and windows' cues (made
// through the window shell). The application layer, which owns the sound
// device, installs the maker when the library loads; without it, or without
// a device, no sound is made.
class KiNodeSound
{
public:
    virtual ~KiNodeSound() = default;
    KiNodeSound(const KiNodeSound&) = delete;
    KiNodeSound& operator=(const KiNodeSound&) = delete;

    virtual bool Play(bool loop) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual float Duration() = 0;
    virtual float MaxDistance() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual void SetPriority(int priority) = 0;
    virtual void SetRange(float near_distance, float far_distance) = 0;
    virtual void SetPosition(const KcGenericVector<float>& position) = 0;
    virtual void SetVelocity(const KcGenericVector<float>& velocity) = 0;

    // Makes sounds for requests; null when it cannot.
    class cMaker
    {
    public:
        virtual KiNodeSound* Create(const KcString& request) = 0;

    protected:
        ~cMaker() = default;
    };

    // The caller owns the sound; null without a maker, without a device or
    // when the device makes none.
    static KiNodeSound* Create(const KcString& request);
    // Returns the maker it replaces; null goes back to none.
    static cMaker* Install(cMaker* maker);

protected:
    KiNodeSound() = default;
};
