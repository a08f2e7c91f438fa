/*
 * Keeps the state an application sets and draws with it through the software rasterizer. The
 * setters check their arguments and store them in the device, mostly as raw 32-bit values; nothing
 * is handed to the rasterizer until a draw. Draw then checks the call, has BuildState and
 * BuildStage translate the stored values into a fresh raster::State, and passes that with the
 * vertices, the target's pixels and its depth buffer to raster::Draw. Draws are accepted only
 * between BeginScene and EndScene, while Clear works outside a scene too. Several entry points
 * first ask Layer::Check, whose failure is returned before anything changes.
 */
#include "platform/d3d7/Device.h"

#include "platform/d3d7/Profile.h"
#include "platform/raster/Rasterizer.h"

#include <algorithm>
#include <cstring>

namespace d3d7
{
namespace
{

// Render states are stored as 32-bit integers, even those that carry a float. Copying the bytes
// keeps the bit pattern, where a cast would convert the number: 0x3F800000 comes back as 1.0, not
// as about 1.07 billion.
float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The inverse of AsFloat, used to write float defaults into the integer state array.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

raster::Colour ToColour(const ColourValue& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Values counted from 1 in the layer and from 0 in the rasterizer, in the same order.
template<typename T>
T FromOne(uint32_t value, uint32_t count, T fallback)
{
    // A value of 3 with a count of 8 gives enumerator 2. Zero is tested before the subtraction, so
    // it takes the fallback instead of wrapping round. The rasterizer's enumerators must stay in
    // the layer's order for the cast to hold.
    return value >= 1 && value <= count ? static_cast<T>(value - 1) : fallback;
}

raster::StageOp StageOpOf(uint32_t op)
{
    // Operations outside 1 to 5 switch the stage operation off. ValidateDevice reports the same
    // values as unsupported, since OpCap gives them no bit.
    return FromOne(op, 5, raster::StageOp::Disable);
}

raster::StageArg ArgOf(uint32_t arg)
{
    // Only the low four bits select the argument, so 0x12 is read as 0x02 and the higher bits have
    // no effect. A selector that is neither diffuse nor texture reads the current colour.
    switch (arg & 0xF) {
    case kArgDiffuse: return raster::StageArg::Diffuse;
    case kArgTexture: return raster::StageArg::Texture;
    default: return raster::StageArg::Current;
    }
}

raster::Address AddressOf(uint32_t mode)
{
    // Modes other than clamp and border are drawn as wrap, including values that name no mode.
    switch (static_cast<TextureAddress>(mode)) {
    case TextureAddress::Clamp: return raster::Address::Clamp;
    case TextureAddress::Border: return raster::Address::Border;
    default: return raster::Address::Wrap;
    }
}

// Magnification and minification: anisotropic filtering is drawn as linear.
raster::Filter FilterOf(uint32_t value, bool minification)
{
    // Anisotropic is compared with a separate constant for each direction, while one constant
    // covers linear in both. What matches neither is drawn as point.
    const bool linear = value == kMagLinear || (minification ? value == kMinAnisotropic : value == kMagAnisotropic);
    return linear ? raster::Filter::Linear : raster::Filter::Point;
}

raster::Filter MipFilterOf(uint32_t value)
{
    // An unknown value turns mipmapping off here, whereas FilterOf falls back to point.
    return value == kMipPoint    ? raster::Filter::Point
           : value == kMipLinear ? raster::Filter::Linear
                                 : raster::Filter::None;
}

bool PrimitiveOf(PrimitiveType type, raster::Primitive* out)
{
    // The order follows the layer's numbering from 1, so type 4 picks entry 3, Triangles. A new
    // entry needs the bound below raised with it.
    static const raster::Primitive kPrimitives[] = {raster::Primitive::Points,        raster::Primitive::Lines,
                                                    raster::Primitive::LineStrip,     raster::Primitive::Triangles,
                                                    raster::Primitive::TriangleStrip, raster::Primitive::TriangleFan};
    const uint32_t index = static_cast<uint32_t>(type);
    // Out is left unwritten on failure, so the caller must test the result before using it.
    if (index < 1 || index > 6) {
        return false;
    }
    *out = kPrimitives[index - 1];
    return true;
}

uint32_t OpCap(uint32_t op)
{
    // Operation n owns bit n - 1, so operation 4 gives 8. Anything out of range gives 0, which
    // matches no capability mask and therefore counts as unsupported.
    return op >= 1 && op <= 5 ? 1u << (op - 1) : 0;
}

}

// The target must not be null: it is read at once for the viewport size, and
// Direct3D::CreateDevice checks it beforehand. The viewport starts as the whole target.
// SetDefaults comes last because it looks at the target's depth buffer.
Device::Device(const DeviceDesc& desc, Surface* target) : m_desc(desc), m_target(Ref<Surface>::Share(target))
{
    m_viewport.width = static_cast<uint32_t>(target->Pixels().Width());
    m_viewport.height = static_cast<uint32_t>(target->Pixels().Height());
    SetDefaults();
}

// The state arrays are zeroed by their member initialisers, so only defaults other than zero need
// a line here, apart from those written out for clarity or chosen by a condition.
void Device::SetDefaults()
{
    m_states[kRsTexturePerspective] = 1;
    // Depth testing starts on only if a depth buffer is attached when the device is made. Nothing
    // here re-evaluates it when the target changes later.
    m_states[kRsZEnable] = m_target->Depth() ? kZTrue : kZFalse;
    m_states[kRsFillMode] = kFillSolid;
    m_states[kRsShadeMode] = 2;
    m_states[kRsZWriteEnable] = 1;
    m_states[kRsLastPixel] = 1;
    m_states[kRsSourceBlend] = static_cast<uint32_t>(Blend::One);
    m_states[kRsDestBlend] = static_cast<uint32_t>(Blend::Zero);
    m_states[kRsCullMode] = kCullCCW;
    m_states[kRsZFunc] = static_cast<uint32_t>(CompareFunc::LessEqual);
    m_states[kRsAlphaFunc] = static_cast<uint32_t>(CompareFunc::Always);
    // Fog values are floats kept as bits, to be read back with AsFloat. Storing a plain 1 would
    // give a tiny denormal number instead of 1.0.
    m_states[kRsFogEnd] = FloatBits(1.0f);
    m_states[kRsFogDensity] = FloatBits(1.0f);
    m_states[kRsClipping] = 1;
    m_states[kRsLighting] = 1;
    m_states[kRsColourVertex] = 1;
    m_states[kRsLocalViewer] = 1;
    m_states[kRsDiffuseMaterialSource] = 1;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        uint32_t* st = m_stageStates[s];
        // Stage 0 multiplies the texture by the current colour and takes its alpha from the
        // texture. The later stages start disabled, which also ends the stage chain that
        // ValidateDevice walks.
        st[kTssColourOp] = static_cast<uint32_t>(s == 0 ? TextureOp::Modulate : TextureOp::Disable);
        st[kTssAlphaOp] = static_cast<uint32_t>(s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
        st[kTssColourArg1] = st[kTssAlphaArg1] = kArgTexture;
        st[kTssColourArg2] = st[kTssAlphaArg2] = kArgCurrent;
        // Each stage starts with the coordinate set of its own number, with no generated source.
        st[kTssTexCoordIndex] = s;
        st[kTssAddress] = st[kTssAddressU] = st[kTssAddressV] = static_cast<uint32_t>(TextureAddress::Wrap);
        st[kTssMagFilter] = kMagPoint;
        st[kTssMinFilter] = kMinPoint;
        st[kTssMipFilter] = kMipNone;
        st[kTssMaxAnisotropy] = 1;
    }
}

Result Device::GetCaps(DeviceDesc* desc) const
{
    if (!desc) {
        return Result::InvalidParams;
    }
    *desc = m_desc;
    return Result::Ok;
}

// The formats come from the profile in force at the time of the call, looked up by this device's
// GUID across its drivers, while GetCaps returns the description stored at creation. The first
// matching device ends the search. A callback that stops early, a finished list and a GUID not
// found all return Ok.
Result Device::EnumTextureFormats(const FormatCallback& callback) const
{
    for (const DriverProfile& driver : Layer::CurrentProfile().drivers) {
        for (const DeviceProfile& device : driver.devices) {
            if (device.desc.deviceGuid == m_desc.deviceGuid) {
                for (const PixelFormat& format : device.textureFormats) {
                    if (!callback(format)) {
                        return Result::Ok;
                    }
                }
                return Result::Ok;
            }
        }
    }
    return Result::Ok;
}

// Only the state number is checked. Odd values are stored as given, so GetRenderState returns
// exactly what was set, and BuildState picks a fallback for those it cannot translate.
Result Device::SetRenderState(uint32_t state, uint32_t value)
{
    if (state == 0 || state >= kRenderStateCount) {
        return Result::InvalidRenderState;
    }
    m_states[state] = value;
    return Result::Ok;
}

Result Device::GetRenderState(uint32_t state, uint32_t* value) const
{
    if (state == 0 || state >= kRenderStateCount || !value) {
        return Result::InvalidParams;
    }
    *value = m_states[state];
    return Result::Ok;
}

Result Device::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= kStageCount || state == 0 || state >= kStageStateCount) {
        return Result::InvalidParams;
    }
    m_stageStates[stage][state] = value;
    // The combined address state sets both directions.
    if (state == kTssAddress) {
        // BuildStage reads only the two separate directions, so without this copy the combined
        // state would have no effect. Setting one direction afterwards overrides it and leaves the
        // combined value as it was.
        m_stageStates[stage][kTssAddressU] = m_stageStates[stage][kTssAddressV] = value;
    }
    return Result::Ok;
}

Result Device::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) const
{
    if (stage >= kStageCount || state == 0 || state >= kStageStateCount || !value) {
        return Result::InvalidParams;
    }
    *value = m_stageStates[stage][state];
    return Result::Ok;
}

// A null texture empties the stage. A surface without the texture capability is refused, and the
// stage then keeps what it had.
Result Device::SetTexture(uint32_t stage, Surface* texture)
{
    if (stage >= kStageCount || (texture && !(texture->Caps() & kCapsTexture))) {
        return Result::InvalidParams;
    }
    m_textures[stage] = Ref<Surface>::Share(texture);
    return Result::Ok;
}

// Shared by SetTransform and GetTransform, so both accept the same types. Texture transforms are
// numbered consecutively, and the distance from Texture0 is the stage index.
Matrix* Device::TransformSlot(TransformType type)
{
    const uint32_t t = static_cast<uint32_t>(type);
    const uint32_t first = static_cast<uint32_t>(TransformType::Texture0);
    switch (type) {
    case TransformType::World: return &m_world;
    case TransformType::View: return &m_view;
    case TransformType::Projection: return &m_projection;
    default: return t >= first && t <= static_cast<uint32_t>(TransformType::Texture7) ? &m_texture[t - first] : nullptr;
    }
}

Result Device::SetTransform(TransformType type, const Matrix& matrix)
{
    Matrix* slot = TransformSlot(type);
    if (!slot) {
        return Result::InvalidParams;
    }
    *slot = matrix;
    return Result::Ok;
}

Result Device::GetTransform(TransformType type, Matrix* matrix) const
{
    // The cast lets a const method use the same lookup; the slot is only read through a const
    // pointer.
    const Matrix* slot = const_cast<Device*>(this)->TransformSlot(type);
    if (!slot || !matrix) {
        return Result::InvalidParams;
    }
    *matrix = *slot;
    return Result::Ok;
}

Result Device::SetViewport(const Viewport& viewport)
{
    const Result injected = Layer::Check(Call::SetViewport);
    if (!Succeeded(injected)) {
        return injected;
    }
    const raster::Image& image = m_target->Pixels();
    // The sums are made in 64 bits so that large values cannot wrap past the bounds check: x
    // 4294967295 plus width 2 stays 4294967297 instead of becoming 1.
    const uint64_t right = static_cast<uint64_t>(viewport.x) + viewport.width;
    const uint64_t bottom = static_cast<uint64_t>(viewport.y) + viewport.height;
    // The depth tests are written as negated ranges so that NaN, which fails every comparison, is
    // refused as well. MinZ may be greater than maxZ.
    if (viewport.width == 0 || viewport.height == 0 || right > static_cast<uint64_t>(image.Width()) ||
        bottom > static_cast<uint64_t>(image.Height()) || !(viewport.minZ >= 0 && viewport.minZ <= 1) ||
        !(viewport.maxZ >= 0 && viewport.maxZ <= 1)) {
        return Result::InvalidParams;
    }
    m_viewport = viewport;
    return Result::Ok;
}

Result Device::GetViewport(Viewport* viewport) const
{
    if (!viewport) {
        return Result::InvalidParams;
    }
    *viewport = m_viewport;
    return Result::Ok;
}

// Both the lost check and the depth buffer check come before any fill, so a refused call leaves
// the colour target untouched even when both buffers were asked for. The stencil argument is
// ignored.
Result Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t)
{
    if (!Succeeded(m_target->IsLost())) {
        return Result::SurfaceLost;
    }
    Surface* depth = m_target->Depth();
    if ((flags & kClearZBuffer) && !depth) {
        return Result::NoZBuffer;
    }
    const Rect viewport{static_cast<int32_t>(m_viewport.x), static_cast<int32_t>(m_viewport.y),
                        static_cast<int32_t>(m_viewport.x + m_viewport.width),
                        static_cast<int32_t>(m_viewport.y + m_viewport.height)};
    // A null list means one area, the viewport, whatever the count says. A list with a count of
    // zero clears nothing.
    const uint32_t areas = rects ? count : 1;
    for (uint32_t i = 0; i < areas; ++i) {
        const Rect r = rects ? rects[i] : viewport;
        // Clears stay inside the viewport.
        const int x0 = std::max(r.left, viewport.left), y0 = std::max(r.top, viewport.top);
        const int x1 = std::min(r.right, viewport.right), y1 = std::min(r.bottom, viewport.bottom);
        if (flags & kClearTarget) {
            raster::Image& image = m_target->Pixels();
            // The packed colour is re-encoded for the target, since a 16-bit target stores other
            // bits than a 32-bit one.
            image.Fill(x0, y0, x1, y1, raster::Encode(image.PixelFormat(), raster::Unpack(colour)));
        }
        if (flags & kClearZBuffer) {
            raster::Image& image = depth->Pixels();
            const uint32_t max = raster::DepthMax(image.PixelFormat());
            // Depth is clamped, scaled to the format's maximum and rounded to nearest: with a
            // maximum of 65535, z 0.5 gives 32767.5, and the added half makes it 32768. Double
            // precision keeps that half from being lost at large maxima.
            image.Fill(x0, y0, x1, y1, static_cast<uint32_t>(raster::Saturate(z) * static_cast<double>(max) + 0.5));
        }
    }
    return Result::Ok;
}

Result Device::SetLight(uint32_t index, const Light& light)
{
    if (index >= kMaxLightIndex || (light.type != LightType::Point && light.type != LightType::Directional)) {
        return Result::InvalidParams;
    }
    // Point lights need attenuation factors that are not negative and not all zero, and a range of
    // zero or more. The negated form refuses NaN too. Directional lights skip the test because
    // these fields do not matter to them.
    if (light.type == LightType::Point &&
        !(light.attenuation0 >= 0 && light.attenuation1 >= 0 && light.attenuation2 >= 0 &&
          light.attenuation0 + light.attenuation1 + light.attenuation2 > 0 && light.range >= 0)) {
        return Result::InvalidParams;
    }
    // Only the light is replaced, so one that is already enabled stays enabled. An index used for
    // the first time gets a slot that is disabled until LightEnable turns it on.
    m_lights[index].light = light;
    return Result::Ok;
}

Result Device::GetLight(uint32_t index, Light* light) const
{
    const auto found = m_lights.find(index);
    if (found == m_lights.end() || !light) {
        return Result::InvalidParams;
    }
    *light = found->second.light;
    return Result::Ok;
}

Result Device::LightEnable(uint32_t index, bool enable)
{
    if (index >= kMaxLightIndex) {
        return Result::InvalidParams;
    }
    if (enable) {
        uint32_t active = 0;
        for (const auto& [i, slot] : m_lights) {
            // The light itself is left out of the count, so enabling it a second time succeeds
            // even when the limit is reached. With a limit of 8, seven others pass and eight are
            // refused.
            active += slot.enabled && i != index;
        }
        if (active >= m_desc.maxActiveLights || active >= static_cast<uint32_t>(raster::kMaxLights)) {
            return Result::InvalidParams;
        }
    }
    // Enabling a light never set makes a white one shining along +z.
    const auto [slot, added] = m_lights.try_emplace(index);
    if (added) {
        slot->second.light.diffuse = {1, 1, 1, 0};
        slot->second.light.direction = {0, 0, 1};
    }
    slot->second.enabled = enable;
    return Result::Ok;
}

Result Device::SetMaterial(const Material& material)
{
    m_material = material;
    return Result::Ok;
}

Result Device::GetMaterial(Material* material) const
{
    if (!material) {
        return Result::InvalidParams;
    }
    *material = m_material;
    return Result::Ok;
}

Result Device::ValidateDevice(uint32_t* passes) const
{
    const Result injected = Layer::Check(Call::ValidateDevice);
    if (!Succeeded(injected)) {
        return injected;
    }
    uint32_t textures = 0;
    // Stages form a chain that ends at the first disabled colour operation. What is set on later
    // stages is neither checked nor counted.
    for (uint32_t s = 0; s < kStageCount; ++s) {
        const uint32_t* st = m_stageStates[s];
        if (st[kTssColourOp] == static_cast<uint32_t>(TextureOp::Disable)) {
            break;
        }
        // The tighter of the device's limit and the rasterizer's applies. The test follows the
        // disable test, so a chain of exactly the permitted length passes.
        if (s >= m_desc.maxTextureBlendStages || s >= static_cast<uint32_t>(raster::kMaxStages)) {
            return Result::TooManyOperations;
        }
        if (!(OpCap(st[kTssColourOp]) & m_desc.textureOpCaps)) {
            return Result::UnsupportedColourOperation;
        }
        if (!(OpCap(st[kTssAlphaOp]) & m_desc.textureOpCaps)) {
            return Result::UnsupportedAlphaOperation;
        }
        // Only active stages with a texture bound count towards the simultaneous texture limit, so
        // a stage working on colours alone uses none of it.
        textures += m_textures[s] ? 1 : 0;
    }
    if (textures > m_desc.maxSimultaneousTextures) {
        return Result::TooManyOperations;
    }
    if (passes) {
        *passes = 1;
    }
    return Result::Ok;
}

// The scene flag is a plain switch, not a counter: a second BeginScene fails and leaves the scene
// open. Draw tests this flag.
Result Device::BeginScene()
{
    if (m_inScene) {
        return Result::InScene;
    }
    m_inScene = true;
    return Result::Ok;
}

Result Device::EndScene()
{
    if (!m_inScene) {
        return Result::NotInScene;
    }
    m_inScene = false;
    return Result::Ok;
}

Result Device::SetRenderTarget(Surface* target, uint32_t)
{
    const Result injected = Layer::Check(Call::SetRenderTarget);
    if (!Succeeded(injected)) {
        return injected;
    }
    // The same capability is required as in Direct3D::CreateDevice, and a null target is refused,
    // so m_target is never empty and the other methods use it unchecked.
    if (!target || !(target->Caps() & kCaps3DDevice)) {
        return Result::InvalidParams;
    }
    m_target = Ref<Surface>::Share(target);
    return Result::Ok;
}

Result Device::GetRenderTarget(Surface** target) const
{
    if (!target) {
        return Result::InvalidParams;
    }
    // The caller receives a reference of its own and has to release it.
    m_target->AddRef();
    *target = m_target.Get();
    return Result::Ok;
}

// Translates one stage's stored values for the rasterizer. The result holds bare pointers to the
// texture images, so it must not outlive the bindings in m_textures; Draw uses it up within the
// call.
void Device::BuildStage(int s, raster::Stage& out) const
{
    const uint32_t* st = m_stageStates[s];
    out.colourOp = StageOpOf(st[kTssColourOp]);
    out.colourArg1 = ArgOf(st[kTssColourArg1]);
    out.colourArg2 = ArgOf(st[kTssColourArg2]);
    out.alphaOp = StageOpOf(st[kTssAlphaOp]);
    out.alphaArg1 = ArgOf(st[kTssAlphaArg1]);
    out.alphaArg2 = ArgOf(st[kTssAlphaArg2]);
    out.addressU = AddressOf(st[kTssAddressU]);
    out.addressV = AddressOf(st[kTssAddressV]);
    out.border = raster::Unpack(st[kTssBorderColour]);
    out.magFilter = FilterOf(st[kTssMagFilter], false);
    out.minFilter = FilterOf(st[kTssMinFilter], true);
    out.mipFilter = MipFilterOf(st[kTssMipFilter]);
    // One state packs two things: the low 16 bits number the coordinate set and higher bits choose
    // where coordinates come from. Set 1 combined with a camera space source therefore still
    // yields set 1.
    out.coordSet = static_cast<int>(st[kTssTexCoordIndex] & 0xFFFF);
    const uint32_t source = st[kTssTexCoordIndex] & kTciSourceMask;
    out.source = source == kTciCameraSpacePosition     ? raster::CoordSource::CameraPosition
                 : source == kTciCameraSpaceReflection ? raster::CoordSource::CameraReflection
                                                       : raster::CoordSource::Vertex;
    // Only a two-component transform is applied. With any other flag the matrix is passed along
    // but switched off.
    out.transform = st[kTssTextureTransformFlags] == kTtfCount2;
    out.matrix = m_texture[s];
    // The levels of the bound texture, down its chain of attached mip levels.
    Surface* level = m_textures[s].Get();
    // Each level is attached to the one above it, as DirectDraw::CreateLevels links them, so the
    // walk asks the current level and not the top. It ends at the rasterizer's limit or when no
    // further level is found, and an empty stage adds no level.
    while (level && out.texture.count < raster::kMaxLevels) {
        out.texture.level[out.texture.count++] = &level->Pixels();
        Surface* next = nullptr;
        if (Succeeded(level->GetAttachedSurface(kCapsMipMap, &next))) {
            next->Release();  // the chain keeps it alive
        }
        level = next;
    }
}

// Made anew for each draw, so there is no cached copy to invalidate when a setter runs.
raster::State Device::BuildState() const
{
    raster::State state;
    state.world = m_world;
    state.view = m_view;
    state.projection = m_projection;
    state.viewport = {static_cast<int>(m_viewport.x),
                      static_cast<int>(m_viewport.y),
                      static_cast<int>(m_viewport.width),
                      static_cast<int>(m_viewport.height),
                      m_viewport.minZ,
                      m_viewport.maxZ};
    state.fill = FromOne(m_states[kRsFillMode], 3, raster::Fill::Solid);
    state.cull = FromOne(m_states[kRsCullMode], 3, raster::Cull::None);
    const uint32_t z = m_states[kRsZEnable];
    // W buffering is used only if the device reports it. Otherwise a request for it falls back to
    // ordinary Z, as does any other value that is not off.
    state.depth = z == kZFalse                                               ? raster::DepthMode::Off
                  : z == kZUseW && (m_desc.rasterCaps & kRasterWBuffer) != 0 ? raster::DepthMode::W
                                                                             : raster::DepthMode::Z;
    state.depthCompare = FromOne(m_states[kRsZFunc], 8, raster::Compare::Always);
    state.depthWrite = m_states[kRsZWriteEnable] != 0;
    state.alphaTest = m_states[kRsAlphaTestEnable] != 0;
    state.alphaCompare = FromOne(m_states[kRsAlphaFunc], 8, raster::Compare::Always);
    state.alphaReference = m_states[kRsAlphaRef] & 0xFF;
    state.blend = m_states[kRsAlphaBlendEnable] != 0;
    state.sourceBlend = FromOne(m_states[kRsSourceBlend], 11, raster::BlendFactor::One);
    state.targetBlend = FromOne(m_states[kRsDestBlend], 11, raster::BlendFactor::Zero);
    if (m_states[kRsFogEnable]) {
        // Table fog takes precedence over vertex fog when both are linear. Modes other than linear
        // draw no fog, even with fog enabled.
        state.fog = m_states[kRsFogTableMode] == kFogLinear    ? raster::FogMode::Pixel
                    : m_states[kRsFogVertexMode] == kFogLinear ? raster::FogMode::Vertex
                                                               : raster::FogMode::Off;
    }
    state.fogColour = raster::Unpack(m_states[kRsFogColour]);
    state.fogStart = AsFloat(m_states[kRsFogStart]);
    state.fogEnd = AsFloat(m_states[kRsFogEnd]);
    state.lighting = m_states[kRsLighting] != 0;
    state.localViewer = m_states[kRsLocalViewer] != 0;
    state.ambient = raster::Unpack(m_states[kRsAmbient]);
    state.material = {ToColour(m_material.diffuse), ToColour(m_material.ambient), ToColour(m_material.emissive)};
    int used = 0;
    // Enabled lights are packed to the front in ascending index order, so lights 2 and 7 become
    // entries 0 and 1. The limit keeps the array in bounds, and LightEnable already refuses more
    // than fit.
    for (const auto& [index, slot] : m_lights) {
        if (!slot.enabled || used >= raster::kMaxLights) {
            continue;
        }
        raster::Light& light = state.lights[used];
        state.lightEnabled[used++] = true;
        light.kind =
            slot.light.type == LightType::Point ? raster::Light::Kind::Point : raster::Light::Kind::Directional;
        light.diffuse = ToColour(slot.light.diffuse);
        light.ambient = ToColour(slot.light.ambient);
        light.position = slot.light.position;
        // SetLight stores the direction at whatever length it was given, so it is normalised here.
        light.direction = raster::Normalise(slot.light.direction);
        light.range = slot.light.range;
        light.attenuation[0] = slot.light.attenuation0;
        light.attenuation[1] = slot.light.attenuation1;
        light.attenuation[2] = slot.light.attenuation2;
    }
    for (int i = 0; i < raster::kMaxCoordSets; ++i) {
        state.wrap[i] = m_states[kRsWrap0 + i] & (kWrapU | kWrapV);
    }
    // This indexes the device's stage arrays by the rasterizer's limit, so kMaxStages must not
    // exceed kStageCount.
    for (int s = 0; s < raster::kMaxStages; ++s) {
        BuildStage(s, state.stages[s]);
    }
    return state;
}

// The common path of both public draw calls. The checks run in a fixed order, which decides the
// error reported when several apply: primitive type, arguments, locked buffer, scene, lost target.
Result Device::Draw(PrimitiveType type, VertexBuffer* buffer, uint32_t start, uint32_t count, const uint16_t* indices,
                    uint32_t indexCount)
{
    raster::Primitive primitive;
    if (!PrimitiveOf(type, &primitive)) {
        return Result::InvalidPrimitiveType;
    }
    // The sum is made in 64 bits so that a huge start cannot wrap and pass. An index count without
    // indices is refused.
    if (!buffer || static_cast<uint64_t>(start) + count > buffer->Count() || (indexCount && !indices)) {
        return Result::InvalidParams;
    }
    if (buffer->Locked()) {
        return Result::VertexBufferLocked;
    }
    if (!m_inScene) {
        return Result::NotInScene;
    }
    if (!Succeeded(m_target->IsLost())) {
        return Result::SurfaceLost;
    }
    Surface* depth = m_target->Depth();
    const raster::State state = BuildState();
    // The pointer is moved to the first vertex used, which makes indices relative to start: with
    // start 100, index 5 reads vertex 105.
    const uint8_t* vertices = buffer->Data() + static_cast<size_t>(start) * buffer->Layout().Stride();
    // Without indices the vertex count stands in for the index count. A target with no depth
    // buffer passes null.
    const raster::DrawResult result =
        raster::Draw(state, buffer->Layout(), vertices, count, primitive, indices, indices ? indexCount : count,
                     m_target->Pixels(), depth ? &depth->Pixels() : nullptr);
    switch (result) {
    case raster::DrawResult::Ok: return Result::Ok;
    case raster::DrawResult::IndexOutOfRange: return Result::IndexOutOfRange;
    case raster::DrawResult::BadTarget: return Result::InvalidPixelFormat;
    }
    return Result::Generic;
}

Result Device::DrawPrimitiveVB(PrimitiveType type, VertexBuffer* buffer, uint32_t start, uint32_t count, uint32_t)
{
    return Draw(type, buffer, start, count, nullptr, 0);
}

Result Device::DrawIndexedPrimitiveVB(PrimitiveType type, VertexBuffer* buffer, uint32_t start, uint32_t count,
                                      const uint16_t* indices, uint32_t indexCount, uint32_t)
{
    // Draw takes null indices to mean a plain draw and would send the vertices in order, so the
    // missing list has to be caught here.
    if (!indices || indexCount == 0) {
        return Result::InvalidParams;
    }
    return Draw(type, buffer, start, count, indices, indexCount);
}

}
