#pragma once

#include <cstdint>

#include "engine/app/App.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/utils/List.h"
#include "engine/utils/Timer.h"

class KiScreen;
class KcScreenOverlayManager;

// The windowed application: one Tick is one frame over a stack of screens,
// followed by the debug screen. Screens change only through requests queued
// here and carried out at the start of the next frame, so that no screen is
// replaced while its own code runs.
class KcGame : public KcApp
{
    KM_DECLARE_CLASS(KcGame);
    KM_DECLARE_PROPERTIES()

public:
    KcGame();
    ~KcGame() override;

    KcObject* Clone() const override { return new KcGame(); }
    // The running application when it is a game; else null.
    static KcGame* Instance() { return dynamic_cast<KcGame*>(KcApp::Instance()); }
    // A saved game's engine part: the script globals, the script states, then
    // the application's own part.
    void Serialise(KcArchive& archive) override;

    // Reads the session name and server address from the command line.
    virtual void PreInitialise();
    // Starts the devices "tarn.ini" names and the services over them; false
    // after releasing what it started.
    virtual bool Initialise(void* window);
    // Stops everything Initialise started, newest first.
    virtual void Terminate();
    virtual void OnMoveWindow();
    // The window lost the focus: screens and devices stop until OnRestore.
    virtual void OnSuspend();
    virtual void OnRestore();
    // One frame.
    virtual void Tick();

    // Picks the driver and mode the settings ask for, or the nearest offered,
    // and starts the graphics device with them; the settings are rewritten
    // with the choice. False only when the choice failed and the old mode
    // could not be brought back.
    bool RestartGraphics();

    void* WindowHandle() const { return m_p_window; }
    const KcString& SessionName() const { return m_session_name; }
    void SetSessionName(const KcString& name) { m_session_name = name; }
    const KcString& ServerAddress() const { return m_server_address; }
    static const KcString& NetworkDevice() { return m_network_device; }
    static int FullScreen() { return m_full_screen ? 1 : 0; }
    static int Width() { return m_width; }
    static void SetWidth(int width) { m_width = width; }
    static int Height() { return m_height; }
    static void SetHeight(int height) { m_height = height; }
    static int BitDepth() { return m_bit_depth; }

    void RequestQuit() { m_quit_requested = true; }
    bool QuitRequested() const { return m_quit_requested; }
    bool IsSuspended() const { return m_suspended; }
    bool IsInitialised() const { return m_initialised; }

    // Each queues one request for the next frame. The game owns every screen
    // on its stack, a screen handed in included.
    void SetScreen(const KcString& class_name);
    void PushScreen(const KcString& class_name);
    void PushScreen(KiScreen* screen);
    void PopScreen();
    void AddOverlayScreen(const KcString& class_name);
    void RemoveLastOverlay();
    void RemoveOverlaysAfter(const KcString& class_name);
    void PopScreensTo(const KcString& class_name);
    // Drops the pending requests and queues a pop for every screen.
    void ClearAllScreens();

    // The screen on top or null.
    KiScreen* CurrentScreen() const { return m_screens.Head() ? KcStack<KiScreen*>::Value(m_screens.Head()) : nullptr; }
    const KcStack<KiScreen*>& Screens() const { return m_screens; }
    KcScreenOverlayManager* DebugScreen() const { return m_p_debug_screen; }

    // 0, or one below 1e-6 in size, removes the limit.
    void SetFrameRateLimit(float frames_per_second);
    float FrameRateLimit() const;

    // The settings of the "KcGame" section.
    static KcString m_graphics_device;
    static KcString m_sound_device;
    static KcString m_network_device;
    static KcString m_input_device;
    static KcString m_cdaudio_device;
    static KcString m_movie_device;
    static bool m_disable_sound;
    static bool m_full_screen;
    static int m_width;
    static int m_height;
    static int m_bit_depth;
    static KcString m_video_driver;

protected:
    enum eScreenOperation
    {
        SO_Push = 0,
        SO_Pop = 1,
        SO_Set = 2,
        SO_Overlay = 3,
        SO_RemoveLastOverlay = 4,
        SO_RemoveOverlaysAfter = 5,
        SO_PopTo = 6
    };

    // Pops every screen at once, without the queue.
    void PopAllScreens();

    bool m_initialised = false;
    bool m_suspended = true;
    bool m_quit_requested = false;
    KcScreenOverlayManager* m_p_debug_screen = nullptr;

private:
    struct sScreenOperation
    {
        KcString m_class_name;
        KiScreen* m_p_screen;
        int m_operation;
    };

    bool StartDevices(void* window);
    bool StartGraphics(void* window);
    bool StartInput(void* window);
    bool StartSound(void* window);
    void StartOptionalDevices();
    void StartDebugScreen();
    // Releases the devices, newest first.
    void ReleaseDevices();
    void StopDebugScreen();
    // Delivers a pending activation, then the event to the top screen and the
    // debug screen.
    void TellScreens(void (KiScreen::*event)());
    bool SameModeAsCurrent() const;
    // The driver and mode settings back to the current ones, saved.
    void Revert();
    // Terminates the device when running and starts it on the driver, in
    // the mode given or in a window without one.
    static bool Apply(KiGraphicsDevice& device, const KiGraphicsDevice::Driver& driver,
                      const KiGraphicsDevice::DisplayMode* mode);
    // The chosen driver and mode become current and go into the settings.
    void Commit(const KcString& driver, const KiGraphicsDevice::DisplayMode& mode);
    bool RestoreOldMode(const KcList<KiGraphicsDevice::Driver>& drivers);

    void Queue(int operation, const KcString& class_name, KiScreen* screen = nullptr);
    // start: the clock's reading as the frame began.
    void TickFrame(std::uint64_t start);
    void TickScreens();
    void DeliverActivation();
    // Whether there were any.
    bool ResolvePendingScreenOperations();
    void DoOperation(const sScreenOperation& operation);
    void DoPushScreen(const KcString& class_name);
    void DoPushScreen(KiScreen* screen);
    void DoPopScreen();
    void DoOverlayScreen(const KcString& class_name);
    void DoRemoveLastOverlay();
    void DoRemoveOverlaysAfter(const KcString& class_name);
    void DoPopScreensTo(const KcString& class_name);
    // The top screen as an overlay manager; null (recording 0x50002) when it
    // is none.
    KcScreenOverlayManager* TopOverlayManager();
    // Deletes the screen, or, inside a nested frame, keeps it until the
    // outermost frame ends, since its code may still be running below.
    void Retire(KiScreen* screen);
    void DeleteRetired();

    bool m_sound_initialised = false;
    bool m_input_initialised = false;
    void* m_p_window = nullptr;
    KcString m_session_name;
    KcString m_server_address;
    int m_current_width = 0;
    int m_current_height = 0;
    int m_current_bit_depth = 0;
    KcString m_current_driver;
    bool m_mode_set = false;
    KcTimer m_frame_timer;
    float m_minimum_frame_time = 0.0f;
    KcStack<KiScreen*> m_screens;
    bool m_activation_pending = false;
    KcList<sScreenOperation> m_pending;
    KcList<KiScreen*> m_retired;
    int m_tick_depth = 0;
};
