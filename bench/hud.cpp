// The HUD's drawing: thick depth-cued 3-D lines built by the line kit against
// adding the same band vertices to the kit's batch directly.
#include <benchmark/benchmark.h>

#include "NullGraphicsDevice.h"
#include "game/hud/HUDElement.h"

#include <cmath>
#include <vector>

namespace
{
typedef qiHUDElement K;

// The null device, keeping the vertices of the draws while asked to.
class KcKeepingNullDevice : public KcNullGraphicsDevice
{
    KM_DECLARE_CLASS(KcKeepingNullDevice);

public:
    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override
    {
        if (m_keep) {
            m_kept.insert(m_kept.end(), vertices.begin(), vertices.end());
        }
        KcNullGraphicsDevice::DrawImmediate(type, vertices);
    }

    bool m_keep = false;
    std::vector<E::sVertex> m_kept;
};

KM_DEFINE_CLASS(KcKeepingNullDevice, KcNullGraphicsDevice);

constexpr unsigned line_count = 200;
constexpr unsigned band_vertices = 42;

// Lines across a 640 x 480 view between 20 and 400 m, every one wide enough
// at both ends to be drawn as a band.
class Line3DFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        KiGraphicsDevice::Create("KcKeepingNullDevice");
        E& engine = E::Instance();
        engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
        engine.SetPixelState();
        engine.SetClipPlanes(1.0f, 10000.0f);
        K::m_use_thick_lines = true;
        m_lines.clear();
        for (unsigned i = 0; i < line_count; ++i) {
            const float a = static_cast<float>(i) * 0.731f;
            const float z0 = 20 + static_cast<float>(i % 19) * 20, z1 = 20 + static_cast<float>(i % 7) * 55;
            m_lines.push_back({320 + 250 * std::cos(a), 240 + 200 * std::sin(a), z0, 320 + 90 * std::sin(2 * a),
                               240 - 80 * std::cos(3 * a), z1});
        }
        // The kit's own bands for these lines, to add directly.
        KcKeepingNullDevice& device = Device();
        device.m_keep = true;
        DrawLines();
        device.m_keep = false;
        m_bands.swap(device.m_kept);
    }
    void TearDown(const benchmark::State&) override
    {
        m_bands.clear();
        KiGraphicsDevice::Destroy();
    }

protected:
    struct sLine
    {
        float m_start[3];
        float m_end[3];
    };

    static KcKeepingNullDevice& Device() { return static_cast<KcKeepingNullDevice&>(*KiGraphicsDevice::Instance()); }
    static void Begin() { K::Begin3DLines(10, 500, 0.2f, 1.0f, 0.5f, 3.0f, false); }
    void DrawLines() const
    {
        Begin();
        for (const sLine& line : m_lines) {
            K::Line3D(line.m_start, line.m_end, 1, 1);
        }
        K::End3DLines();
    }

    std::vector<sLine> m_lines;
    std::vector<E::sVertex> m_bands;
};

BENCHMARK_F(Line3DFixture, ThickLine3D)(benchmark::State& state)
{
    if (m_bands.size() != line_count * band_vertices) {
        state.SkipWithError("not every line was drawn as a band");
        return;
    }
    for (auto _ : state) {
        DrawLines();
    }
    state.SetItemsProcessed(state.iterations() * line_count);
}

BENCHMARK_F(Line3DFixture, ThickLine3DReferenceAddVertices)(benchmark::State& state)
{
    E& engine = E::Instance();
    for (auto _ : state) {
        Begin();
        for (unsigned i = 0; i < line_count; ++i) {
            engine.AddVertices(m_bands.data() + i * band_vertices, band_vertices);
        }
        K::End3DLines();
    }
    state.SetItemsProcessed(state.iterations() * line_count);
}
}  // namespace
