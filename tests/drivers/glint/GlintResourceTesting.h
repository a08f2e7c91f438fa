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
        m_folder.Write(name + ".iff", BmpBytes(width, height, [&](unsigned, unsigned) { return colour; }));
    }

    kcTextureImageD3D* Texture(const std::string& name, E::eTextureType type = E::TT_Colour,
                               E::eTextureQuality quality = E::TQ_Normal, const std::string& alpha = "")
    {
        KiTextureImage* image = m_device->CreateTextureImage(
            ("texture:/" + name).c_str(), alpha.empty() ? "" : ("texture:/" + alpha).c_str(), type, quality, true);
        return static_cast<kcTextureImageD3D*>(image);
    }

    KcTempFolder m_folder;
};
