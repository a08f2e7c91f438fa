#pragma once

// LightWave objects for the hull tests, written with the independent writer,
// and hulls loaded from them without the resource manager.

#include "engine/resources/MemoryFile.h"
#include "engine/world/HullMesh.h"

#include "support/LWOWriter.h"

#include <random>
#include <string>
#include <vector>

namespace KnHullTesting
{

using tPoints = std::vector<sLWOWriterPoint>;
using tPolygons = std::vector<sLWOWriterPolygon>;

inline std::string Object(const tPoints& points, const tPolygons& polygons)
{
    return KcLWOWriter().Points(points).SurfaceNames({"hull"}).Polygons(polygons).Bytes();
}

// Side 2 around the origin, six quads facing out.
inline std::string Cube()
{
    const tPoints points = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const tPolygons quads = {{{0, 3, 2, 1}, 1}, {{4, 5, 6, 7}, 1}, {{0, 1, 5, 4}, 1},
                             {{2, 3, 7, 6}, 1}, {{1, 2, 6, 5}, 1}, {{0, 4, 7, 3}, 1}};
    return Object(points, quads);
}

inline std::string Tetrahedron()
{
    const tPoints points = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    const tPolygons faces = {{{0, 2, 1}, 1}, {{0, 1, 3}, 1}, {{0, 3, 2}, 1}, {{1, 2, 3}, 1}};
    return Object(points, faces);
}

// Collinear corners, a repeated corner, and polygons too small to be triangles.
inline std::string DegenerateOnly()
{
    const tPoints points = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 0, 0}};
    const tPolygons polygons = {{{0, 1, 2}, 1}, {{0, 0, 3}, 1}, {{3, 3, 3}, 1}, {{0, 3}, 1}, {{1}, 1}};
    return Object(points, polygons);
}

// Separate small triangles scattered through a cube of the given half side.
inline std::string Soup(std::mt19937& rng, unsigned count, float range, float size)
{
    std::uniform_real_distribution<float> place(-range, range);
    std::uniform_real_distribution<float> corner(-size, size);
    tPoints points;
    tPolygons triangles;
    for (unsigned i = 0; i < count; ++i) {
        const float x = place(rng), y = place(rng), z = place(rng);
        std::vector<std::uint16_t> corners;
        for (int k = 0; k < 3; ++k) {
            corners.push_back(static_cast<std::uint16_t>(points.size()));
            points.push_back({x + corner(rng), y + corner(rng), z + corner(rng)});
        }
        triangles.push_back({corners, 1});
    }
    return Object(points, triangles);
}

// The answer of Load, with the hull filled from the bytes.
inline bool Load(KcHullMesh& hull, std::string bytes)
{
    KcMemoryFile file;
    if (!file.Open(reinterpret_cast<unsigned char*>(bytes.data()), KiFile::mode_read,
                   static_cast<unsigned>(bytes.size()), false))
        return false;
    return hull.Load(&file);
}

}  // namespace KnHullTesting
