/*
 * Publishes the driver's rendering counts through the engine's graphics statistics. CountSurface
 * gathers surfaces into a frame's counters, and CloseFrameStatistics copies those counters out,
 * clears them and advances the frame number. Texture bytes and captured triangles bypass the
 * counters and go straight to their statistics.
 */
#include "drivers/glint/Statistics.h"

#include "engine/render/Model.h"

namespace glint
{

namespace
{

// The engine's graphics group outlives the device library, which may be unloaded first.
KcStatisticComposite& g_graphics = KGraphicsStatistics();
KcStatistic g_total_triangles("Total triangle count", &g_graphics);
KcStatistic g_direct_triangles("Direct triangle count", &g_graphics);
KcStatistic g_texture_bytes("Texture bytes", &g_graphics);
KcStatistic g_active_textures("Active texture count", &g_graphics);
KcStatistic g_texture_changes("Texture change count", &g_graphics);
KcStatistic g_active_texture_bytes("Active texture bytes", &g_graphics);
KcStatistic g_surfaces("Surface count", &g_graphics);
KcStatistic g_surface_triangles("Surface triangle count", &g_graphics);
KcStatistic g_passes("Passes per surface tri", &g_graphics);
KcStatistic g_throughput("Triangle throughput", &g_graphics);
KcStatisticTimer g_pack_timer("Texture pack/upload", KcStatisticRegistry::Instance().LoadTimer());
KcStatisticTimer g_creation_timer("Texture surface creation", KcStatisticRegistry::Instance().LoadTimer());
unsigned g_frame_number = 0;

}

void CloseFrameStatistics(sFrameCounters& c)
{
    g_active_texture_bytes.SetValue(static_cast<int>(c.active_texture_bytes));
    g_active_textures.SetValue(static_cast<int>(c.active_texture_count));
    g_texture_changes.SetValue(static_cast<int>(c.texture_changes));
    g_surfaces.SetValue(static_cast<int>(c.surfaces));
    g_surface_triangles.SetValue(static_cast<int>(c.surface_triangles));
    // The conversion truncates, so an average of 1.67 passes is shown as 1.
    g_passes.SetValue(static_cast<int>(c.passes_average));
    g_direct_triangles.SetValue(static_cast<int>(c.direct_triangles));
    c = sFrameCounters();
    ++g_frame_number;
    // Adds the published values, because the counters are already cleared. This replaces the old
    // total, including whatever AddCapturedTriangles had added to it.
    g_total_triangles.SetValue(g_direct_triangles.Value() + g_surface_triangles.Value());
}

void AddCapturedTriangles(unsigned triangles)
{
    g_total_triangles.IncrementValue(static_cast<int>(triangles));
}

void AddTextureBytes(int delta)
{
    g_texture_bytes.IncrementValue(delta);
}

unsigned FrameNumber()
{
    return g_frame_number;
}

void CountSurface(sFrameCounters& c, unsigned indices, unsigned passes)
{
    ++c.surfaces;
    // Counts triangles as drawn, once per pass: 300 indices in 2 passes make 200.
    const unsigned t = indices / 3 * passes;
    // Keeps an average weighted by drawn triangles. After 100 triangles at 1 pass, 200 more at 2
    // give (100 + 400) / 300 = 1.67. The test avoids dividing by zero when nothing has been drawn.
    if (c.surface_triangles + t > 0) {
        c.passes_average = (static_cast<float>(c.surface_triangles) * c.passes_average +
                            static_cast<float>(passes) * static_cast<float>(t)) /
                           static_cast<float>(c.surface_triangles + t);
    }
    // Has to come after the average, which needs the count from before this surface.
    c.surface_triangles += t;
}

KcStatisticTimer& PackTimer()
{
    return g_pack_timer;
}

KcStatisticTimer& SurfaceCreationTimer()
{
    return g_creation_timer;
}

KcNestedStatisticTimer& OverallLoadTimer()
{
    // Built on the first call, unlike the two timers above, which are built when the library
    // loads.
    static KcNestedStatisticTimer timer("Overall texture load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

}
