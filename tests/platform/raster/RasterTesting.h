#pragma once

#include "platform/raster/Rasterizer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rastertest
{

// A transformed vertex with a diffuse colour and one coordinate set.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// A vertex in model space with a normal, a diffuse colour and one coordinate set.
struct ModelVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};

inline raster::VertexLayout LayoutOf(const ScreenVertex&)
{
    raster::VertexLayout layout;
    layout.transformed = true;
    layout.diffuse = true;
    layout.coordSets = 1;
    return layout;
}

inline raster::VertexLayout LayoutOf(const ModelVertex&)
{
    raster::VertexLayout layout;
    layout.normal = true;
    layout.diffuse = true;
    layout.coordSets = 1;
    return layout;
}

// A colour target with a depth buffer and a state that draws everything: no
// culling, no depth test.
struct Canvas
{
    raster::Image colour;
    raster::Image depth;
    raster::State state;

    explicit Canvas(int width = 64, int height = 64, raster::Format format = raster::Format::XRGB8888)
    {
        colour.Create(format, width, height);
        depth.Create(raster::Format::Z24X8, width, height);
        depth.Fill(0, 0, width, height, 0xFFFFFF);
        state.viewport = {0, 0, width, height, 0, 1};
        state.cull = raster::Cull::None;
        state.depth = raster::DepthMode::Off;
    }

    template<typename Vertex>
    raster::DrawResult Draw(const std::vector<Vertex>& vertices, raster::Primitive primitive,
                            const std::vector<uint16_t>& indices = {})
    {
        const raster::VertexLayout layout = LayoutOf(Vertex{});
        return raster::Draw(state, layout, reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size(),
                            primitive, indices.empty() ? nullptr : indices.data(),
                            indices.empty() ? vertices.size() : indices.size(), colour, &depth);
    }

    uint32_t Pixel(int x, int y) const { return colour.ReadRaw(x, y) & 0xFFFFFF; }

    std::vector<uint8_t> Rgb() const
    {
        std::vector<uint8_t> rgb;
        for (int y = 0; y < colour.Height(); ++y) {
            for (int x = 0; x < colour.Width(); ++x) {
                const uint32_t p = raster::Encode(raster::Format::XRGB8888, colour.Read(x, y));
                rgb.push_back(static_cast<uint8_t>(p >> 16));
                rgb.push_back(static_cast<uint8_t>(p >> 8));
                rgb.push_back(static_cast<uint8_t>(p));
            }
        }
        return rgb;
    }
};

// A quad of two triangles over [x0, x1) x [y0, y1) in one colour at depth z.
inline std::vector<ScreenVertex> Quad(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f)
{
    return {{x0, y0, z, 1, colour, 0, 0}, {x1, y0, z, 1, colour, 1, 0}, {x1, y1, z, 1, colour, 1, 1},
            {x0, y0, z, 1, colour, 0, 0}, {x1, y1, z, 1, colour, 1, 1}, {x0, y1, z, 1, colour, 0, 1}};
}

}
