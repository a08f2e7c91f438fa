// The rasterizer at 800 x 600 on one core: a depth-tested flat fill of the whole
// target (at one depth, and sloped) against memset of the same colour and depth
// bytes, then bilinear-textured, modulated triangles and small triangles, each
// against Mesa's llvmpipe drawing the same triangles on one core where EGL is
// found, both sides testing depth the same way.
#include "platform/raster/Rasterizer.h"

#ifdef TARN_BENCH_LLVMPIPE
#include "reference/GlReference.h"

#include <cstddef>
#endif

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

using namespace raster;

namespace
{

constexpr int kWidth = 800, kHeight = 600;

struct Vertex
{
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

VertexLayout Layout()
{
    VertexLayout layout;
    layout.transformed = true;
    layout.diffuse = true;
    layout.coordSets = 1;
    return layout;
}

struct Target
{
    Image colour, depth;
    State state;
    Target()
    {
        colour.Create(Format::XRGB8888, kWidth, kHeight);
        depth.Create(Format::Z24X8, kWidth, kHeight);
        state.viewport = {0, 0, kWidth, kHeight, 0, 1};
        state.cull = Cull::None;
        state.depthCompare = Compare::Always;
    }
    // Depth as llvmpipe's side has it: tested less than the farthest, cleared
    // once, and not written.
    void DepthAsReference()
    {
        state.depthCompare = Compare::Less;
        state.depthWrite = false;
        depth.Fill(0, 0, kWidth, kHeight, DepthMax(depth.PixelFormat()));
    }
    void Draw(const std::vector<Vertex>& vertices)
    {
        raster::Draw(state, Layout(), reinterpret_cast<const uint8_t*>(vertices.data()), vertices.size(),
                     Primitive::Triangles, nullptr, vertices.size(), colour, &depth);
    }
};

std::vector<Vertex> Screen(uint32_t colour)
{
    const float w = kWidth, h = kHeight;
    return {{0, 0, 0.5f, 1, colour, 0, 0}, {w, 0, 0.5f, 1, colour, 8, 0}, {w, h, 0.5f, 1, colour, 8, 6},
            {0, 0, 0.5f, 1, colour, 0, 0}, {w, h, 0.5f, 1, colour, 8, 6}, {0, h, 0.5f, 1, colour, 0, 6}};
}

void FlatFill(benchmark::State& bench)
{
    Target target;
    const std::vector<Vertex> screen = Screen(0xFF336699);
    for (auto _ : bench) {
        target.Draw(screen);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * kWidth * kHeight);
}

// The same fill with a depth that changes along every row (0.25 at the left
// edge to 0.75 at the right), so each pixel's depth is computed.
void FlatFillSloped(benchmark::State& bench)
{
    Target target;
    std::vector<Vertex> screen = Screen(0xFF336699);
    for (Vertex& v : screen) {
        v.z = 0.25f + 0.5f * v.x / kWidth;
    }
    for (auto _ : bench) {
        target.Draw(screen);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * kWidth * kHeight);
}

void MemsetReference(benchmark::State& bench)
{
    std::vector<uint8_t> colour(kWidth * kHeight * 4), depth(kWidth * kHeight * 4);
    for (auto _ : bench) {
        std::memset(colour.data(), 0x66, colour.size());
        std::memset(depth.data(), 0x80, depth.size());
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * kWidth * kHeight);
}

constexpr int kTextureSize = 256, kSmallTriangles = 4096;

// 0x00RRGGBB texels: red along x, green along y, blue their exclusive or.
std::vector<uint32_t> Texels()
{
    std::vector<uint32_t> texels;
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            texels.push_back(static_cast<uint32_t>(x << 16 | y << 8 | (x ^ y)));
        }
    }
    return texels;
}

// Right triangles of legs 4: eight pixels each, spread over the target.
std::vector<Vertex> SmallTriangleList()
{
    std::vector<Vertex> triangles;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(0, kWidth - 8), y(0, kHeight - 8);
    for (int i = 0; i < kSmallTriangles; ++i) {
        const float px = static_cast<float>(x(random)), py = static_cast<float>(y(random));
        triangles.push_back({px, py, 0.5f, 1, 0xFFFFFFFF, 0, 0});
        triangles.push_back({px + 4, py, 0.5f, 1, 0xFFFFFFFF, 0, 0});
        triangles.push_back({px, py + 4, 0.5f, 1, 0xFFFFFFFF, 0, 0});
    }
    return triangles;
}

void TexturedFill(benchmark::State& bench)
{
    Target target;
    target.DepthAsReference();
    Image texture;
    texture.Create(Format::XRGB8888, kTextureSize, kTextureSize);
    const std::vector<uint32_t> texels = Texels();
    for (int y = 0; y < kTextureSize; ++y) {
        for (int x = 0; x < kTextureSize; ++x) {
            texture.WriteRaw(x, y, texels[y * kTextureSize + x]);
        }
    }
    Stage& stage = target.state.stages[0];
    stage.texture.level[0] = &texture;
    stage.texture.count = 1;
    stage.colourOp = StageOp::Modulate;
    stage.colourArg1 = StageArg::Texture;
    stage.colourArg2 = StageArg::Diffuse;
    stage.magFilter = stage.minFilter = Filter::Linear;
    const std::vector<Vertex> screen = Screen(0xFFC0C0C0);
    for (auto _ : bench) {
        target.Draw(screen);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * kWidth * kHeight);
}

void SmallTriangles(benchmark::State& bench)
{
    Target target;
    target.DepthAsReference();
    const std::vector<Vertex> triangles = SmallTriangleList();
    for (auto _ : bench) {
        target.Draw(triangles);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * kSmallTriangles);
}

#ifdef TARN_BENCH_LLVMPIPE
// llvmpipe draws the triangles into its own 800 x 600 framebuffer; the first
// draw, which compiles its pipeline, is left out of the timing.
void Llvmpipe(benchmark::State& bench, const std::vector<Vertex>& vertices, bool textured, int64_t itemsPerDraw)
{
    GlReference reference(kWidth, kHeight);
    if (!reference.Error().empty()) {
        bench.SkipWithError(reference.Error().c_str());
        return;
    }
    reference.UseScreenCoordinates();
    if (textured) {
        reference.SetTexture(Texels().data(), kTextureSize, kTextureSize);
    }
    reference.SetVertices(vertices.data(), vertices.size(),
                          {sizeof(Vertex), offsetof(Vertex, x), offsetof(Vertex, diffuse), offsetof(Vertex, u)});
    reference.DrawAndFinish();
    for (auto _ : bench) {
        reference.DrawAndFinish();
    }
    bench.SetItemsProcessed(bench.iterations() * itemsPerDraw);
}

void LlvmpipeTexturedFill(benchmark::State& bench)
{
    Llvmpipe(bench, Screen(0xFFC0C0C0), true, kWidth * kHeight);
}

void LlvmpipeSmallTriangles(benchmark::State& bench)
{
    Llvmpipe(bench, SmallTriangleList(), false, kSmallTriangles);
}
#endif

}

BENCHMARK(MemsetReference);
BENCHMARK(FlatFill);
BENCHMARK(FlatFillSloped);
BENCHMARK(TexturedFill);
BENCHMARK(SmallTriangles);
#ifdef TARN_BENCH_LLVMPIPE
BENCHMARK(LlvmpipeTexturedFill);
BENCHMARK(LlvmpipeSmallTriangles);
#endif
