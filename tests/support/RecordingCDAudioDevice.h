#pragma once

#include "engine/app/CDAudioDevice.h"

// A CD-audio device with no disc that logs its creation and destruction in
// the call log, registered by class name as a real device is.
class KcRecordingCDAudioDevice : public KiCDAudioDevice
{
    KM_DECLARE_CLASS(KcRecordingCDAudioDevice);

public:
    KcRecordingCDAudioDevice();
    ~KcRecordingCDAudioDevice() override;

    int Open() override { return S_Failure; }
    bool HasCurrentTrack() override { return false; }
    bool IsOpen() override { return false; }
    int PlayRange(float, float) override { return S_Failure; }
    int PlayTrack(int) override { return S_Failure; }
    int Play() override { return S_Failure; }
    int Stop() override { return S_Failure; }
    int Pause() override { return S_Failure; }
    int CurrentTrack(int&) override { return S_Failure; }
    int Position(float&) override { return S_Failure; }
    int TrackPosition(float&) override { return S_Failure; }
    int Reserved1() override { return S_Unsupported; }
    int Reserved2() override { return S_Unsupported; }
    int NumberOfTracks(int&) override { return S_Failure; }
    int Length(float&) override { return S_Failure; }
    int TrackLength(int, float&) override { return S_Failure; }
    int TrackStart(int, float&) override { return S_Failure; }
    int TrackEnd(int, float&) override { return S_Failure; }
};
