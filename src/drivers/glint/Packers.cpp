/*
 * Turns 24-bit pixels, with alpha from an optional second bitmap, into six uncompressed texel
 * layouts, singly or as a whole texture level. Texel packs the bits with the format as a template
 * argument, so the switches in PackTexel and PackLevel pick the format once per call and not once
 * per pixel. PackLevel checks the pointers and the furthest sample before PackRows runs, because
 * PackRows itself checks no bounds. No state is kept between calls.
 */
#include "drivers/glint/Packers.h"

#include "drivers/glint/GraphicsDeviceD3D.h"

#include <cstddef>
#include <cstring>

namespace glint
{

namespace
{

using D = kcGraphicsDeviceD3D;

template<int Format>
inline uint32_t Texel(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Channels lose their low bits without rounding. Red 255, green 128, blue 0 gives 31 << 10 |
    // 16 << 5 = 0x7E00 here and 0xFC00 in the 565 layout.
    if constexpr (Format == D::TF_RGB16_555) {
        return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    } else if constexpr (Format == D::TF_RGB16_565) {
        return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    } else if constexpr (Format == D::TF_RGBA16_4444) {
        return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    } else if constexpr (Format == D::TF_RGBA32_8888) {
        return a << 24 | r << 16 | g << 8 | b;
    } else {
        return r << 16 | g << 8 | b;
    }
}

template<int Format>
constexpr unsigned TexelBytes()
{
    return Format == D::TF_RGB24_888 ? 3 : Format == D::TF_RGB32_888 || Format == D::TF_RGBA32_8888 ? 4 : 2;
}

// Texels are stored little-endian, so a 24-bit texel reads back as 0xRRGGBB.
template<int Format>
void PackRows(const sPackSource& s, unsigned level, uint8_t* bits, int pitch, unsigned width, unsigned height)
{
    constexpr unsigned bytes = TexelBytes<Format>();
    for (unsigned y = 0; y < height; ++y) {
        // Source rows follow each other without padding. At level 2 in a bitmap 64 wide, texel x =
        // 3, y = 1 reads pixel 4 * 64 + 12 = 268, at byte 804.
        const size_t row = (static_cast<size_t>(y) << level) * s.width;
        uint8_t* out = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (unsigned x = 0; x < width; ++x, out += bytes) {
            const size_t p = 3 * (row + (static_cast<size_t>(x) << level));
            const uint8_t* c = s.rgb + p;
            // The same offset is used for both bitmaps, so the alpha source needs the same size
            // and layout as the colours.
            const uint32_t a = s.alpha ? s.alpha[p] : 255u;
            const uint32_t v = Texel<Format>(c[0], c[1], c[2], a);
            if constexpr (bytes == 3) {
                // Copying all four bytes of v would run over the next texel or past the end of the
                // row.
                out[0] = static_cast<uint8_t>(v);
                out[1] = static_cast<uint8_t>(v >> 8);
                out[2] = static_cast<uint8_t>(v >> 16);
            } else if constexpr (bytes == 2) {
                const uint16_t half = static_cast<uint16_t>(v);
                std::memcpy(out, &half, 2);
            } else {
                std::memcpy(out, &v, 4);
            }
        }
    }
}

// Only the last sample of each direction needs a test. At level 1 a source 5 wide allows a width
// of 3, whose last sample is pixel 4, but not 4, which would read pixel 6. An empty level samples
// nothing and passes.
bool Inside(const sPackSource& s, unsigned level, unsigned width, unsigned height)
{
    if (width == 0 || height == 0 || level >= 16) {
        return width == 0 || height == 0;
    }
    return (static_cast<uint64_t>(width - 1) << level) < s.width &&
           (static_cast<uint64_t>(height - 1) << level) < s.height;
}

}

uint32_t PackTexel(int format, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    switch (format) {
    case D::TF_RGB16_555: return Texel<D::TF_RGB16_555>(r, g, b, a);
    case D::TF_RGB16_565: return Texel<D::TF_RGB16_565>(r, g, b, a);
    case D::TF_RGB24_888: return Texel<D::TF_RGB24_888>(r, g, b, a);
    case D::TF_RGB32_888: return Texel<D::TF_RGB32_888>(r, g, b, a);
    case D::TF_RGBA16_4444: return Texel<D::TF_RGBA16_4444>(r, g, b, a);
    case D::TF_RGBA32_8888: return Texel<D::TF_RGBA32_8888>(r, g, b, a);
    // Black in a format without alpha also packs to 0, so the result alone does not show an
    // unknown format.
    default: return 0;
    }
}

bool PackLevel(int format, const sPackSource& source, unsigned level, uint8_t* bits, int pitch, unsigned width,
               unsigned height)
{
    if (!source.rgb || !bits || !Inside(source, level, width, height)) {
        return false;
    }
    switch (format) {
    case D::TF_RGB16_555: PackRows<D::TF_RGB16_555>(source, level, bits, pitch, width, height); return true;
    case D::TF_RGB16_565: PackRows<D::TF_RGB16_565>(source, level, bits, pitch, width, height); return true;
    case D::TF_RGB24_888: PackRows<D::TF_RGB24_888>(source, level, bits, pitch, width, height); return true;
    case D::TF_RGB32_888: PackRows<D::TF_RGB32_888>(source, level, bits, pitch, width, height); return true;
    case D::TF_RGBA16_4444: PackRows<D::TF_RGBA16_4444>(source, level, bits, pitch, width, height); return true;
    case D::TF_RGBA32_8888: PackRows<D::TF_RGBA32_8888>(source, level, bits, pitch, width, height); return true;
    default: return false;
    }
}

}
