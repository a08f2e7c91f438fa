// The graphics device plug-in: a frame's clear and presentation, and immediate-mode
// drawing, each beside a reference that touches the same bytes with memset/memcpy.
#include "GlintSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using E = KcGraphicsEngine;

void Frame(benchmark::State& state)
{
    Session session(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!session.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        session.Device().BeginFrame();
        session.Device().EndFrame();
    }
}
BENCHMARK(Frame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

// The reference: clear a colour and a depth buffer, copy the colour out once.
void FrameReference(benchmark::State& state)
{
    const size_t pixels = static_cast<size_t>(state.range(0) * state.range(1));
    std::vector<uint32_t> colour(pixels), depth(pixels), shown(pixels);
    for (auto _ : state) {
        std::memset(colour.data(), 0x20, pixels * 4);
        std::memset(depth.data(), 0xFF, pixels * 4);
        std::memcpy(shown.data(), colour.data(), pixels * 4);
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(FrameReference)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

KcArray<E::sVertex> Strip(unsigned count)
{
    KcArray<E::sVertex> out;
    for (unsigned i = 0; i < count; ++i) {
        E::sVertex v{};
        v.m_x = -1.0f + 2.0f * static_cast<float>(i / 2) / static_cast<float>(count / 2);
        v.m_y = (i % 2) ? 0.001f : 0.0f;
        v.m_z = 0.5f;
        v.m_state.m_alpha = 1.0f;
        out[i] = v;
    }
    return out;
}

// Thin strips, so the cost is the vertices' way through the device, not the pixels.
void DrawStrip(benchmark::State& state)
{
    Session session(64, 64);
    const KcArray<E::sVertex> strip = Strip(3000);
    session.Device().BeginFrame();
    for (auto _ : state) {
        session.Device().DrawImmediate(E::PT_TriangleStrip, strip);
    }
    session.Device().EndFrame();
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(DrawStrip);

void DrawQuads(benchmark::State& state)
{
    Session session(64, 64);
    const KcArray<E::sVertex> quad = Strip(6);
    session.Device().BeginFrame();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            session.Device().DrawImmediate(E::PT_TriangleList, quad);
        }
    }
    session.Device().EndFrame();
    state.SetItemsProcessed(state.iterations() * 60000);
}
BENCHMARK(DrawQuads)->Unit(benchmark::kMillisecond);

// The reference: copying the converted vertex bytes (24 per vertex).
void CopyVertices(benchmark::State& state)
{
    const size_t vertices = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> from(vertices * 24, 1), to(vertices * 24);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vertices));
}
BENCHMARK(CopyVertices)->Arg(3000)->Arg(60000);

}
