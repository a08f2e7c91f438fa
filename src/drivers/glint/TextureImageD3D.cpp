/*
 * Turns picture files into Direct3D texture surfaces and rebuilds them when the device is
 * replaced. Load decodes the colour picture and, where wanted, an alpha picture, then Build
 * chooses size and format, creates the surface with its mipmaps and packs every level. Load takes
 * its options from the shared LoadParameters, which must be filled beforehand, and each image
 * remembers them so that OnMessage can load it again. Release and Build keep the running total of
 * texture memory in step, and compressed levels pass through a cache of staging surfaces.
 */
#include "drivers/glint/TextureImageD3D.h"

#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Packers.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/Statistics.h"
#include "drivers/glint/Trace.h"
#include "drivers/glintmessages/Messages.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

KM_DEFINE_CLASS(kcTextureImageD3D, KiTextureImage);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar texture_registrar(kcTextureImageD3D::StaticClassID(), "texture", "iff;lbm");

namespace
{

using D = kcGraphicsDeviceD3D;

// System-memory surfaces in the staging format that DXT1 levels are blitted
// from, by level size.
std::unordered_map<uint32_t, d3d7::Ref<d3d7::Surface>>& StagingSurfaces()
{
    static std::unordered_map<uint32_t, d3d7::Ref<d3d7::Surface>> surfaces(17);
    return surfaces;
}

bool PackInto(d3d7::Surface& level, int format, const glint::sPackSource& source, unsigned number)
{
    d3d7::SurfaceDesc desc;
    // A null rectangle locks the whole level, and the call fills in the size and pitch used below.
    // The wait flag holds until a blit still reading a staging surface has finished.
    if (!d3d7::Succeeded(level.Lock(nullptr, &desc, d3d7::kLockWriteOnly | d3d7::kLockWait))) {
        return false;
    }
    const bool packed =
        glint::PackLevel(format, source, number, static_cast<uint8_t*>(desc.bits), desc.pitch, desc.width, desc.height);
    // The level is unlocked even when packing failed; otherwise it would stay locked.
    level.Unlock(nullptr);
    return packed;
}

// The cache owns the surface, so callers must not release it. A failed creation is not stored and
// is tried again at the next request.
d3d7::Surface* StagingSurface(unsigned width, unsigned height)
{
    // Width and height share one key: 256 by 128 gives 0x01000080. Both must stay below 65536 to
    // keep keys distinct.
    const uint32_t key = width << 16 | height;
    auto& cache = StagingSurfaces();
    const auto found = cache.find(key);
    if (found != cache.end()) {
        return found->second.Get();
    }
    d3d7::SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.caps = d3d7::kCapsTexture | d3d7::kCapsSystemMemory;
    desc.hasPixelFormat = true;
    // PackCompressed packs with this same format choice; the two must agree, or the pixels would
    // be misread.
    desc.pixelFormat = g_p_gd->TextureFormat(g_p_gd->FormatChoice(0));
    d3d7::Surface* surface = nullptr;
    if (!d3d7::Succeeded(g_p_gd->DirectDrawObject()->CreateSurface(desc, &surface))) {
        return nullptr;
    }
    cache.emplace(key, d3d7::Ref<d3d7::Surface>(surface));
    return surface;
}

// A compressed level is packed into a staging surface of its size and blitted,
// so the layer compresses it.
bool PackCompressed(d3d7::Surface& level, const glint::sPackSource& source, unsigned number)
{
    d3d7::SurfaceDesc desc;
    level.GetSurfaceDesc(&desc);
    d3d7::Surface* staging = StagingSurface(desc.width, desc.height);
    if (!staging || !PackInto(*staging, g_p_gd->FormatChoice(0), source, number)) {
        return false;
    }
    // If the asynchronous blit is refused, for instance because the blitter is busy, a second try
    // waits for it.
    return d3d7::Succeeded(level.Blt(nullptr, staging, nullptr, d3d7::kBltAsync)) ||
           d3d7::Succeeded(level.Blt(nullptr, staging, nullptr, d3d7::kBltWait));
}

// A picture larger than the device's largest texture is refused before it
// is decoded.
void LimitToDevice(KcBitmap& bitmap)
{
    if (!g_p_gd || !g_p_gd->D3DDevice()) {
        return;
    }
    const d3d7::DeviceDesc& caps = g_p_gd->DeviceDescription();
    // Limits of zero are taken as not reported and leave the picture size unrestricted.
    if (caps.maxTextureWidth != 0 && caps.maxTextureHeight != 0) {
        bitmap.SetLargestSize(caps.maxTextureWidth, caps.maxTextureHeight);
    }
}

int LevelBytes(const d3d7::Surface& level)
{
    d3d7::SurfaceDesc desc;
    level.GetSurfaceDesc(&desc);
    // A compressed level reports its total size; for others it is pitch times height, so 512 bytes
    // by 256 rows count as 131072.
    return static_cast<int>(desc.linearSize ? desc.linearSize : static_cast<uint32_t>(desc.pitch) * desc.height);
}

}

namespace glint
{

// Decides how often the picture is halved and how many mipmap levels it gets. Only quality 0
// shrinks it, and neither side drops below the minimum, which is at least 8.
sTextureLayout ChooseTextureLayout(unsigned width, unsigned height, unsigned minimum_width, unsigned minimum_height,
                                   int quality, int texture_size, bool mipmaps)
{
    minimum_width = std::max(minimum_width, 8u);
    minimum_height = std::max(minimum_height, 8u);
    sTextureLayout layout;
    if (quality == 0) {
        int shift = std::clamp(texture_size, 0, 4);
        // At texture size 4, a 64 by 64 picture would shrink to 4; the loop steps back to shift 3,
        // which gives 8.
        while (shift > 0 && ((width >> shift) < minimum_width || (height >> shift) < minimum_height)) {
            --shift;
        }
        layout.shift = static_cast<unsigned>(shift);
    }
    if (mipmaps) {
        // Both sides must be above the minimum for a level to count. An unshrunk 256 by 128
        // picture with minimum 8 gets 4 levels, down to 32 by 16.
        for (unsigned j = layout.shift; j < 32 && (width >> j) > minimum_width && (height >> j) > minimum_height; ++j) {
            ++layout.levels;
        }
    }
    return layout;
}

void ReleaseStagingSurfaces()
{
    StagingSurfaces().clear();
}

}

// There is one set for all images, so it has to be filled just before each Load, as OnMessage
// does.
kcTextureImageD3D::sLoadParameters& kcTextureImageD3D::LoadParameters()
{
    static sLoadParameters parameters;
    return parameters;
}

kcTextureImageD3D::~kcTextureImageD3D()
{
    Release();
}

void kcTextureImageD3D::Release()
{
    // Only an image with a surface has been counted. Clearing both fields makes a second call
    // harmless.
    if (m_surface) {
        glint::AddTextureBytes(-m_byte_size);
    }
    m_surface = {};
    m_byte_size = 0;
}

bool kcTextureImageD3D::Load(KiFile* file)
{
    KcNestedTimerScope overall(glint::OverallLoadTimer());
    Release();
    KcBitmap colour;
    LimitToDevice(colour);
    if (!colour.Load(file) || colour.Width() == 0 || colour.Height() == 0) {
        if (colour.TooLarge()) {
            KDebugSignalError(E_TooLarge);
        }
        // A picture that cannot be read is replaced by the bitmap's default, so the image still
        // gets a texture.
        colour.Default();
    }
    const sLoadParameters parameters = LoadParameters();
    m_width = colour.Width();
    m_height = colour.Height();
    int type = parameters.type == KcGraphicsEngine::TT_ColourAlpha ? 1 : 0;
    KcBitmap alpha_bitmap;
    const KcBitmap* alpha = nullptr;
    if (type == 1) {
        // The colour picture supplies its own alpha unless a separate alpha file can be loaded.
        alpha = &colour;
        if (!parameters.alpha_url.IsEmpty()) {
            const std::unique_ptr<KiFile> alpha_file(KcResourceManager::Instance().FindFile(parameters.alpha_url));
            LimitToDevice(alpha_bitmap);
            if (alpha_file && alpha_bitmap.Load(alpha_file.get())) {
                alpha = &alpha_bitmap;
            }
        }
        // The packer receives a single size for both pictures, so an alpha picture of another size
        // is dropped and the texture becomes opaque.
        if (alpha->Width() != colour.Width() || alpha->Height() != colour.Height()) {
            type = 0;
            alpha = nullptr;
        }
    }
    // These are stored before the device check, so a load without a device still leaves what a
    // later reload needs.
    m_type = type;
    m_quality = parameters.quality > 0 ? 1 : 0;
    m_alpha_url = parameters.alpha_url;
    m_mipmaps = parameters.mipmaps;
    if (!g_p_gd || !g_p_gd->DirectDrawObject() || !g_p_gd->D3DDevice()) {
        return false;
    }
    m_texel_offset[0] = g_p_gd->TexelOffsetX() / static_cast<float>(m_width);
    m_texel_offset[1] = g_p_gd->TexelOffsetY() / static_cast<float>(m_height);
    return Build(colour, alpha, type, m_quality, m_mipmaps);
}

// Needs a device and an empty m_surface, both seen to by Load. The fields change only after the
// whole chain is packed, so a failure leaves the image without a surface.
bool kcTextureImageD3D::Build(const KcBitmap& colour, const KcBitmap* alpha, int type, int quality, bool mipmaps)
{
    const d3d7::DeviceDesc& caps = g_p_gd->DeviceDescription();
    const glint::sTextureLayout layout = glint::ChooseTextureLayout(
        m_width, m_height, caps.minTextureWidth, caps.minTextureHeight, quality, glint::texture_size, mipmaps);
    // Entry 0 is the staging format. The others go by quality and then type: quality 1 with alpha
    // gives 1 + 3 + 1 = 5.
    const int format = g_p_gd->FormatChoice(1 + 3 * quality + type);
    d3d7::SurfaceDesc desc;
    desc.width = m_width >> layout.shift;
    desc.height = m_height >> layout.shift;
    desc.caps = d3d7::kCapsTexture | (layout.levels > 0 ? d3d7::kCapsMipMap | d3d7::kCapsComplex : 0u);
    desc.mipMapCount = layout.levels;
    desc.hasPixelFormat = true;
    desc.pixelFormat = g_p_gd->TextureFormat(format);
    d3d7::Surface* created = nullptr;
    glint::SurfaceCreationTimer().Start();
    const d3d7::Result result = g_p_gd->DirectDrawObject()->CreateSurface(desc, &created);
    glint::SurfaceCreationTimer().Stop();
    if (!d3d7::Succeeded(result)) {
        glint::Trace(0, "Failed to create texture surface (%s)\n", glint::ResultText(result));
        return false;
    }
    d3d7::Ref<d3d7::Surface> top(created);
    const glint::sPackSource source{colour.Data(), alpha ? alpha->Data() : nullptr, colour.Width(), colour.Height()};
    glint::PackTimer().Start();
    d3d7::Ref<d3d7::Surface> level = top;
    int bytes = 0;
    bool packed = true;
    // Numbers count from the full picture: with shift 1, a 256 wide picture starts at level 1, 128
    // wide. NotFound marks the normal end of the chain, while any other error clears packed and
    // ends the loop, so the timer is still stopped.
    for (unsigned number = layout.shift; packed; ++number) {
        packed = format == D::TF_DXT1 ? PackCompressed(*level.Get(), source, number)
                                      : PackInto(*level.Get(), format, source, number);
        bytes += LevelBytes(*level.Get());
        d3d7::Surface* next = nullptr;
        const d3d7::Result attached = level->GetAttachedSurface(d3d7::kCapsMipMap, &next);
        if (attached == d3d7::Result::NotFound) {
            break;
        }
        packed = packed && d3d7::Succeeded(attached);
        level = d3d7::Ref<d3d7::Surface>(next);
    }
    glint::PackTimer().Stop();
    if (!packed) {
        return false;
    }
    m_surface = top;
    // From here on the size is that of the surface, which may be smaller than the picture.
    m_width = desc.width;
    m_height = desc.height;
    m_byte_size = bytes;
    glint::AddTextureBytes(bytes);
    return true;
}

void kcTextureImageD3D::OnMessage(KcPtr<KmBase> message)
{
    if (!message || !message->IsKindOf(kmGlint::m_kmGlint_id)) {
        return;
    }
    if (message->IsKindOf(kmAboutToDestroyDevice::m_kmAboutToDestroyDevice_id)) {
        // Surfaces must go before the device that made them. The staging cache is shared, so after
        // the first image has cleared it the repeated calls find it empty.
        Release();
        glint::ReleaseStagingSurfaces();
    } else if (message->IsKindOf(kmJustCreatedDevice::m_kmJustCreatedDevice_id) && !Name().IsEmpty()) {
        // An image without a name has no file to return to and is not reloaded. The rest pass
        // their remembered options through the shared parameters, overwriting what was there.
        LoadParameters() = {Name(), m_alpha_url, m_type, m_quality, m_mipmaps};
        const std::unique_ptr<KiFile> file(KcResourceManager::Instance().FindFile(Name()));
        Load(file.get());
    }
}
