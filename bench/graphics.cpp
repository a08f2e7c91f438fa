#include <benchmark/benchmark.h>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"

namespace
{
typedef KcGraphicsEngine E;

// A device that takes every call and does nothing, so that only the engine's
// own work is measured.
class KcNullGraphicsDevice : public KiGraphicsDevice
{
    KM_DECLARE_CLASS(KcNullGraphicsDevice);

public:
    unsigned Width() override { return 1024; }
    unsigned Height() override { return 768; }
    void SetTransform(unsigned, const E::tMatrix&) override {}
    void SetViewport(const E::sViewport&, bool) override {}
    void SetAddressPixels(bool) override {}
    void SetCull(E::eCull) override {}
    void SetBlend(E::eBlend) override {}
    void SetZTest(E::eZTest) override {}
    void SetZWrite(bool) override {}
    void SetUseTextureAlpha(bool) override {}
    void SetTextureImage(KiTextureImage*) override {}
    KiTextureImage* CreateTextureImage(const KcString&, const KcString&, E::eTextureType, E::eTextureQuality,
                                       bool) override
    {
        return nullptr;
    }
    void ResetSceneState() override {}
    void DrawImmediate(E::ePrimitiveType, const KcArray<E::sVertex>& vertices) override
    {
        benchmark::DoNotOptimize(vertices.Count());
    }
};

KM_DEFINE_CLASS(KcNullGraphicsDevice, KiGraphicsDevice);

class GraphicsFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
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
    KcGraphicsEngine* m_engine = nullptr;
};
}  // namespace

// 100 triangles through immediate mode, with a state change per primitive.
BENCHMARK_F(GraphicsFixture, ImmediateTriangles)(benchmark::State& state)
{
    bool flip = false;
    for (auto _ : state) {
        m_engine->SetCull(flip ? E::C_None : E::C_Anticlockwise);
        flip = !flip;
        m_engine->Begin(E::PT_TriangleList);
        for (int i = 0; i < 300; ++i) {
            m_engine->AddVertex(static_cast<float>(i), static_cast<float>(i & 7), 0.5f);
        }
        m_engine->End();
    }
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
        KcArray<KcGenericVector<float>> copy = points;
        m_engine->TransformToViewport(screen, copy);
        benchmark::DoNotOptimize(copy[0]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
