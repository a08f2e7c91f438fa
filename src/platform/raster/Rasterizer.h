#pragma once

#include "platform/raster/Geometry.h"
#include "platform/raster/Image.h"
#include "platform/raster/State.h"

#include <cstddef>
#include <cstdint>

namespace raster
{

enum class DrawResult
{
    Ok,
    IndexOutOfRange,  // an index at or above the vertex count; nothing was drawn
    BadTarget,  // the colour target is not a 565, 555 or 32-bit image, or the depth image is no depth format
};

// The sub-pixel grid: positions snap to 1/256 of a pixel.
constexpr int kSubPixelBits = 8;

// Draws a primitive list into a colour image and an optional depth image. The
// vertices are `vertexCount` records of `layout.Stride()` bytes; with indices,
// `count` indices pick them, otherwise the first `count` vertices are used.
DrawResult Draw(const State& state, const VertexLayout& layout, const uint8_t* vertices, size_t vertexCount,
                Primitive primitive, const uint16_t* indices, size_t count, Image& colour, Image* depth);

bool Passes(Compare compare, uint32_t value, uint32_t reference);

// For tests: true makes every draw take the portable path, pixel by pixel,
// where it would work eight pixels at a time; false restores the choice by the CPU.
void UsePortableSpans(bool portable);

}
