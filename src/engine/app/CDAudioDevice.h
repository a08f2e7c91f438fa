#pragma once

#include "engine/utils/Object.h"

// The compact-disc audio device a plug-in implements, created by the class name
// in the game's "cdaudio_device" setting. Operations answer a status: 0
// success, 1 failure (not open, not ready or refused), 2 not supported;
// values go out through the last argument. Times are seconds.
class KiCDAudioDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiCDAudioDevice);

public:
    enum eStatus
    {
        S_Success = 0,
        S_Failure = 1,
        S_Unsupported = 2
    };

    virtual int Open() = 0;
    virtual bool HasCurrentTrack() = 0;
    virtual bool IsOpen() = 0;
    virtual int PlayRange(float from, float to) = 0;
    virtual int PlayTrack(int track) = 0;
    virtual int Play() = 0;
    virtual int Stop() = 0;
    virtual int Pause() = 0;
    virtual int CurrentTrack(int& track) = 0;
    virtual int Position(float& seconds) = 0;
    virtual int TrackPosition(float& seconds) = 0;
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int NumberOfTracks(int& tracks) = 0;
    virtual int Length(float& seconds) = 0;
    virtual int TrackLength(int track, float& seconds) = 0;
    virtual int TrackStart(int track, float& seconds) = 0;
    virtual int TrackEnd(int track, float& seconds) = 0;

    // Null when there is no device.
    static KiCDAudioDevice* Instance() { return m_p_instance; }
    // Makes the device of the named class; false leaves no device and no
    // loaded extension.
    static bool Create(const KcString& class_name);
    // Deletes the device and unloads its extension.
    static void Destroy();

private:
    static KiCDAudioDevice* m_p_instance;
};
