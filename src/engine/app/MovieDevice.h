#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"

// The full-screen movie player a plug-in implements, created by the class
// name in the game's "movie_device" setting. One at most.
class KiMovieDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiMovieDevice);
    KM_DECLARE_PROPERTIES()

public:
    // Applies the "volume" setting.
    void OnPropertiesChanged() override;

    virtual void Initialise() = 0;
    virtual void Terminate() = 0;
    // Once a frame while a movie plays: shows the next frame when it is due.
    virtual bool Update() = 0;
    // Opens and starts the named movie; 0 on success, non-zero when one is
    // already playing or the file cannot be opened.
    virtual int Open(const KcString& name, bool looped, bool with_sound) = 0;
    virtual bool IsPlaying() = 0;
    virtual KcRect<int> Viewport() = 0;
    virtual void Close() = 0;
    // Where frames go on the screen; ignored with no movie open.
    virtual void SetViewport(const KcRect<int>& rect) = 0;
    virtual unsigned FrameWidth() = 0;
    virtual unsigned FrameHeight() = 0;
    virtual void SetDeviceVolume(float volume) = 0;
    // The name given to the last successful Open; empty while none.
    virtual const KcString& Name() const = 0;

    // The playing movie's size, 0 when none plays.
    unsigned Width();
    unsigned Height();
    // Frames at their own size with the top left corner at (x, y).
    void FitViewport(unsigned x, unsigned y);
    // Frames over the graphics engine's viewport.
    void FullScreenViewport();
    // Sets the device's volume and keeps it as the setting.
    void SetVolume(float volume);
    static float Volume() { return m_volume; }

    // Null when there is no device.
    static KiMovieDevice* Instance() { return m_p_instance; }
    // Makes the device of the named class; false leaves no device and no
    // loaded extension.
    static bool Create(const KcString& class_name);
    // Deletes the device and unloads its extension.
    static void Destroy();

    static float m_volume;

private:
    static KiMovieDevice* m_p_instance;
};
