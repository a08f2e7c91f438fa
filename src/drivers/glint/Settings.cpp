/*
 * Defines the driver's settings with their starting values. They are plain mutable globals, so a
 * reader such as the shader's choice of texture operation sees the value current when it runs.
 */
#include "drivers/glint/Settings.h"

namespace glint
{

bool use_compressed_textures = true;
int texture_quality = 1;
int texture_size = 0;
int z_depth = 0;
bool use_hardware_tnl = true;
bool vsync = false;
int max_simultaneous_lights = 4;
bool use_multitexture = true;
bool override_pixel_texel_offsets = false;
float pixel_offset_x = 0.0f, pixel_offset_y = 0.0f, texel_offset_x = 0.0f, texel_offset_y = 0.0f;
float attenuation = 0.0f;
bool use_static_buffers = false;
bool use_trilinear = false;
bool use_mipmaps = true;
bool use_alpha_test = true;
bool use_w_buffer = true;
bool use_fog = true;
bool use_anisotropic_filtering = true;
bool use_modulate_2x = true;
float brightness = 0.5f;

}
