#pragma once

#include "engine/app/MovieDevice.h"
#include "platform/d3d7/DirectDraw.h"
#include "platform/d3d7/Surface.h"
#include "platform/movie/Movie.h"

#include <memory>

namespace binkmovie
{
class MovieSound;
// Settings from the class's section of the engine configuration.
extern float volume;
extern bool no_thread_io;
}

// Plays movies of the movie reader onto the graphics device's back buffer:
// each frame is decoded into an off-screen surface of the movie's size and
// stretched onto the viewport rectangle. The graphics device's DirectDraw
// objects come by its kmQueryDevice answer and go with its announcements.
class kcMovieDeviceBink : public KiMovieDevice
{
    KM_DECLARE_CLASS(kcMovieDeviceBink);
    KM_DECLARE_PROPERTIES()

public:
    kcMovieDeviceBink();
    ~kcMovieDeviceBink() override;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnPropertiesChanged() override;

    void Initialise() override {}
    void Terminate() override {}
    // Draws the current frame; false once no movie plays.
    bool Update() override;
    int Open(const KcString& name, bool looped, bool with_sound) override;
    bool IsPlaying() override { return m_playing; }
    KcRect<int> Viewport() override { return m_viewport; }
    void Close() override;
    void SetViewport(const KcRect<int>& rect) override;
    unsigned FrameWidth() override { return m_movie ? m_movie->Width() : 0; }
    unsigned FrameHeight() override { return m_movie ? m_movie->Height() : 0; }
    void SetDeviceVolume(float volume) override;
    const KcString& Name() const override { return m_name; }

    // Lock attempts a frame makes on a lost off-screen surface before it is
    // skipped.
    static const int max_restores = 3;

private:
    // Asks the graphics device for its objects; its answer arrives at once.
    void QueryDevice();
    void ReleaseSurfaces();
    // The whole screen of the graphics device.
    static KcRect<int> FullScreen();
    // A new off-screen surface of the movie's size, cleared, with a copy of
    // everything due; closes the movie when the reader cannot write its format.
    void MakeOffScreen();
    // Copies the decoded frame into the off-screen surface; false when the
    // surface could not be locked.
    bool CopyFrame();

    std::unique_ptr<movie::Movie> m_movie;
    std::unique_ptr<binkmovie::MovieSound> m_sound;
    bool m_opened = false;
    bool m_playing = false;
    bool m_loop = false;
    uint32_t m_copy_flags = 0;
    unsigned m_start_ms = 0;
    KcString m_name;
    KcRect<int> m_viewport;
    d3d7::Rect m_dest;
    d3d7::DirectDraw* m_p_ddraw = nullptr;  // the graphics device's own, not counted
    d3d7::Ref<d3d7::Surface> m_primary;
    d3d7::Ref<d3d7::Surface> m_back;
    d3d7::Ref<d3d7::Surface> m_offscreen;
};
