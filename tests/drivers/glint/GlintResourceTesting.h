#pragma once

#include "GlintTesting.h"

#include "drivers/glint/ShaderD3D.h"
#include "drivers/glint/SurfaceD3D.h"
#include "drivers/glint/TextureImageD3D.h"
#include "engine/resources/ResourceManager.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>
#include <string>

using E = KcGraphicsEngine;

// 24-bit BMP bytes; the pixel function gives each pixel's colour.
inline std::string BmpBytes(unsigned width, unsigned height, const std::function<Rgb(unsigned, unsigned)>& pixel)
{
    const unsigned row = (width * 3 + 3) & ~3u;
    std::string out;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out += static_cast<char>(v >> (8 * i));
        }
    };
    const auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v);
        out += static_cast<char>(v >> 8);
    };
    out += "BM";
    u32(54 + row * height);
    u32(0);
    u32(54);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(24);
    u32(0);
    u32(row * height);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (unsigned y = height; y-- > 0;) {
        std::string line(row, '\0');
        for (unsigned x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            line[x * 3] = static_cast<char>(c[2]);
            line[x * 3 + 1] = static_cast<char>(c[1]);
            line[x * 3 + 2] = static_cast<char>(c[0]);
        }
        out += line;
    }
    return out;
}

// A started device with a folder of images on the resource search path.
// Cached images are purged before the plug-in goes.
class GlintResourceTest : public GlintTest
{
protected:
    void SetUp() override
    {
        GlintTest::SetUp();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
    }

    // The settings are the plug-in's globals: back to their defaults.
    void TearDown() override
    {
        KcResourceManager::Instance().PurgeUnreferencedResources();
        SetProperty("texture_size", KcValue(0));
        SetProperty("texture_quality", KcValue(1));
        SetProperty("use_compressed_textures", KcValue(true));
        SetProperty("use_multitexture", KcValue(true));
        GlintTest::TearDown();
    }

    // An image file of one colour (texture requests find ".iff" names; the
    // bitmap reader knows BMP bytes by their content).
    void WriteImage(const std::string& name, unsigned width, unsigned height, Rgb colour = {200, 100, 50})
    {
        m_folder.Write(m_scope + name + ".iff", BmpBytes(width, height, [&](unsigned, unsigned) { return colour; }));
    }

    kcTextureImageD3D* Texture(const std::string& name, E::eTextureType type = E::TT_Colour,
                               E::eTextureQuality quality = E::TQ_Normal, const std::string& alpha = "")
    {
        KiTextureImage* image = m_device->CreateTextureImage(
            ("texture:/" + m_scope + name).c_str(), alpha.empty() ? "" : ("texture:/" + m_scope + alpha).c_str(), type,
            quality, true);
        return static_cast<kcTextureImageD3D*>(image);
    }

    KcTempFolder m_folder;
    // The manager remembers where it found a name: each test has names of its own.
    std::string m_scope = "t" + std::to_string(++m_tests) + "_";
    static inline unsigned m_tests = 0;
};

// Vertices of position, normal and one coordinate pair.
struct sVertex8
{
    float x, y, z, nx, ny, nz, u, v;
};

// A started device, the engine looking at the origin from z = -5 with a white
// light shining along +z, and surfaces and shaders made through the device.
class GlintSceneTest : public GlintResourceTest
{
protected:
    void StartScene(bool multitexture = true)
    {
        SetProperty("use_multitexture", KcValue(multitexture));
        ASSERT_TRUE(Start());
        m_device->SetBackgroundColour(KcColour(1.0f, 1.0f, 1.0f));
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        engine.SetPinholeCamera(E::tVector(0, 0, -5), E::tVector(0, 0, 0), E::tVector(0, 1, 0), 0.9f);
        engine.SetClipPlanes(0.1f, 100.0f);
        engine.SetIdentityTransform();
        engine.ClearLights();
        WriteImage("white", 8, 8, {255, 255, 255});
    }

    void AddLight(const E::tVector& direction)
    {
        E::sLight light;
        light.m_type = E::sLight::LT_Directional2;
        light.m_direction = direction;
        E::Instance().AddLight(light);
        E::Instance().ActivateLights();
    }

    void TearDown() override
    {
        m_surfaces.clear();
        m_shaders.clear();
        E& engine = E::Instance();
        engine.ClearLights();
        engine.ActivateLights();
        engine.SetClipPlanes(0.1f, 100.0f);
        GlintResourceTest::TearDown();
    }

    static KiSurface::cVertexDeclaration Declaration8()
    {
        KiSurface::cVertexDeclaration declaration;
        declaration.Add(KiSurface::cVertexDeclaration::C_Position);
        declaration.Add(KiSurface::cVertexDeclaration::C_Normal);
        declaration.Add(KiSurface::cVertexDeclaration::C_TexCoord2);
        return declaration;
    }

    kcSurfaceD3D* Surface(const std::vector<sVertex8>& vertices, const std::vector<uint16_t>& indices)
    {
        auto* surface = static_cast<kcSurfaceD3D*>(m_device->CreateSurface());
        m_surfaces.emplace_back(surface);
        surface->SetGeometry(static_cast<unsigned>(vertices.size()), vertices.data(), Declaration8(),
                             static_cast<unsigned>(indices.size()), indices.data());
        return surface;
    }

    // A square of side 2 facing the camera, drawn with both windings.
    kcSurfaceD3D* Square()
    {
        return Surface({{-1, -1, 0, 0, 0, -1, 0, 0},
                        {1, -1, 0, 0, 0, -1, 1, 0},
                        {1, 1, 0, 0, 0, -1, 1, 1},
                        {-1, 1, 0, 0, 0, -1, 0, 1}},
                       {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
    }

    // Layers from letters: "At,M" is a textured additive layer and an untextured multiplying one.
    kcShaderD3D* Shader(const std::string& layers, float alpha = 1.0f)
    {
        auto* shader = static_cast<kcShaderD3D*>(m_device->CreateShader());
        m_shaders.emplace_back(shader);
        shader->SetOpacity(alpha);
        for (size_t at = 0; at < layers.size(); ++at) {
            const char* letters = "RAMSD";
            auto* layer =
                new KiShader::cLayer(static_cast<KiShader::cLayer::eOperator>(std::string(letters).find(layers[at])));
            if (at + 1 < layers.size() && layers[at + 1] == 't') {
                layer->SetTexture(E::sTexture(Texture("white"), E::TA_Tile, E::TA_Tile, E::TF_None));
                ++at;
            }
            shader->AddLayer(layer);
            if (at + 1 < layers.size() && layers[at + 1] == ',') {
                ++at;
            }
        }
        return shader;
    }

    // One frame drawing the surface; the triangles drawn.
    unsigned Draw(KiSurface* surface)
    {
        m_device->BeginFrame();
        const unsigned drawn = E::Instance().RenderSurfaces(&surface, 1);
        m_device->EndFrame();
        return drawn;
    }

    uint32_t RenderState(uint32_t state)
    {
        uint32_t value = 0;
        Glint().D3DDevice()->GetRenderState(state, &value);
        return value;
    }

    std::vector<std::unique_ptr<KiSurface>> m_surfaces;
    std::vector<std::unique_ptr<KiShader>> m_shaders;
};
