#pragma once

#include <cstdint>

namespace dsound
{

// Results of the layer's calls. Ok and the Intermediate/NotAllRendered notes
// succeed; everything else is a failure.
enum class Result : int32_t
{
    Ok = 0,
    Intermediate,
    Generic,
    InvalidParam,
    InvalidCall,
    OutOfMemory,
    ControlUnavailable,
    BadFormat,
    BufferLost,
    PriorityLevelNeeded,
    NoDriver,
    AllocatedByOther,
    Uninitialised,
    NoInterface,
    FileNotFound,
    UnknownFileType,
    CannotRender,
    PinNotFound,
    NotStopped,
    Unsupported,
};

inline bool Succeeded(Result result)
{
    return result == Result::Ok || result == Result::Intermediate;
}
// The name of a result, for trace lines; null for a value the layer never gives.
const char* ResultName(Result result);

}
