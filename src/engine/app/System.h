#pragma once

// Where the system's message queue comes from: the launcher installs one over
// its window, tests install a scripted one, so the engine itself needs no
// window system.
class KiMessagePump
{
public:
    virtual ~KiMessagePump() = default;
    // Handles every waiting message; false as soon as the quit message comes.
    virtual bool Drain() = 0;
};

// The launcher's main loop and the pump for long loads. No instances.
class KnSystem
{
public:
    enum eTickResult
    {
        TR_Continue = 0,
        TR_Quit = 1
    };

    // One pass of the launcher's loop: drains the messages, then ticks a game.
    static eTickResult Tick();
    // From inside long loads; does nothing unless tick recursion is on.
    static eTickResult ProgressTick();
    static void TickRecursionEnable() { m_recursion = true; }
    static void TickRecursionDisable() { m_recursion = false; }

    static void Sleep(unsigned milliseconds);
    // Sleeps the seconds rounded up to whole milliseconds.
    static void Sleep(float seconds);

    // Null drains nothing. The caller keeps ownership.
    static void SetMessagePump(KiMessagePump* pump) { m_p_pump = pump; }
    typedef void (*tSleepHook)(unsigned milliseconds);
    // Every sleep goes through the hook instead when one is set; for tests.
    static void SetSleepHook(tSleepHook hook) { m_p_sleep_hook = hook; }

private:
    static bool Drain();
    // Ticks the application when it is a game; true when it asked to quit.
    static bool TickGame();

    static bool m_recursion;
    static int m_progress_depth;
    static KiMessagePump* m_p_pump;
    static tSleepHook m_p_sleep_hook;
};
