#pragma once

#include "engine/app/CDAudioDevice.h"
#include "platform/cdaudio/CDAudio.h"

#include <cstdint>

// The CD-audio device over the CD-audio layer, made by class name
// "mcicdaudio.kcCDAudioDeviceMCI". It opens the drive shared when made, and
// plays and reports positions in seconds. Tracks are numbered from 1.
class kcCDAudioDeviceMCI : public KiCDAudioDevice
{
    KM_DECLARE_CLASS(kcCDAudioDeviceMCI);

public:
    kcCDAudioDeviceMCI();
    ~kcCDAudioDeviceMCI() override;

    int Open() override;
    bool HasCurrentTrack() override;
    bool IsOpen() override;
    int PlayRange(float from, float to) override;
    int PlayTrack(int track) override;
    int Play() override;
    int Stop() override;
    int Pause() override;
    int CurrentTrack(int& track) override;
    int Position(float& seconds) override;
    int TrackPosition(float& seconds) override;
    int Reserved1() override;
    int Reserved2() override;
    int NumberOfTracks(int& tracks) override;
    int Length(float& seconds) override;
    int TrackLength(int track, float& seconds) override;
    int TrackStart(int track, float& seconds) override;
    int TrackEnd(int track, float& seconds) override;

private:
    bool Ready() const;
    bool UsableAndReady() const { return m_usable && Ready(); }
    // An item in milliseconds, of the disc (track 0) or of one track; sets
    // the time format first.
    bool Ms(cdaudio::Item item, int track, uint32_t& ms);
    int SecondsOf(cdaudio::Item item, int track, float& seconds);
    int PlayMs(uint32_t from, uint32_t to);

    uint32_t m_device_id = 0;
    bool m_usable = false;
};
