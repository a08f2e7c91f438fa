#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/String.h"
#include "platform/d3d7/Surface.h"

class KcBitmap;

// A "texture" resource: a bitmap (with an optional second bitmap for alpha)
// scaled down, given mip levels by sampling and converted into a managed
// texture surface of the format the device chose for its quality and type.
// The surface goes with the device and comes back when it is made again.
class kcTextureImageD3D : public KiTextureImage
{
    KM_DECLARE_CLASS(kcTextureImageD3D);

public:
    // What the next Load makes: set by the device's CreateTextureImage.
    struct sLoadParameters
    {
        KcString url;
        KcString alpha_url;
        int type = KcGraphicsEngine::TT_Colour;
        int quality = KcGraphicsEngine::TQ_Normal;
        bool mipmaps = true;
    };
    static sLoadParameters& LoadParameters();

    kcTextureImageD3D() = default;
    ~kcTextureImageD3D() override;

    bool Load(KiFile* file) override;
    void Default() override {}
    unsigned Width() const override { return m_width; }
    unsigned Height() const override { return m_height; }
    const float* TexelOffset() const override { return m_texel_offset; }
    int Type() const { return m_type; }
    int Quality() const { return m_quality; }
    // Mip levels were asked for (the mip filter applies).
    bool HasMipLevels() const { return m_mipmaps; }
    int ByteSize() const { return m_byte_size; }
    d3d7::Surface* D3DSurface() const { return m_surface.Get(); }

    void OnMessage(KcPtr<KmBase> message) override;

    // True for the first binding in the given frame.
    bool FirstUseInFrame(unsigned frame)
    {
        if (m_counted_frame == frame + 1) {
            return false;
        }
        m_counted_frame = frame + 1;
        return true;
    }

private:
    void Release();
    bool Build(const KcBitmap& colour, const KcBitmap* alpha, int type, int quality, bool mipmaps);

    unsigned m_width = 0, m_height = 0;
    float m_texel_offset[2] = {0, 0};
    int m_type = KcGraphicsEngine::TT_Colour;
    int m_quality = KcGraphicsEngine::TQ_Normal;
    KcString m_alpha_url;
    bool m_mipmaps = false;
    int m_byte_size = 0;
    unsigned m_counted_frame = 0;
    d3d7::Ref<d3d7::Surface> m_surface;
};

// The downscale shift of the top level and the number of mip levels of an
// image.
namespace glint
{
struct sTextureLayout
{
    unsigned shift = 0;
    unsigned levels = 0;
};
sTextureLayout ChooseTextureLayout(unsigned width, unsigned height, unsigned minimum_width, unsigned minimum_height,
                                   int quality, int texture_size, bool mipmaps);
// Drops every cached DXT1 staging surface.
void ReleaseStagingSurfaces();
}
