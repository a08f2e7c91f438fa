// Lit, textured surfaces through the graphics device plug-in: a small scene at
// 640x480 and a 20,000-triangle two-pass model at 800x600 beside a frame's
// clear and presentation; the morph blend beside a plain multiply-add; the
// texture packers beside memcpy of the same bytes. Where EGL is found, Mesa's
// llvmpipe draws the model too, as the device draws it.
#include "GlintSession.h"
#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Morph.h"
#include "drivers/glint/Packers.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/resources/ResourceManager.h"

#ifdef TARN_BENCH_LLVMPIPE
#include "drivers/glint/ShaderD3D.h"
#include "drivers/glint/TextureImageD3D.h"
#include "reference/GlDevicePass.h"
#include "reference/GlReference.h"

#include <cstddef>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using E = KcGraphicsEngine;
using Layers = std::vector<KiShader::cLayer::eOperator>;

struct sVertex
{
    float x, y, z, nx, ny, nz, u, v;
};

KiSurface::cVertexDeclaration Declaration()
{
    KiSurface::cVertexDeclaration declaration;
    declaration.Add(KiSurface::cVertexDeclaration::C_Position);
    declaration.Add(KiSurface::cVertexDeclaration::C_Normal);
    declaration.Add(KiSurface::cVertexDeclaration::C_TexCoord2);
    return declaration;
}

// Layers "At" or "At,Mt"-style, each with the device's default texture, point filtered.
KiShader* MakeShader(KiGraphicsDevice& device, const Layers& layers, float alpha = 1.0f)
{
    KiShader* shader = device.CreateShader();
    shader->SetOpacity(alpha);
    for (KiShader::cLayer::eOperator op : layers) {
        auto* layer = new KiShader::cLayer(op);
        layer->SetTexture(
            E::sTexture(device.CreateTextureImage("texture:/bench/none", "", E::TT_Colour, E::TQ_Normal, true),
                        E::TA_Tile, E::TA_Tile, E::TF_None));
        shader->AddLayer(layer);
    }
    return shader;
}

// A square grid of n x n cells in the z = 0 plane facing -z, two triangles a cell.
void Grid(unsigned n, float size, std::vector<sVertex>& vertices, std::vector<uint16_t>& indices)
{
    for (unsigned y = 0; y <= n; ++y) {
        for (unsigned x = 0; x <= n; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(n),
                        v = static_cast<float>(y) / static_cast<float>(n);
            vertices.push_back({size * (u - 0.5f), size * (v - 0.5f), 0, 0, 0, -1, 4 * u, 4 * v});
        }
    }
    for (unsigned y = 0; y < n; ++y) {
        for (unsigned x = 0; x < n; ++x) {
            const auto at = [&](unsigned i, unsigned j) { return static_cast<uint16_t>(j * (n + 1) + i); };
            indices.insert(indices.end(),
                           {at(x, y), at(x + 1, y + 1), at(x + 1, y), at(x, y), at(x, y + 1), at(x + 1, y + 1)});
        }
    }
}

// The six faces of a cube of side 2, each a 1 x 1 grid turned into place.
void Cube(std::vector<sVertex>& vertices, std::vector<uint16_t>& indices)
{
    const float faces[6][9] = {{1, 0, 0, 0, 1, 0, 0, 0, -1}, {-1, 0, 0, 0, 1, 0, 0, 0, 1},
                               {0, 1, 0, 0, 0, 1, 1, 0, 0},  {0, -1, 0, 0, 0, 1, -1, 0, 0},
                               {0, 0, 1, 0, 1, 0, 1, 0, 0},  {0, 0, -1, 0, 1, 0, -1, 0, 0}};
    for (const float* f : faces) {
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        // Normal n, up a, right b: corners n + (+-a) + (+-b).
        for (int k = 0; k < 4; ++k) {
            const float sa = (k & 2) ? 1.0f : -1.0f, sb = (k & 1) ? 1.0f : -1.0f;
            vertices.push_back({f[0] + sa * f[3] + sb * f[6], f[1] + sa * f[4] + sb * f[7],
                                f[2] + sa * f[5] + sb * f[8], f[0], f[1], f[2], (sb + 1) / 2, (sa + 1) / 2});
        }
        indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3), base,
                                       static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)});
    }
}

class Scene
{
public:
    Scene(KiGraphicsDevice& device, int width, int height) : m_device(device)
    {
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        engine.SetPinholeCamera(E::tVector(2, 2, -5), E::tVector(0, 0, 0), E::tVector(0, 1, 0), 0.9f);
        engine.ClearLights();
        E::sLight light;
        light.m_type = E::sLight::LT_Directional2;
        light.m_direction = E::tVector(-0.3f, -0.5f, 1.0f);
        engine.AddLight(light);
        engine.ActivateLights();
        (void)width;
        (void)height;
    }
    ~Scene()
    {
        for (KiSurface* surface : m_surfaces) {
            delete surface;
        }
        for (KiShader* shader : m_shaders) {
            delete shader;
        }
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }
    void Add(const std::vector<sVertex>& vertices, const std::vector<uint16_t>& indices, KiShader* shader)
    {
        KiSurface* surface = m_device.CreateSurface();
        surface->SetGeometry(static_cast<unsigned>(vertices.size()), vertices.data(), Declaration(),
                             static_cast<unsigned>(indices.size()), indices.data());
        surface->SetShader(shader);
        m_surfaces.push_back(surface);
        m_shaders.push_back(shader);
    }
    // `drawn` runs after the surfaces are drawn, before the frame is presented.
    unsigned Frame(const std::function<void()>& drawn = {})
    {
        E& engine = E::Instance();
        engine.BeginFrame();
        const unsigned triangles = engine.RenderSurfaces(m_surfaces.data(), static_cast<unsigned>(m_surfaces.size()));
        if (drawn) {
            drawn();
        }
        engine.EndFrame();
        return triangles;
    }

private:
    KiGraphicsDevice& m_device;
    std::vector<KiSurface*> m_surfaces;
    std::vector<KiShader*> m_shaders;
};

void Run(benchmark::State& state, int width, int height, const std::function<void(Scene&, KiGraphicsDevice&)>& build)
{
    Session session(width, height);
    if (!session.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    Scene scene(session.Device(), width, height);
    build(scene, session.Device());
    unsigned triangles = 0;
    for (auto _ : state) {
        triangles = scene.Frame();
    }
    state.counters["triangles"] = triangles;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A cube with a magnified, point-filtered texture and a translucent quad.
void SmallScene(benchmark::State& state)
{
    Run(state, 640, 480, [](Scene& scene, KiGraphicsDevice& device) {
        std::vector<sVertex> vertices;
        std::vector<uint16_t> indices;
        Cube(vertices, indices);
        scene.Add(vertices, indices, MakeShader(device, {KiShader::cLayer::O_R}));
        vertices.clear();
        indices.clear();
        Grid(1, 3.0f, vertices, indices);
        for (sVertex& v : vertices) {
            v.z = -1.5f;
        }
        scene.Add(vertices, indices, MakeShader(device, {KiShader::cLayer::O_R}, 0.5f));
    });
}
BENCHMARK(SmallScene)->Unit(benchmark::kMillisecond);

// 100 x 100 cells: 20,000 triangles drawn twice (additive, then multiplying).
struct sLargeModel
{
    static constexpr int width = 800, height = 600;
    const Layers layers{KiShader::cLayer::O_A, KiShader::cLayer::O_M};
    std::vector<sVertex> vertices;
    std::vector<uint16_t> indices;
    sLargeModel() { Grid(100, 6.0f, vertices, indices); }
};

void LargeModel(benchmark::State& state)
{
    Run(state, sLargeModel::width, sLargeModel::height, [](Scene& scene, KiGraphicsDevice& device) {
        const sLargeModel model;
        scene.Add(model.vertices, model.indices, MakeShader(device, model.layers));
    });
}
BENCHMARK(LargeModel)->Unit(benchmark::kMillisecond);

// The reference of both: a frame's clear and presentation alone.
void EmptyFrame(benchmark::State& state)
{
    Run(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), [](Scene&, KiGraphicsDevice&) {});
}
BENCHMARK(EmptyFrame)->Args({640, 480})->Args({800, 600})->Unit(benchmark::kMillisecond);

#ifdef TARN_BENCH_LLVMPIPE
// What the device drew the model with, pass by pass, and which pixels it covered.
struct sDeviceDrawing
{
    std::vector<GlDevicePass> passes;
    std::vector<bool> covered;
    std::string error;
};

// Pixels nearer than the cleared depth, rows top first.
std::vector<bool> Covered(const raster::Image& depth)
{
    const uint32_t farthest = raster::DepthMax(depth.PixelFormat());
    std::vector<bool> covered;
    for (int y = 0; y < depth.Height(); ++y) {
        for (int x = 0; x < depth.Width(); ++x) {
            covered.push_back((depth.ReadRaw(x, y) & farthest) < farthest);
        }
    }
    return covered;
}

std::vector<bool> Covered(const std::vector<float>& depth)
{
    std::vector<bool> covered;
    for (float z : depth) {
        covered.push_back(z < 1.0f);
    }
    return covered;
}

// Drawn with its first k layers, each of them one pass, the model leaves the
// device in the state of its pass k; the last drawing is the whole model.
sDeviceDrawing DrawOnDevice(Session& session, const sLargeModel& model, GlReference& reference)
{
    auto& glint = static_cast<kcGraphicsDeviceD3D&>(session.Device());
    sDeviceDrawing drawing;
    for (size_t k = 1; k <= model.layers.size() && drawing.error.empty(); ++k) {
        Scene scene(glint, sLargeModel::width, sLargeModel::height);
        KiShader* shader = MakeShader(glint, Layers(model.layers.begin(), model.layers.begin() + k));
        scene.Add(model.vertices, model.indices, shader);
        scene.Frame([&] {
            KiTextureImage* image = shader->Layer(k - 1)->Texture().Image();
            d3d7::Surface* texture = image ? static_cast<kcTextureImageD3D*>(image)->D3DSurface() : nullptr;
            const unsigned lights = std::min(E::Instance().ActiveLights().Count(), glint.MaxActiveLights());
            drawing.passes.emplace_back(*glint.D3DDevice(), texture, lights, reference);
            drawing.error = drawing.passes.back().Error();
            if (static_cast<kcShaderD3D*>(shader)->PassCount() != k) {
                drawing.error = "a layer of the model is not one pass";
            }
            drawing.covered = Covered(glint.DepthSurface()->Pixels());
        });
    }
    return drawing;
}

// The pixels each covers, and those only one of them covers.
void CountCoverage(benchmark::State& state, const std::vector<bool>& ours, const std::vector<bool>& theirs)
{
    size_t covered = 0, llvmpipe = 0, differing = 0;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        covered += ours[i];
        llvmpipe += theirs[i];
        differing += ours[i] != theirs[i];
    }
    state.counters["covered"] = static_cast<double>(covered);
    state.counters["llvmpipe_covered"] = static_cast<double>(llvmpipe);
    state.counters["covered_differently"] = static_cast<double>(differing);
}

// llvmpipe draws the model's triangles with the device's camera, light,
// material, texture and passes into a framebuffer of the same size; the first
// frame, which compiles its pipelines, is left out of the timing. The counters
// compare the pixels both cover.
void LlvmpipeLargeModel(benchmark::State& state)
{
    Session session(sLargeModel::width, sLargeModel::height);
    GlReference reference(sLargeModel::width, sLargeModel::height);
    const sLargeModel model;
    const sDeviceDrawing drawing =
        session.Ok() ? DrawOnDevice(session, model, reference) : sDeviceDrawing{{}, {}, "no device"};
    const std::string& error = !reference.Error().empty() ? reference.Error() : drawing.error;
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    reference.SetVertices(
        model.vertices.data(), model.vertices.size(),
        {sizeof(sVertex), offsetof(sVertex, x), GlVertexLayout::kNone, offsetof(sVertex, u), offsetof(sVertex, nx)});
    reference.SetIndices(model.indices.data(), model.indices.size());
    const auto frame = [&] {
        reference.Clear();
        for (const GlDevicePass& pass : drawing.passes) {
            pass.Apply();
            reference.Draw();
        }
        reference.Finish();
    };
    frame();
    CountCoverage(state, drawing.covered, Covered(reference.ReadDepth()));
    for (auto _ : state) {
        frame();
    }
    state.counters["triangles"] = static_cast<double>(model.indices.size() / 3 * drawing.passes.size());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(LlvmpipeLargeModel)->Unit(benchmark::kMillisecond);
#endif

constexpr unsigned morph_vertices = 10000, morph_targets = 4;

struct sMorphData
{
    std::vector<float> vertices = std::vector<float>(morph_vertices * 8, 0.5f);
    std::vector<std::vector<float>> positions, normals;
    sMorphData()
    {
        for (unsigned t = 0; t < morph_targets; ++t) {
            positions.emplace_back(morph_vertices * 3, 0.01f * static_cast<float>(t + 1));
            normals.emplace_back(morph_vertices * 3, 0.02f);
        }
    }
};

// Four targets over 10,000 vertices of position, normal and one coordinate pair.
void MorphBlend(benchmark::State& state)
{
    sMorphData data;
    for (auto _ : state) {
        for (unsigned t = 0; t < morph_targets; ++t) {
            glint::AddMorphTarget(data.vertices.data(), 8, morph_vertices, data.positions[t].data(),
                                  data.normals[t].data(), 0.25f, true, true);
        }
        benchmark::DoNotOptimize(data.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * morph_vertices * morph_targets);
}
BENCHMARK(MorphBlend);

// The reference: the same multiply-adds of positions and normals, without renormalising.
void MorphReference(benchmark::State& state)
{
    sMorphData data;
    for (auto _ : state) {
        for (unsigned t = 0; t < morph_targets; ++t) {
            const float* p = data.positions[t].data();
            const float* n = data.normals[t].data();
            for (unsigned v = 0; v < morph_vertices; ++v) {
                float* vertex = data.vertices.data() + v * 8;
                for (int k = 0; k < 3; ++k) {
                    vertex[k] += 0.25f * p[v * 3 + k];
                    vertex[3 + k] += 0.25f * n[v * 3 + k];
                }
            }
        }
        benchmark::DoNotOptimize(data.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * morph_vertices * morph_targets);
}
BENCHMARK(MorphReference);

constexpr unsigned pack_side = 256;

// One 256 x 256 level in each uncompressed format.
void Pack(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    std::vector<uint8_t> rgb(pack_side * pack_side * 3, 0x5A), out(pack_side * pack_side * 4);
    const glint::sPackSource source{rgb.data(), rgb.data(), pack_side, pack_side};
    // Bytes per texel of 555, 565, 888, X888, 4444 and 8888.
    static const int texel_bytes[] = {2, 2, 3, 4, 2, 4};
    const int bytes = texel_bytes[format];
    for (auto _ : state) {
        glint::PackLevel(format, source, 0, out.data(), bytes * static_cast<int>(pack_side), pack_side, pack_side);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rgb.size()));
}
BENCHMARK(Pack)->DenseRange(kcGraphicsDeviceD3D::TF_RGB16_555, kcGraphicsDeviceD3D::TF_RGBA32_8888);

// The reference: copying the source bytes.
void PackReference(benchmark::State& state)
{
    std::vector<uint8_t> rgb(pack_side * pack_side * 3, 0x5A), out(rgb.size());
    for (auto _ : state) {
        std::memcpy(out.data(), rgb.data(), rgb.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rgb.size()));
}
BENCHMARK(PackReference);

}
