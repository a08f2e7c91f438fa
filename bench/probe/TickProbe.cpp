// Preloaded into the dedicated server by the server process benchmark: each
// time the process's main thread wakes from a sleep (the server sleeps once a
// tick), the monotonic time in nanoseconds is appended to the file that the
// variable TARN_TICK_PROBE names, one line each.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
typedef int (*tNanosleep)(const timespec*, timespec*);

int OpenProbe()
{
    const char* path = std::getenv("TARN_TICK_PROBE");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
}
}  // namespace

extern "C" int nanosleep(const timespec* wait, timespec* left)
{
    static const tNanosleep next = reinterpret_cast<tNanosleep>(dlsym(RTLD_NEXT, "nanosleep"));
    static const int probe = OpenProbe();
    if (!next) {
        return -1;
    }
    const int result = next(wait, left);
    if (probe >= 0 && syscall(SYS_gettid) == getpid()) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[32];
        const int length =
            std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        if (length > 0 && write(probe, line, static_cast<size_t>(length)) < 0) {
            // A lost sample only shortens the record.
        }
    }
    return result;
}
