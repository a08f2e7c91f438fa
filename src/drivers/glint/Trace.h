#pragma once

#include "platform/d3d7/Result.h"

namespace glint
{

// Trace levels: 0 failed calls, 1 fatal configuration, 2 warnings, 3 progress,
// 4 configuration detail, 5 format and capability detail.
void Trace(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The layer's name of a result; "Unknown error code" for success and unknown values.
const char* ResultText(d3d7::Result result);

}
