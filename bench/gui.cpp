#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/render/GraphicsEngine.h"
#include "game/frontend/Options.h"
#include "game/frontend/WindowAvatarFactory.h"

#include "CapturingDevice.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Mouse.h"
#include "engine/gui/ShaderWindow.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/gui/WindowPointer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/frontend/ShadyBar.h"
#include "platform/window/Window.h"
#include "support/NullGraphicsDevice.h"
#include "support/TestClock.h"

namespace
{
// A pointer that sweeps the screen, one step per read of its position.
class KcSweepingPointer : public KiWindowPointer
{
public:
    KcPoint<int> Position() const override { return {m_step % 1000, (m_step * 7) % 760}; }
    int Button1() override { return 0; }
    int m_step = 0;
};

// 100 top windows in a 10 x 10 grid over 1000 x 760 pixels, each the top of
// a chain of ten nested windows, each one inset by 3 pixels: 1,000 shader
// windows ten levels deep, every one drawing one filled rectangle.
class GuiFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        KiWindowPointer::SetInstance(&m_pointer);
        m_manager = new KcWindowManager(&m_factory, "", KcColour());
        KcWindow* root = m_manager->CreateWindowFrame({0, 0, 1024, 768})->TopWindow();
        for (int cell = 0; cell < 100; ++cell) {
            KcWindow* parent = root;
            KcRect<int> rect{(cell % 10) * 100, (cell / 10) * 76, (cell % 10) * 100 + 100, (cell / 10) * 76 + 76};
            KcPoint<int> origin;
            for (int depth = 0; depth < 10; ++depth) {
                auto* window = new KcShaderWindow(m_manager, 0.1f);
                window->Set(parent, rect);
                window->SetAcceptFocus(depth % 3 == 0);
                m_rects.push_back(KnWindowGeometry::Offset(rect, origin));
                origin = KnWindowGeometry::operator+(origin, KnWindowGeometry::TopLeft(rect));
                parent = window;
                rect = {3, 3, rect.Width() - 3, KnWindowGeometry::Height(rect) - 3};
            }
        }
    }
    void TearDown(const benchmark::State&) override
    {
        delete m_manager;
        m_rects.clear();
        KiWindowPointer::SetInstance(nullptr);
        KiGraphicsDevice::Destroy();
    }

protected:
    KcWindowAvatarFactory m_factory;
    KcSweepingPointer m_pointer;
    KcWindowManager* m_manager = nullptr;
    // Each window's rectangle on the screen, for the references.
    std::vector<KcRect<int>> m_rects;
};

BENCHMARK_F(GuiFixture, ManagerTick)(benchmark::State& state)
{
    for (auto _ : state) {
        ++m_pointer.m_step;
        m_manager->Tick();
    }
}

// Reference for Tick: the pointer tested against every rectangle in a flat scan.
BENCHMARK_F(GuiFixture, FlatScan)(benchmark::State& state)
{
    for (auto _ : state) {
        ++m_pointer.m_step;
        const KcPoint<int> p = m_pointer.Position();
        int hits = 0;
        for (const KcRect<int>& r : m_rects) {
            hits += KnWindowGeometry::Contains(r, p) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}

BENCHMARK_F(GuiFixture, ManagerRender)(benchmark::State& state)
{
    for (auto _ : state) {
        m_manager->Render();
    }
}

// Reference for Render: the same state set once and the same filled
// rectangles drawn directly, each with the shader window's state.
BENCHMARK_F(GuiFixture, DirectFilledRects)(benchmark::State& state)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    for (auto _ : state) {
        engine.SetPixelCamera();
        for (const KcRect<int>& r : m_rects) {
            engine.SetBlend(KcGraphicsEngine::B_AlphaPlusInvAlpha);
            engine.SetColour(0.0f, 0.0f, 0.0f);
            engine.SetAlpha(0.1f);
            KcRect<float> rect;
            KConvert(r, rect);
            engine.DrawFilledRect(rect);
        }
    }
}

// Where the page and the bars draw: the null device, which takes the
// vertices and does nothing more, or the game's own device (glint's
// rasterizer) on a dummy window, with the generated universe's pictures and
// fonts, keeping what one frame sends.
class DrawingDevice
{
public:
    bool Open(bool glint)
    {
        if (!glint) {
            return KiGraphicsDevice::Create("KcNullGraphicsDevice");
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_window = KnWindow::Create("bench", 1024, 768, false);
        if (!m_window || !KiGraphicsDevice::Create("KcCapturingDevice")) {
            return false;
        }
        m_capturing = static_cast<KcCapturingDevice*>(KiGraphicsDevice::Instance());
        KiGraphicsDevice& d = *m_capturing;
        if (!m_capturing->Ok() || !d.BindToWindow(m_window) ||
            !d.SetDriver(KcList<KiGraphicsDevice::Driver>::Value(d.Drivers().Head())) || !d.SetWindowed() ||
            !d.Initialise()) {
            return false;
        }
        d.ResetSceneState();
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        return d.BeginFrame();
    }
    // After the drawing's own resources are released: the device's pictures
    // go before the device that made them.
    void Close()
    {
        if (m_capturing && m_capturing->Ok()) {
            m_capturing->EndFrame();
        }
        KcResourceManager::Instance().PurgeUnreferencedResources();
        KcResourceManager::Instance().OnPropertiesChanged();
        KiGraphicsDevice::Destroy();
        m_capturing = nullptr;
        delete m_window;
        m_window = nullptr;
    }
    // Null on the null device.
    KcCapturingDevice* Capturing() const { return m_capturing; }

private:
    KnWindow* m_window = nullptr;
    KcCapturingDevice* m_capturing = nullptr;
};

// The captured frame drawn again as one triangle list in one state: the
// given camera, alpha blending, and the picture most of the frame used.
void DrawCaptured(const KcCapturingDevice& device, void (KcGraphicsEngine::*camera)())
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    (engine.*camera)();
    engine.SetBlend(KcGraphicsEngine::B_AlphaPlusInvAlpha);
    engine.SetTextureImage(device.MostUsedImage());
    engine.Begin(KcGraphicsEngine::PT_TriangleList);
    engine.AddVertices(device.Triangles().data(), static_cast<unsigned>(device.Triangles().size()));
    engine.End();
}

// Each iteration draws one frame; without its device the benchmark is skipped.
template<class tFrame>
void Measure(benchmark::State& state, bool ok, const tFrame& frame)
{
    if (!ok) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        frame();
    }
}

void CountCaptured(benchmark::State& state, const KcCapturingDevice& device)
{
    state.counters["triangles"] = static_cast<double>(device.Triangles().size() / 3);
    state.counters["uncaptured"] = device.Uncaptured();
}

// An options page: twelve rows (integer sliders, check boxes and choice
// boxes over engine classes' static properties) in a list box, drawn by the
// game's avatars. On the null device its reference is the same number of
// triangles drawn as one triangle list: the difference is what the avatars'
// choices, clipping and state changes cost. Every vertex the page draws
// counts (its text and strips too), so the reference is, if anything, the
// larger draw. On the game's device the reference draws the very triangles
// one frame of the page sent.
template<bool tGlint>
class OptionsPageFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        m_ok = m_device.Open(tGlint);
        m_manager = new KcWindowManager(&m_factory, "", KcColour());
        KcWindow* root = m_manager->CreateWindowFrame({0, 0, 1024, 768})->TopWindow();
        auto* list = new KcListBox(m_manager);
        list->Set(root, {100, 100, 700, 500});
        for (int i = 0; i < 4; ++i) {
            const KcString n = KcString("row") + KcString(static_cast<char>('a' + i));
            m_options.Register(n + "w", "KcGame", "width", 640, 1600, false);
            m_options.Register(n + "f", "KcGame", "full_screen", false);
            m_options.Register(n + "c", "KcApp", "short_name", KcString("tarn"), false);
            m_options.AddStringPropertyOption(n + "c", "orrery2");
        }
        m_options.CreateWindows(list);
        if (KcCapturingDevice* capturing = m_device.Capturing()) {
            capturing->StartCapture();
            m_manager->Render();
            capturing->StopCapture();
            return;
        }
        auto* device = static_cast<KcNullGraphicsDevice*>(KiGraphicsDevice::Instance());
        const auto before = device->m_vertices;
        const auto draws_before = device->m_draws;
        const unsigned states_before = device->m_state_calls;
        m_manager->Render();
        m_triangles = static_cast<unsigned>((device->m_vertices - before) / 3);
        m_draws = static_cast<unsigned>(device->m_draws - draws_before);
        m_state_calls = device->m_state_calls - states_before;
    }
    void TearDown(const benchmark::State&) override
    {
        m_options.UnregisterAll();
        delete m_manager;
        m_device.Close();
    }

protected:
    void RenderPage(benchmark::State& state)
    {
        Measure(state, m_ok, [this] { m_manager->Render(); });
    }

    DrawingDevice m_device;
    bool m_ok = false;
    qcWindowAvatarFactory m_factory;
    KcWindowManager* m_manager = nullptr;
    qcOptions m_options;
    unsigned m_triangles = 0;
    // What one frame of the page sends the device: its draws and state calls.
    unsigned m_draws = 0;
    unsigned m_state_calls = 0;
};

BENCHMARK_TEMPLATE_F(OptionsPageFixture, OptionsPageRender, false)(benchmark::State& state)
{
    RenderPage(state);
    state.counters["triangles"] = m_triangles;
    state.counters["draws"] = m_draws;
    state.counters["state_calls"] = m_state_calls;
}

BENCHMARK_TEMPLATE_F(OptionsPageFixture, OptionsPageQuadsAsOneList, false)(benchmark::State& state)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    for (auto _ : state) {
        engine.SetOverlayState();
        engine.SetBlend(KcGraphicsEngine::B_AlphaPlusOne);
        engine.Begin(KcGraphicsEngine::PT_TriangleList);
        KcGraphicsEngine::sVertex* v = engine.AppendVertices(3 * m_triangles);
        for (unsigned i = 0; i < 3 * m_triangles; ++i) {
            const float x = static_cast<float>(i % 600), y = static_cast<float>(i / 600);
            v[i] = KcGraphicsEngine::sVertex{x, y, 0.1f, engine.State().m_vertex};
        }
        engine.End();
    }
    state.counters["triangles"] = m_triangles;
}

BENCHMARK_TEMPLATE_F(OptionsPageFixture, GlintOptionsPageRender, true)(benchmark::State& state)
{
    RenderPage(state);
    CountCaptured(state, *m_device.Capturing());
}

BENCHMARK_TEMPLATE_F(OptionsPageFixture, GlintOptionsPageTrianglesAsOneList, true)(benchmark::State& state)
{
    Measure(state, m_ok, [this] { DrawCaptured(*m_device.Capturing(), &KcGraphicsEngine::SetOverlayState); });
    CountCaptured(state, *m_device.Capturing());
}

// The front end's two vertical shady bars, 300 pixels wide over a 1024 x 768
// screen, each with its eight falling glyph columns and the pointer's glow
// trail: one frame of both, against the same quads drawn as one triangle
// list with one state (on the game's device, the very triangles one frame
// sent).
template<bool tGlint>
class ShadyBarFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        m_ok = m_device.Open(tGlint);
        KcGraphicsEngine::Instance().SetViewport(KcGraphicsEngine::sViewport{0, 0, 1024, 768}, false);
        m_clock = std::make_unique<KcTestClock>();
        KnTimeWin32::AppTimerStart();
        KcMouse::Create();
        qcShadyBar::Create();
        Place(qcShadyBar::Vertical(), 15);
        Place(qcShadyBar::RHS(), 1009);
        // Each fixture's frames, and so the frame its reference captures, alike.
        KSRand(7);
        // Columns fall every 0 to 6 seconds: a minute of frames fills the slots.
        for (int frame = 0; frame < 600; ++frame) {
            m_clock->Advance(100);
            KnTimeWin32::Tick();
            RenderBars();
        }
        if (KcCapturingDevice* capturing = m_device.Capturing()) {
            capturing->StartCapture();
            RenderBars();
            capturing->StopCapture();
            return;
        }
        auto* device = static_cast<KcNullGraphicsDevice*>(KiGraphicsDevice::Instance());
        device->m_vertices = 0;
        device->m_draws = 0;
        device->m_state_calls = 0;
        RenderBars();
        m_draws = device->m_draws;
        m_state_calls = device->m_state_calls;
        // The bars draw triangle lists too, one for each run of one state.
        m_list.resize(device->m_vertices);
        for (std::size_t i = 0; i < m_list.size(); ++i) {
            const float x = static_cast<float>(i % 300), y = static_cast<float>(i % 768);
            m_list[i] = KcGraphicsEngine::sVertex{x, y, 0.1f, KcGraphicsEngine::sVertexState()};
        }
    }
    void TearDown(const benchmark::State&) override
    {
        qcShadyBar::Destroy();
        KcMouse::Destroy();
        m_clock.reset();
        m_device.Close();
    }
    static void RenderBars() { qcShadyBar::RenderPair(qcShadyBar::Vertical(), qcShadyBar::RHS(), true, true); }

protected:
    // The bars' frames and their references' alike move the clock.
    template<class tDraw>
    void Frames(benchmark::State& state, const tDraw& draw)
    {
        Measure(state, m_ok, [&] {
            m_clock->Advance(16);
            KnTimeWin32::Tick();
            draw();
        });
    }

    DrawingDevice m_device;
    bool m_ok = false;
    std::unique_ptr<KcTestClock> m_clock;
    std::vector<KcGraphicsEngine::sVertex> m_list;
    // What one frame of both bars sends the device: its draws and state calls.
    unsigned long m_draws = 0;
    unsigned m_state_calls = 0;

private:
    static void Place(qcShadyBar& bar, int x)
    {
        bar.SetOrigin(x, 0);
        bar.SetWidth(300);
        bar.SetHeight(768);
    }
};

BENCHMARK_TEMPLATE_F(ShadyBarFixture, ShadyBars, false)(benchmark::State& state)
{
    Frames(state, RenderBars);
    state.counters["quads"] = static_cast<double>(m_list.size() / 6);
    state.counters["draws"] = static_cast<double>(m_draws);
    state.counters["state_calls"] = m_state_calls;
}

// Reference for the bars: their quads as one triangle list.
BENCHMARK_TEMPLATE_F(ShadyBarFixture, BarQuadsAsOneList, false)(benchmark::State& state)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    Frames(state, [&] {
        engine.SetPixelState();
        engine.SetBlend(KcGraphicsEngine::B_AlphaPlusOne);
        engine.Begin(KcGraphicsEngine::PT_TriangleList);
        engine.AddVertices(m_list.data(), static_cast<unsigned>(m_list.size()));
        engine.End();
    });
}

BENCHMARK_TEMPLATE_F(ShadyBarFixture, GlintShadyBars, true)(benchmark::State& state)
{
    Frames(state, RenderBars);
    CountCaptured(state, *m_device.Capturing());
}

BENCHMARK_TEMPLATE_F(ShadyBarFixture, GlintBarTrianglesAsOneList, true)(benchmark::State& state)
{
    Frames(state, [&] { DrawCaptured(*m_device.Capturing(), &KcGraphicsEngine::SetPixelState); });
    CountCaptured(state, *m_device.Capturing());
}
}  // namespace
