/*
 * Copies the drawing state of a d3d7 device into fixed-function GL terms, so that GL can draw the
 * same geometry in the same way. The constructor does all the reading, in four steps for
 * transforms, lighting, the first texture stage and raster state, and makes the texture through
 * the GlReference. Apply then only issues GL calls from the stored values, so later changes to the
 * device do not reach it. State that cannot be reproduced leaves a message in error_, which Apply
 * does not look at.
 */
#include "GlDevicePass.h"

#include "platform/raster/Image.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

using namespace d3d7;

namespace
{

// The value starts at zero, so a query that writes nothing reads as 0.
uint32_t DeviceState(const Device& device, uint32_t state)
{
    uint32_t value = 0;
    device.GetRenderState(state, &value);
    return value;
}

uint32_t FirstStageState(const Device& device, uint32_t state)
{
    uint32_t value = 0;
    device.GetTextureStageState(0, state, &value);
    return value;
}

void Store(const ColourValue& c, float* out)
{
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

void Store(const raster::Colour& c, float* out)
{
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// The device keeps row-vector matrices, which are GL's column-major ones.
void Store(const Matrix& m, float* out)
{
    std::memcpy(out, m.m, sizeof m.m);
}

// The layer counts its enumerations from 1 in GL's order of the same things.
int CompareOf(uint32_t value)
{
    // GL's eight comparisons are consecutive from GL_NEVER to GL_ALWAYS, so 4 becomes GL_NEVER +
    // 3, which is GL_LEQUAL. Anything outside 1 to 8, zero included, lets every fragment pass.
    return value >= 1 && value <= 8 ? static_cast<int>(GL_NEVER + value - 1) : GL_ALWAYS;
}

int BlendOf(uint32_t value)
{
    // GL's blend factors are not consecutive numbers, hence a table: 5 picks entry 4,
    // GL_SRC_ALPHA. Values outside 1 to 11 fall back to GL_ONE, for source and target alike.
    static const int factors[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA_SATURATE};
    return value >= 1 && value <= 11 ? factors[value - 1] : GL_ONE;
}

// Modes the rasterizer does not know draw as wrapping, as they do there.
int AddressOf(uint32_t value)
{
    switch (static_cast<TextureAddress>(value)) {
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// Anisotropic filters count as linear. GL folds the filter within a level and the choice of level
// into one minifying value: linear with point mips gives GL_LINEAR_MIPMAP_NEAREST, and with
// neither mip mode set only the base level is sampled.
GlSampling SamplingOf(const Device& device)
{
    const bool linearMag = FirstStageState(device, kTssMagFilter) == kMagLinear ||
                           FirstStageState(device, kTssMagFilter) == kMagAnisotropic;
    const bool linearMin = FirstStageState(device, kTssMinFilter) == kMinLinear ||
                           FirstStageState(device, kTssMinFilter) == kMinAnisotropic;
    const uint32_t mip = FirstStageState(device, kTssMipFilter);
    const int minFilter = mip == kMipPoint    ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                          : mip == kMipLinear ? (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                          : linearMin         ? GL_LINEAR
                                              : GL_NEAREST;
    return {minFilter, linearMag ? GL_LINEAR : GL_NEAREST, AddressOf(FirstStageState(device, kTssAddressU)),
            AddressOf(FirstStageState(device, kTssAddressV))};
}

// The texture's levels as 0xAARRGGBB words, down its chain of attached mip levels.
struct sTexels
{
    std::vector<std::vector<uint32_t>> words;
    // These hold plain pointers into words, so a copied sTexels would still refer to the
    // original's storage.
    std::vector<GlTextureLevel> levels;

    explicit sTexels(Surface* texture)
    {
        // The levels point into the words, which therefore never move.
        constexpr size_t most = raster::kMaxLevels;
        words.reserve(most);
        // A null texture gives no levels. The size test keeps the outer vector within its reserve,
        // even if the chain is longer.
        for (Surface* level = texture; level && words.size() < most;) {
            const raster::Image& image = level->Pixels();
            std::vector<uint32_t>& out = words.emplace_back();
            for (int y = 0; y < image.Height(); ++y) {
                for (int x = 0; x < image.Width(); ++x) {
                    out.push_back(raster::Pack(image.Read(x, y)));
                }
            }
            // The pointer is taken only once the level is filled, since the push_back calls above
            // may reallocate its buffer.
            levels.push_back({out.data(), image.Width(), image.Height()});
            // Stays null when no further mip level is attached, which ends the walk.
            Surface* next = nullptr;
            if (Succeeded(level->GetAttachedSurface(kCapsMipMap, &next))) {
                next->Release();  // the chain keeps it alive
            }
            level = next;
        }
    }
};

}

// The target's height is needed to turn the viewport over. The steps do not stop at a refusal, and
// a later one replaces an earlier message, so error_ holds the last reason found.
GlDevicePass::GlDevicePass(Device& device, Surface* texture, unsigned lights, GlReference& reference)
{
    ReadTransforms(device, reference.Height());
    ReadLighting(device, lights);
    ReadStage(device, texture, reference);
    ReadRaster(device);
    if (DeviceState(device, kRsFogEnable) || DeviceState(device, kRsFillMode) != kFillSolid) {
        error_ = "fog and fill modes are not replayed";
    }
}

void GlDevicePass::ReadTransforms(const Device& device, int targetHeight)
{
    Matrix world, view, projection;
    device.GetTransform(TransformType::World, &world);
    device.GetTransform(TransformType::View, &view);
    device.GetTransform(TransformType::Projection, &projection);
    Viewport viewport;
    device.GetViewport(&viewport);
    Store(world, world_);
    Store(view, view_);
    // The device samples pixel centres on whole screen coordinates and clips z
    // to 0 <= z <= w; GL samples them half a pixel on and clips to -w <= z <= w.
    // After the device's projection: x + w / width, y - w / height, 2z - w.
    const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    // Clip space over w spans 2 across the viewport, so a shift of 1 / width is half a pixel; y
    // takes the minus sign because it points up. In depth, z = 0 becomes -w and z = w stays w. The
    // viewport must have a nonzero width and height.
    const Matrix toGl{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {1 / w, -1 / h, -1, 1}}};
    Store(raster::Multiply(projection, toGl), projection_);
    const int top = static_cast<int>(viewport.y), height = static_cast<int>(viewport.height);
    viewport_[0] = static_cast<int>(viewport.x);
    // GL measures from the bottom edge: a viewport at top 50, 400 high, in a target of 600 starts
    // at 600 - 50 - 400 = 150.
    viewport_[1] = targetHeight - top - height;
    viewport_[2] = static_cast<int>(viewport.width);
    viewport_[3] = height;
    depthRange_[0] = viewport.minZ;
    depthRange_[1] = viewport.maxZ;
}

// Reads light slots 0 to lights - 1 without asking whether the device has them enabled. The first
// light that is not directional ends the reading, with those before it already stored.
void GlDevicePass::ReadLighting(const Device& device, unsigned lights)
{
    lighting_ = DeviceState(device, kRsLighting) != 0;
    Store(raster::Unpack(DeviceState(device, kRsAmbient)), ambient_);
    Material material;
    device.GetMaterial(&material);
    Store(material.diffuse, diffuse_);
    Store(material.ambient, materialAmbient_);
    Store(material.emissive, emissive_);
    for (unsigned i = 0; i < lights; ++i) {
        Light light;
        device.GetLight(i, &light);
        if (light.type != LightType::Directional) {
            error_ = "only directional lights are replayed";
            return;
        }
        sLight& out = lights_.emplace_back();
        const raster::Vec3 toward = raster::Normalise(light.direction);
        // The device gives the way the light travels, GL the way towards it: straight down (0, -1,
        // 0) is stored as (0, 1, 0). The fourth component 0 marks a direction, which translation
        // leaves alone.
        out.toward[0] = -toward.x, out.toward[1] = -toward.y, out.toward[2] = -toward.z, out.toward[3] = 0;
        Store(light.diffuse, out.diffuse);
        Store(light.ambient, out.ambient);
    }
}

// A disabled first stage returns at once, even if a texture was passed. Otherwise one exact setup
// is accepted: texture times diffuse, coordinate set 0, no coordinate transform, second stage off.
void GlDevicePass::ReadStage(const Device& device, Surface* texture, GlReference& reference)
{
    const uint32_t op = FirstStageState(device, kTssColourOp);
    if (op == static_cast<uint32_t>(TextureOp::Disable)) {
        return;
    }
    uint32_t secondOp = 0;
    device.GetTextureStageState(1, kTssColourOp, &secondOp);
    const bool modulated = op == static_cast<uint32_t>(TextureOp::Modulate) &&
                           FirstStageState(device, kTssColourArg1) == kArgTexture &&
                           FirstStageState(device, kTssColourArg2) == kArgDiffuse;
    if (!texture || !modulated || secondOp != static_cast<uint32_t>(TextureOp::Disable) ||
        FirstStageState(device, kTssTexCoordIndex) != 0 ||
        FirstStageState(device, kTssTextureTransformFlags) != kTtfDisable) {
        error_ = "only one texture of the first coordinates, modulating the lit colour, is replayed";
        return;
    }
    // The texel words last only until this function returns, so MakeTexture has to finish with
    // them during the call.
    const sTexels texels(texture);
    texture_ = reference.MakeTexture(texels.levels.data(), static_cast<int>(texels.levels.size()), SamplingOf(device));
}

void GlDevicePass::ReadRaster(const Device& device)
{
    blend_ = DeviceState(device, kRsAlphaBlendEnable) != 0;
    sourceBlend_ = BlendOf(DeviceState(device, kRsSourceBlend));
    targetBlend_ = BlendOf(DeviceState(device, kRsDestBlend));
    alphaTest_ = DeviceState(device, kRsAlphaTestEnable) != 0;
    alphaFunc_ = CompareOf(DeviceState(device, kRsAlphaFunc));
    // Only the low byte counts, scaled to GL's range of 0 to 1: 0x80 becomes 128 / 255, about
    // 0.502.
    alphaReference_ = static_cast<float>(DeviceState(device, kRsAlphaRef) & 0xFF) / 255.0f;
    depthTest_ = DeviceState(device, kRsZEnable) != kZFalse;
    depthFunc_ = CompareOf(DeviceState(device, kRsZFunc));
    depthWrite_ = DeviceState(device, kRsZWriteEnable) != 0;
    // The device removes a winding as seen on the screen, and the screen is the
    // same picture in both: GL's front faces (counter-clockwise) are the
    // device's counter-clockwise ones.
    const uint32_t cull = DeviceState(device, kRsCullMode);
    // The device's mode names the winding to remove, and 0 stands for no culling. This relies on
    // GL's default front face, which nothing here changes.
    cullFace_ = cull == kCullCCW ? GL_FRONT : cull == kCullCW ? GL_BACK : 0;
}

// Needs a current GL context, the one that holds the texture. It leaves the matrix mode at
// modelview, with view and world loaded.
void GlDevicePass::Apply() const
{
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glDepthRange(depthRange_[0], depthRange_[1]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_);
    glMatrixMode(GL_MODELVIEW);
    // Light directions are given in world space.
    glLoadMatrixf(view_);
    lighting_ ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient_);
    const float none[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < lights_.size(); ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        glEnable(light);
        // GL transforms a light's position by the modelview matrix of the moment it is set. Only
        // the view may be loaded here; with the world matrix already in, the lights would turn
        // with the object.
        glLightfv(light, GL_POSITION, lights_[i].toward);
        glLightfv(light, GL_DIFFUSE, lights_[i].diffuse);
        glLightfv(light, GL_AMBIENT, lights_[i].ambient);
        // GL's light 0 starts with a white specular colour, so it is cleared explicitly.
        glLightfv(light, GL_SPECULAR, none);
    }
    // Multiplies on the right of the view, so vertices meet the world matrix first and the view
    // second.
    glMultMatrixf(world_);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse_);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, materialAmbient_);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive_);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    if (texture_) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    blend_ ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(sourceBlend_, targetBlend_);
    alphaTest_ ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
    glAlphaFunc(alphaFunc_, alphaReference_);
    depthTest_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthFunc(depthFunc_);
    glDepthMask(depthWrite_ ? GL_TRUE : GL_FALSE);
    cullFace_ ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    // Zero is not a face GL accepts, so GL_BACK is passed while culling is off, where it has no
    // effect.
    glCullFace(cullFace_ ? cullFace_ : GL_BACK);
}
