/*
 * Moves the application on by one pass at a time. Tick drains the installed message pump and then
 * ticks the game, and ProgressTick does the same from inside a long load while tick recursion is
 * on. Static initialisers hand the bitmap and client classes the functions they call for this.
 * Sleep waits on the system clock unless a hook replaces it.
 */
#include "engine/app/System.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "engine/app/Game.h"
#include "engine/net/Client.h"
#include "engine/resources/Bitmap.h"
#include "engine/utils/Statistic.h"

bool KnSystem::m_recursion = false;
int KnSystem::m_progress_depth = 0;
KiMessagePump* KnSystem::m_p_pump = nullptr;
KnSystem::tSleepHook KnSystem::m_p_sleep_hook = nullptr;

namespace
{
// Bitmaps report their loads as progress; the result is theirs to ignore.
[[maybe_unused]] const bool progress_hook_installed =
    (KcBitmap::SetProgressHook([] { KnSystem::ProgressTick(); }), true);

// The client keeps the application ticking while its world loads.
[[maybe_unused]] const bool recursion_switch_installed =
    (KcClient::SetTickRecursionSwitch(
         [](bool enable) { enable ? KnSystem::TickRecursionEnable() : KnSystem::TickRecursionDisable(); }),
     true);

// Made on first use, so only a process that loads has it.
KcStatisticTimer& ProgressTimer()
{
    static KcStatisticTimer timer("Progress tick", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}
}  // namespace

bool KnSystem::Drain()
{
    return !m_p_pump || m_p_pump->Drain();
}

bool KnSystem::TickGame()
{
    KcGame* game = KObjectCast<KcGame>(KcApp::Instance());
    if (!game) {
        return false;
    }
    game->Tick();
    return game->QuitRequested();
}

KnSystem::eTickResult KnSystem::Tick()
{
    if (!Drain()) {
        return TR_Quit;
    }
    return TickGame() ? TR_Quit : TR_Continue;
}

KnSystem::eTickResult KnSystem::ProgressTick()
{
    // A game ticked from here may load something and come back in. Only the outermost call starts
    // and stops the timer, so nested time is not measured twice.
    if (m_progress_depth++ == 0) {
        ProgressTimer().Start();
    }
    eTickResult result = TR_Continue;
    if (m_recursion) {
        // The quit is remembered and the game is still ticked, unlike in Tick, which returns
        // before the game once the pump reports a quit.
        const bool quit = !Drain();
        result = (TickGame() || quit) ? TR_Quit : TR_Continue;
    }
    if (--m_progress_depth == 0) {
        ProgressTimer().Stop();
    }
    return result;
}

void KnSystem::Sleep(unsigned milliseconds)
{
    if (m_p_sleep_hook) {
        m_p_sleep_hook(milliseconds);
        return;
    }
    // 1500 milliseconds become 1 second and 500000000 nanoseconds; nanosleep requires the second
    // part to stay below one second.
    timespec wait = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts it, nanosleep writes the time left into its second argument, so the
    // next round sleeps only the rest.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void KnSystem::Sleep(float seconds)
{
    Sleep(static_cast<unsigned>(std::ceil(seconds * 1000.0f)));
}
