#pragma once

#include <new>

// Keeps an 8,192-byte reserve and, when an allocation fails, gives it up and
// purges unreferenced resources so that the allocation can be tried again.
class KcNewHandler
{
public:
    // install: also make the handler the C++ new handler. The reserve is taken
    // in every case.
    static void Begin(bool install);
    static void End();
    static bool IsSet();
    // True when it released the reserve, that is when a retry may succeed.
    static bool Handler();

    // What else a failure gives back after the reserve: the resource manager
    // installs its purge as the library loads. Returns the one it replaces.
    typedef void (*Purge)();
    static Purge SetPurge(Purge purge);

private:
    static void OnNewFailure();

    static void* m_p_reserve;
    static bool m_installed;
    static std::new_handler m_previous;
    static Purge m_purge;
};
