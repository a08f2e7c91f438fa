#pragma once

#include <cstdint>

namespace d3d7
{

// Results of the layer's calls. Ok is the only success.
enum class Result : int32_t
{
    Ok = 0,
    Generic,
    InvalidParams,
    InvalidObject,
    OutOfMemory,
    Unsupported,
    NotFound,
    SurfaceLost,
    NotLocked,
    AlreadyLocked,
    NoExclusiveMode,
    ExclusiveModeAlreadySet,
    WrongMode,
    InvalidPixelFormat,
    InvalidCaps,
    InvalidSurfaceType,
    NoClipper,
    NoZBuffer,
    InScene,
    NotInScene,
    IndexOutOfRange,
    VertexBufferOptimized,
    VertexBufferLocked,
    InvalidVertexFormat,
    InvalidPrimitiveType,
    InvalidRenderState,
    ConflictingTextureFilter,
    UnsupportedColourOperation,
    UnsupportedAlphaOperation,
    UnsupportedFactorValue,
    TooManyOperations,
    TextureNotFound,
    NotFlippable,
    SurfaceAlreadyAttached,
};

inline bool Succeeded(Result result)
{
    return result == Result::Ok;
}
// The name of a result, for trace lines.
const char* ResultName(Result result);

}
