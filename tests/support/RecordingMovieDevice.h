#pragma once

#include "engine/app/MovieDevice.h"

// A movie device that plays a movie of a set size for as many updates as the
// test gives it, logging its life cycle in the call log, registered by class
// name as a real device is.
class KcRecordingMovieDevice : public KiMovieDevice
{
    KM_DECLARE_CLASS(KcRecordingMovieDevice);

public:
    KcRecordingMovieDevice();
    ~KcRecordingMovieDevice() override;

    void Initialise() override;
    void Terminate() override;
    bool Update() override;
    int Open(const KcString& name, bool looped, bool with_sound) override;
    bool IsPlaying() override { return m_frames_left > 0; }
    KcRect<int> Viewport() override { return m_viewport; }
    void Close() override;
    void SetViewport(const KcRect<int>& rect) override;
    unsigned FrameWidth() override { return m_width; }
    unsigned FrameHeight() override { return m_height; }
    void SetDeviceVolume(float volume) override { m_device_volume = volume; }
    const KcString& Name() const override { return m_name; }

    static KcRecordingMovieDevice* Instance()
    {
        return static_cast<KcRecordingMovieDevice*>(KiMovieDevice::Instance());
    }

    // What the next movie opened is like.
    unsigned m_width = 320;
    unsigned m_height = 240;
    int m_frames = 3;

    KcString m_name;
    int m_frames_left = 0;
    bool m_looped = false;
    KcRect<int> m_viewport;
    float m_device_volume = -1.0f;
};
