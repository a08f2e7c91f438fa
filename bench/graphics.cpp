/*
 * Times the graphics engine's drawing, light selection, viewport transform and text paths on a
 * null device, so the figures hold the CPU cost of the calls and no real rendering. The fixture
 * creates the device and then an engine for a run, and the benchmarks drive that engine through
 * m_engine. Several benchmarks are paired with a Reference one that does comparable work as a bare
 * virtual call or a plain loop; the gap between the two is the engine's or font's own overhead.
 * Lights, font and text come from fixed formulas, so both halves of a pair work on the same input.
 */
#include <benchmark/benchmark.h>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Primitive.h"
#include "engine/utils/String.h"
#include "support/NullGraphicsDevice.h"

#include <memory>
#include <string>

namespace
{
// Adds nothing to its base beyond the class declaration, so a benchmark has a concrete object to
// pass to RenderPrimitive.
class KcNullPrimitive : public KiPrimitive
{
    KM_DECLARE_CLASS(KcNullPrimitive);
};

KM_DEFINE_CLASS(KcNullPrimitive, KiPrimitive);

class GraphicsFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        // The device is made before the engine and destroyed after it, so the engine never
        // outlives the device. The class is picked by name, and Device() relies on that name when
        // it downcasts.
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        m_engine = new KcGraphicsEngine;
        m_engine->SetPixelCamera();
    }
    void TearDown(const benchmark::State&) override
    {
        delete m_engine;
        KiGraphicsDevice::Destroy();
    }

protected:
    // The static_cast is unchecked: it holds only while SetUp creates a KcNullGraphicsDevice.
    KcNullGraphicsDevice& Device() const { return static_cast<KcNullGraphicsDevice&>(*KiGraphicsDevice::Instance()); }
    // The device as callers see it: calls through it stay virtual.
    KiGraphicsDevice* Interface() const
    {
        KiGraphicsDevice* device = KiGraphicsDevice::Instance();
        // Hides where the pointer came from, so the compiler can't work out the concrete class and
        // turn the reference's virtual call into a direct or inlined one.
        benchmark::DoNotOptimize(device);
        return device;
    }

    KcGraphicsEngine* m_engine = nullptr;
};

// 128 lights: 8 directional spread through the list, the rest point lights
// of which only every ninth reaches the sphere near the origin.
void AddLights(KcGraphicsEngine& engine)
{
    for (int i = 0; i < 128; ++i) {
        E::sLight light;
        // Directional at 5, 21, 37 and so on up to 117.
        light.m_type = i % 16 == 5 ? E::sLight::LT_Directional : E::sLight::LT_Point;
        // Multiples of nine sit at x = 5 and the others at x = 501 or beyond. Index 117 is a
        // multiple of nine but also directional, so 14 point lights are near, and with the 8
        // directional ones 22 lights qualify before any limit.
        light.m_position = E::tVector(i % 9 == 0 ? 5.0f : 500.0f + i, 0, 0);
        light.m_range = 10;
        engine.AddLight(light);
    }
}

// The selection written as a plain loop over the same records.
void SelectLights(const E::sLightList& list, const E::tVector& centre, float radius, unsigned limit,
                  KcCompactArray<E::sLight>& active)
{
    active.Clear(false);
    // Lights that aren't point lights go first and need no distance test. Both passes share the
    // limit, so with a limit of 8 the directional lights fill the list and no point light gets in.
    for (unsigned i = 0; i < list.m_count && active.Count() < limit; ++i) {
        if (list.m_lights[i].m_type != E::sLight::LT_Point) {
            active.Add(list.m_lights[i]);
        }
    }
    for (unsigned i = 0; i < list.m_count && active.Count() < limit; ++i) {
        const E::sLight& light = list.m_lights[i];
        const E::tVector d = light.m_position - centre;
        const float s = radius + light.m_range;
        // Compares squared lengths to avoid a square root. With radius 20 and range 10 the bound
        // is 30 * 30 = 900: a light at x = 5 seen from the origin gives 25 and passes, one at x =
        // 501 gives 251001 and fails.
        if (light.m_type == E::sLight::LT_Point && d.Dot(d) <= s * s) {
            active.Add(light);
        }
    }
}
}  // namespace

// A draw with nothing changed: the engine's dispatch and then the device's
// call, against the device's call alone. No state call may reach the device.
BENCHMARK_F(GraphicsFixture, UnchangedDispatch)(benchmark::State& state)
{
    KcNullPrimitive primitive;
    // One draw before the count is reset, so that state calls caused by the first draw are left
    // out of the counter.
    m_engine->RenderPrimitive(primitive);
    Device().m_state_calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m_engine->RenderPrimitive(primitive));
    }
    state.counters["state_calls"] = Device().m_state_calls;
}

BENCHMARK_F(GraphicsFixture, UnchangedDispatchReferenceVirtualCall)(benchmark::State& state)
{
    KcNullPrimitive primitive;
    KiGraphicsDevice* device = Interface();
    for (auto _ : state) {
        benchmark::DoNotOptimize(device->RenderPrimitive(primitive));
    }
}

// A new sphere each time, so that every call selects again.
BENCHMARK_F(GraphicsFixture, ActivateLightsNear128)(benchmark::State& state)
{
    AddLights(*m_engine);
    float x = 0;
    for (auto _ : state) {
        // Flips between 1 and 0, beginning with 1. Either centre reaches the same lights, so the
        // work is equal in each iteration.
        x = x == 0 ? 1.0f : 0.0f;
        m_engine->ActivateLightsNear(E::tVector(x, 0, 0), 20);
        benchmark::DoNotOptimize(m_engine->ActiveLights().Count());
    }
}

BENCHMARK_F(GraphicsFixture, ActivateLightsNear128ReferencePlainLoop)(benchmark::State& state)
{
    AddLights(*m_engine);
    KcCompactArray<E::sLight> active;
    // Read once outside the timed loop, so the reference pays for the selection and not for a
    // virtual call.
    const unsigned limit = Interface()->MaxActiveLights();
    float x = 0;
    for (auto _ : state) {
        x = x == 0 ? 1.0f : 0.0f;
        SelectLights(m_engine->Lights(), E::tVector(x, 0, 0), 20, limit, active);
        benchmark::DoNotOptimize(active.Count());
    }
}

BENCHMARK_F(GraphicsFixture, RenderSurfaces100)(benchmark::State& state)
{
    // The entries are all null pointers; what is timed is the handling of the array, not of real
    // surfaces.
    KiSurface* surfaces[100] = {};
    m_engine->RenderSurfaces(surfaces, 100);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m_engine->RenderSurfaces(surfaces, 100));
    }
}

BENCHMARK_F(GraphicsFixture, RenderSurfaces100ReferenceVirtualCall)(benchmark::State& state)
{
    KiSurface* surfaces[100] = {};
    KiGraphicsDevice* device = Interface();
    for (auto _ : state) {
        benchmark::DoNotOptimize(device->RenderSurfaces(surfaces, 100));
    }
}

// 100 triangles through immediate mode, with a state change per primitive.
BENCHMARK_F(GraphicsFixture, ImmediateTriangles)(benchmark::State& state)
{
    bool flip = false;
    for (auto _ : state) {
        // Alternating the cull mode makes each iteration differ from the one before, so the state
        // change is never a repeat of the current value.
        m_engine->SetCull(flip ? E::C_None : E::C_Anticlockwise);
        flip = !flip;
        m_engine->Begin(E::PT_TriangleList);
        for (int i = 0; i < 300; ++i) {
            m_engine->AddVertex(static_cast<float>(i), static_cast<float>(i & 7), 0.5f);
        }
        m_engine->End();
    }
    // 300 vertices make 100 triangles per iteration.
    state.SetItemsProcessed(state.iterations() * 100);
}

BENCHMARK_F(GraphicsFixture, FilledRect)(benchmark::State& state)
{
    for (auto _ : state) {
        m_engine->DrawFilledRect(10, 20, 110, 28);
    }
}

BENCHMARK_F(GraphicsFixture, WideCircle)(benchmark::State& state)
{
    // Set once before timing; the settings end with this run's engine.
    m_engine->SetLineWidth(2);
    m_engine->SetLineFadeWidth(1);
    for (auto _ : state) {
        m_engine->DrawCircle(512, 384, 100);
    }
}

BENCHMARK_F(GraphicsFixture, TransformToViewport)(benchmark::State& state)
{
    KcArray<KcGenericVector<float>> points;
    for (int i = 0; i < 1000; ++i) {
        points.Add(KcGenericVector<float>(static_cast<float>(i % 17), static_cast<float>(i % 13), 10.0f + i));
    }
    const E::tMatrix screen = m_engine->WorldToScreen();
    for (auto _ : state) {
        // The transform writes its results into the array it is given, so each iteration starts
        // again from the same points. The copy is inside the timed loop and counts towards the
        // result.
        KcArray<KcGenericVector<float>> copy = points;
        m_engine->TransformToViewport(screen, copy);
        benchmark::DoNotOptimize(copy[0]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

namespace
{
constexpr unsigned text_length = 1000;

// A proportional font of the printable codes: widths 4 to 9, ink inset by one
// on the left.
std::unique_ptr<KcFont> MakeBenchFont()
{
    auto font = std::make_unique<KcFont>();
    font->SetFirstChar(32);
    font->SetLastChar(126);
    font->SetDefaultChar('?');
    font->SetAscent(8);
    font->SetTextureWidth(1024);
    font->SetTextureHeight(16);
    for (unsigned code = 32; code <= 126; ++code) {
        auto* glyph = new KcGlyph(font.get());
        // Code 32 gives 4 + 32 % 6 = 6, so its cell is 6 wide and 10 high, from 8 above the
        // baseline to 2 below, and its ink runs from 1 to 6.
        const int width = 4 + static_cast<int>(code % 6);
        glyph->SetCharacterCell(KcRect<int>(0, -8, width, 2));
        glyph->SetBlackBox(KcRect<int>(1, -8, width, 2));
        glyph->SetOffsetX(code * 10);
        font->AddGlyph(glyph, code);
    }
    return font;
}

KcString BenchText()
{
    std::string text;
    for (unsigned i = 0; i < text_length; ++i) {
        // 7 and 95 share no factor, so the text steps through all 95 codes from 32 to 126 before
        // repeating: 32, 39, 46 and so on. No character is zero, so c_str() below passes on the
        // full length.
        text += static_cast<char>(32 + (i * 7) % 95);
    }
    return KcString(text.c_str());
}
}  // namespace

BENCHMARK_F(GraphicsFixture, DrawText1000)(benchmark::State& state)
{
    // Must stay in scope for the whole loop, since DrawText gets only a raw pointer to it.
    const auto font = MakeBenchFont();
    const KcString text = BenchText();
    for (auto _ : state) {
        m_engine->DrawText(KcPoint<float>(10, 20), text, font.get(), E::AL_Left);
    }
    state.SetItemsProcessed(state.iterations() * text_length);
}

// The same 6,000 vertices, their quads worked out beforehand, written by a
// plain loop and handed to the device.
BENCHMARK_F(GraphicsFixture, DrawText1000ReferencePlainLoop)(benchmark::State& state)
{
    const auto font = MakeBenchFont();
    const KcString text = BenchText();
    KcArray<E::sVertex> quads;
    float x = 10;
    for (unsigned i = 0; i < text_length; ++i) {
        const KcGlyph* glyph = font->GetGlyph(text.GetAt(i));
        const KcRect<float>& a = glyph->TextureArea();
        // Ink starts one pixel into the cell, as in the bench font. The first character, code 32,
        // spans 11 to 16, and the pen then moves from 10 to 16.
        const float x0 = x + 1, x1 = x + static_cast<float>(glyph->CharacterCell().right);
        // Two entries per glyph, top left and then bottom right; the timed loop steps by two and
        // depends on that order.
        quads.Add(E::sVertex{x0, 20, 0.1f, E::sVertexState{1, 1, 1, 1, a.left, a.top}});
        quads.Add(E::sVertex{x1, 30, 0.1f, E::sVertexState{1, 1, 1, 1, a.right, a.bottom}});
        x += static_cast<float>(glyph->CharacterCell().Width());
    }
    KcArray<E::sVertex> vertices(text_length * 6);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    for (auto _ : state) {
        // Emptied each time round, or the list would grow by 6,000 vertices per iteration.
        vertices.Clear(false);
        for (unsigned i = 0; i < quads.Count(); i += 2) {
            const E::sVertex& tl = quads[i];
            const E::sVertex& br = quads[i + 1];
            // The other two corners mix the coordinates of the stored pair, in position and
            // texture alike. The two triangles share the edge from top left to bottom right.
            const E::sVertex bl{tl.m_x, br.m_y, 0.1f, E::sVertexState{1, 1, 1, 1, tl.m_state.m_u, br.m_state.m_v}};
            const E::sVertex tr{br.m_x, tl.m_y, 0.1f, E::sVertexState{1, 1, 1, 1, br.m_state.m_u, tl.m_state.m_v}};
            vertices.Add(bl);
            vertices.Add(tl);
            vertices.Add(br);
            vertices.Add(br);
            vertices.Add(tl);
            vertices.Add(tr);
        }
        device->DrawImmediate(E::PT_TriangleList, vertices);
    }
    state.SetItemsProcessed(state.iterations() * text_length);
}

BENCHMARK_F(GraphicsFixture, GetTextSize1000)(benchmark::State& state)
{
    const auto font = MakeBenchFont();
    const KcString text = BenchText();
    for (auto _ : state) {
        float width, height;
        font->GetTextSize(text, width, height);
        benchmark::DoNotOptimize(width);
    }
    state.SetItemsProcessed(state.iterations() * text_length);
}

// The cell widths summed from a table made beforehand.
BENCHMARK_F(GraphicsFixture, GetTextSize1000ReferenceSumCellWidths)(benchmark::State& state)
{
    const auto font = MakeBenchFont();
    const KcString text = BenchText();
    int widths[256] = {};
    for (unsigned code = 32; code <= 126; ++code) {
        widths[code] = font->GetGlyph(static_cast<char>(code))->CharacterCell().Width();
    }
    for (auto _ : state) {
        int width = 0;
        for (unsigned i = 0; i < text.Length(); ++i) {
            // The cast keeps the index within 0 to 255 even where char is signed. Codes outside
            // the font would add zero. The first two characters, 32 and 39, add 6 and 7.
            width += widths[static_cast<unsigned char>(text.GetAt(i))];
        }
        benchmark::DoNotOptimize(width);
    }
    state.SetItemsProcessed(state.iterations() * text_length);
}
