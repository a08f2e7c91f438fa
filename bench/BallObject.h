#pragma once

// Tessellated balls for the hull benchmarks: ship hulls are closed surfaces.

#include "engine/resources/LWO.h"
#include "engine/resources/MemoryFile.h"

#include <cmath>
#include <cstdint>
#include <string>

// A latitude and longitude grid of quads, split into triangles on loading
// (fewer at the poles); 24 rings of 22 give about a thousand triangles.
inline std::string BallObject(unsigned rings, unsigned segments, float radius)
{
    KcLWO lwo;
    lwo.SurfaceNames().Add(KcString("hull"));
    for (unsigned r = 0; r <= rings; ++r) {
        const float theta = KMathPi * static_cast<float>(r) / static_cast<float>(rings);
        for (unsigned s = 0; s < segments; ++s) {
            const float phi = 2 * KMathPi * static_cast<float>(s) / static_cast<float>(segments);
            lwo.Points().Add(KcGenericVector<float>(std::sin(theta) * std::cos(phi), std::cos(theta),
                                                    std::sin(theta) * std::sin(phi)) *
                             radius);
        }
    }
    for (unsigned r = 0; r < rings; ++r)
        for (unsigned s = 0; s < segments; ++s) {
            const unsigned next = (s + 1) % segments;
            KcLWO::sPolygon quad;
            for (unsigned corner :
                 {r * segments + s, r * segments + next, (r + 1) * segments + next, (r + 1) * segments + s})
                quad.m_vertices.Add(static_cast<std::uint16_t>(corner));
            quad.m_vertex_count = 4;
            lwo.Polygons().Add(quad);
        }

    class cSavedFile : public KcMemoryFile
    {
    public:
        const char* Bytes() const { return reinterpret_cast<const char*>(Buffer()); }
    } saved;
    saved.Open(nullptr, KiFile::mode_write, 0, false);
    lwo.SaveLWO(saved);
    return std::string(saved.Bytes(), saved.Size());
}
