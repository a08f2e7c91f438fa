#pragma once

#include "engine/utils/Statistic.h"

// The device's statistics, made when the library loads and gone when it unloads.
namespace glint
{

struct sFrameCounters
{
    unsigned direct_triangles = 0;
    unsigned active_texture_count = 0;
    unsigned active_texture_bytes = 0;
    unsigned texture_changes = 0;
    unsigned surfaces = 0;
    unsigned surface_triangles = 0;
    float passes_average = 0.0f;
};

// Copies a frame's counters into the statistics and zeroes them.
void CloseFrameStatistics(sFrameCounters& counters);
// Captured primitives count straight into the total.
void AddCapturedTriangles(unsigned triangles);
// The running total of texture surface memory.
void AddTextureBytes(int delta);
// Advanced by each closed frame: images remember in which frame they were counted.
unsigned FrameNumber();
// A surface drawn with `passes` passes of `indices` indices.
void CountSurface(sFrameCounters& counters, unsigned indices, unsigned passes);
// Texture loading timers.
KcStatisticTimer& PackTimer();
KcStatisticTimer& SurfaceCreationTimer();
KcNestedStatisticTimer& OverallLoadTimer();

}
