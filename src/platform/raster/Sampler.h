#pragma once

#include "platform/raster/State.h"

namespace raster
{

// Colour of a stage's texture at (u, v); lod is log2 of texels per pixel at the top level.
Colour Sample(const Stage& stage, float u, float v, float lod);

}
