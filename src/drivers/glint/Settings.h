#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// The device class's configuration, read from and saved to its section of the
// engine configuration.
namespace glint
{

extern bool use_compressed_textures;
extern int texture_quality;
extern int texture_size;
extern int z_depth;
extern bool use_hardware_tnl;
extern bool vsync;
extern int max_simultaneous_lights;
extern bool use_multitexture;
extern bool override_pixel_texel_offsets;
extern float pixel_offset_x, pixel_offset_y, texel_offset_x, texel_offset_y;
extern float attenuation;
extern bool use_static_buffers;
extern bool use_trilinear;
extern bool use_mipmaps;
extern bool use_alpha_test;
extern bool use_w_buffer;
extern bool use_fog;
extern bool use_anisotropic_filtering;
extern bool use_modulate_2x;
extern float brightness;

// A colour component as a byte: clamped to 0..1 (NaN as 0), times 255, truncated.
inline uint32_t ComponentByte(float c)
{
    return static_cast<uint32_t>((std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f)) * 255.0f);
}
inline uint32_t PackColour(float r, float g, float b, float a = 1.0f)
{
    return ComponentByte(a) << 24 | ComponentByte(r) << 16 | ComponentByte(g) << 8 | ComponentByte(b);
}

}
