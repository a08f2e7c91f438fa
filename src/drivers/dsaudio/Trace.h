#pragma once

#include "platform/dsound/Result.h"

namespace dsaudio
{

// Trace levels: 1 failed calls, 2 warnings, 3 progress.
void Trace(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The layer's name of a result; "Unknown error code" for values it never gives.
const char* ResultText(dsound::Result result);

}
