/*
 * Drops messages above the current debug level and passes the rest to the engine's trace under the
 * DSAUDIO tag; also puts results into words.
 */
#include "drivers/dsaudio/Trace.h"

#include "engine/utils/Debug.h"

#include <cstdarg>

namespace dsaudio
{

void Trace(unsigned level, const char* format, ...)
{
    if (KDebugLevel() < level) {
        return;
    }
    va_list args;
    va_start(args, format);
    KDebugTraceMessage(level, "DSAUDIO", format, args);
    va_end(args);
}

const char* ResultText(dsound::Result result)
{
    const char* name = dsound::ResultName(result);
    return name ? name : "Unknown error code";
}

}
