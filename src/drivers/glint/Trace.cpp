/*
 * Forwards printf-style text under the GLINT tag to the engine's debug trace when the debug level
 * reaches the message's level, and names d3d7 results.
 */
#include "drivers/glint/Trace.h"

#include "engine/utils/Debug.h"

#include <cstring>

namespace glint
{

void Trace(unsigned level, const char* format, ...)
{
    if (KDebugLevel() < level) {
        return;
    }
    va_list args;
    va_start(args, format);
    KDebugTraceMessage(level, "GLINT", format, args);
    va_end(args);
}

const char* ResultText(d3d7::Result result)
{
    return result == d3d7::Result::Ok ? "Unknown error code" : d3d7::ResultName(result);
}

}
