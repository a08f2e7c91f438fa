// Device configuration: default states, vendor workarounds, texture formats and
// the tables that translate engine render-state values.
#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Immediate.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/Trace.h"

#include <bit>

using glint::Trace;

namespace
{

using namespace d3d7;

// Indexed by the TF_ format values, so its order must match theirs; the trace lines in
// BuildTextureFormats read it.
const char* const format_names[] = {"TF_RGB16_555",   "TF_RGB16_565",   "TF_RGB24_888", "TF_RGB32_888",
                                    "TF_RGBA16_4444", "TF_RGBA32_8888", "TF_DXT1"};

// The index of a texture format the device looks for, or -1.
int FormatIndex(const PixelFormat& f)
{
    // Channel widths come from counting mask bits, not from mask positions, so 565 is told from
    // 555 by green alone: mask 0x07E0 has six bits, 0x03E0 has five.
    const int r = std::popcount(f.redMask), g = std::popcount(f.greenMask), b = std::popcount(f.blueMask);
    const int a = std::popcount(f.alphaMask);
    if (f.flags & kPixelFourCC) {
        return f.fourCC == FourCC('D', 'X', 'T', '1') ? kcGraphicsDeviceD3D::TF_DXT1 : -1;
    }
    // Formats with alpha return from this block either way, so a layout such as 1555 is rejected
    // rather than taken for an opaque 555.
    if ((f.flags & kPixelRgb) && (f.flags & kPixelAlpha)) {
        if (f.bitCount == 16 && r == 4 && g == 4 && b == 4 && a == 4) {
            return kcGraphicsDeviceD3D::TF_RGBA16_4444;
        }
        return f.bitCount == 32 && r == 8 && g == 8 && b == 8 && a == 8 ? kcGraphicsDeviceD3D::TF_RGBA32_8888 : -1;
    }
    if (f.bitCount == 16 && r == 5 && b == 5 && (g == 5 || g == 6)) {
        return g == 5 ? kcGraphicsDeviceD3D::TF_RGB16_555 : kcGraphicsDeviceD3D::TF_RGB16_565;
    }
    if (r == 8 && g == 8 && b == 8 && (f.bitCount == 24 || f.bitCount == 32)) {
        return f.bitCount == 24 ? kcGraphicsDeviceD3D::TF_RGB24_888 : kcGraphicsDeviceD3D::TF_RGB32_888;
    }
    return -1;
}

// A texture format choice: TF_ values in order of preference, with best tried before fallback. A
// hit in fallback still succeeds but makes BuildTextureFormats log a quality warning.
struct Chooser
{
    const char* title;
    std::initializer_list<int> best, fallback;
};

// One table entry: the first supported of the best values, else of the fallbacks.
struct Option
{
    uint32_t cap;
    // The Direct3D value stored in the table; it must not be 0, which the builder reads as nothing
    // found yet.
    uint32_t value;
    const char* name;
};
// One slot of a translation table. The order of the entries gives the slot order, because the
// builder writes its results one after another; an empty fallback makes one of the best options
// mandatory.
struct Entry
{
    const char* name;
    std::initializer_list<Option> best, fallback;
};

}

// Sends a render state to the device only when it differs from the cached copy. This works as long
// as a change made elsewhere also updates m_render_states, as SetDefaultStates does; state must be
// a valid index into that array.
void kcGraphicsDeviceD3D::RenderState(uint32_t state, uint32_t value)
{
    if (m_render_states[state] != value) {
        m_render_states[state] = value;
        m_device->SetRenderState(state, value);
    }
}

void kcGraphicsDeviceD3D::StageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (m_stage_states[stage][state] != value) {
        m_stage_states[stage][state] = value;
        m_device->SetTextureStageState(stage, state, value);
    }
}

// Brings the device and the caches to one known state. The calls go straight to the device rather
// than through RenderState, since the cached values may not yet match what the device holds and a
// skipped call would leave them apart.
void kcGraphicsDeviceD3D::SetDefaultStates()
{
    Trace(4, "Setting default render and texture stage states\n");
    static const std::pair<uint32_t, uint32_t> states[] = {
        {kRsTexturePerspective, 1},
        {kRsZWriteEnable, 1},
        {kRsLastPixel, 1},
        {kRsDitherEnable, 1},
        {kRsClipping, 1},
        {kRsLighting, 1},
        {kRsFillMode, kFillSolid},
        {kRsShadeMode, 2},
        {kRsSourceBlend, static_cast<uint32_t>(Blend::One)},
        {kRsDestBlend, static_cast<uint32_t>(Blend::Zero)},
        {kRsCullMode, kCullCCW},
        {kRsZFunc, static_cast<uint32_t>(CompareFunc::LessEqual)},
        {kRsAlphaFunc, static_cast<uint32_t>(CompareFunc::Always)},
        {kRsFogColour, 0xFFFFFFFF},
        {kRsStencilMask, 0xFFFFFFFF},
        {kRsStencilWriteMask, 0xFFFFFFFF},
        {kRsTextureFactor, 0xFFFFFFFF},
        {kRsStencilFail, kStencilKeep},
        {kRsStencilZFail, kStencilKeep},
        {kRsStencilPass, kStencilKeep},
        {kRsStencilFunc, static_cast<uint32_t>(CompareFunc::Always)}};
    for (uint32_t& value : m_render_states) {
        value = 0;
    }
    for (uint32_t state = 0; state < kRenderStateCount; ++state) {
        m_device->SetRenderState(state, 0);
    }
    // Must follow the zeroing loops, which would otherwise wipe these values.
    for (const auto& [state, value] : states) {
        m_render_states[state] = value;
        m_device->SetRenderState(state, value);
    }
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        const std::pair<uint32_t, uint32_t> stage_states[] = {
            {kTssColourOp, 1},  {kTssColourArg1, 2}, {kTssColourArg2, 1}, {kTssAlphaOp, 1},
            {kTssAlphaArg1, 2}, {kTssAlphaArg2, 1},  {kTssAddress, 1},    {kTssAddressU, 1},
            {kTssAddressV, 1},  {kTssMagFilter, 1},  {kTssMinFilter, 1},  {kTssMipFilter, kMipPoint}};
        for (uint32_t state = 0; state < kStageStateCount; ++state) {
            m_stage_states[stage][state] = 0;
            m_device->SetTextureStageState(stage, state, 0);
        }
        for (const auto& [state, value] : stage_states) {
            m_stage_states[stage][state] = value;
            m_device->SetTextureStageState(stage, state, value);
        }
        // Unbinding the texture makes the null cache entries below match the device.
        m_device->SetTexture(stage, nullptr);
        m_stage_textures[stage] = nullptr;
        m_stage_surfaces[stage] = nullptr;
    }
}

// Adjusts members and settings by vendor and device number. An unlisted vendor returns early and
// keeps the present offsets and light attenuation. It must run after the identifier and
// capabilities are read and before Configure looks at the W-buffer bit and use_multitexture, both
// of which may be cleared here.
void kcGraphicsDeviceD3D::ApplyVendorWorkarounds()
{
    Trace(3, "Enabling workarounds for bad hardware/drivers...\n");
    const uint32_t vendor = m_identifier.vendorId, device = m_identifier.deviceId;
    const char* name = nullptr;
    switch (vendor) {
    case 0x10DE:
    case 0x12D2:
        name = "NVidia";
        m_light_attenuation = 1.0f;
        break;
    case 0x102B:
        name = "Matrox";
        m_light_attenuation = 0.25f;
        break;
    case 0x1002:
        name = "ATI Technologies";
        m_light_attenuation = 0.25f;
        break;
    case 0x121A:
        name = "3Dfx";
        m_light_attenuation = 0.25f;
        break;
    default: Trace(4, "Unrecognised device vendor\n"); return;
    }
    Trace(4, "Recognised device vendor: %s\n", name);
    if (!glint::override_pixel_texel_offsets) {
        m_pixel_offset_x = m_pixel_offset_y = -0.5f;
        m_texel_offset_x = m_texel_offset_y = 1.0f;
    }
    // The range is inclusive, so 0x5046 matches. These chips keep the -0.5 pixel offset but lose
    // the texel offset of 1 set just above, so the order of the two assignments matters.
    if (vendor == 0x1002 && device >= 0x5041 && device <= 0x5058) {
        Trace(4, "Recognised device: Rage 128 Pro\n");
        if (!glint::override_pixel_texel_offsets) {
            m_texel_offset_x = m_texel_offset_y = 0.0f;
        }
    } else if (vendor == 0x1002 && device == 0x5144) {
        Trace(4, "Recognised device: Radeon DDR/SDR\n");
        if (!m_windowed && m_bit_depth == 32) {
            // Clearing the capability bit makes Configure choose a Z-buffer for 32-bit full-screen
            // modes.
            m_desc.rasterCaps &= ~kRasterWBuffer;
        }
    } else if (vendor == 0x121A && device == 2) {
        Trace(4, "Recognised device: Voodoo2\n");
        // This changes the shared setting, not a member; Configure then cuts the device
        // description to one blend stage and one texture.
        glint::use_multitexture = false;
    }
}

// Records which known formats the driver offers, then fills m_format_choice from them by quality
// setting. Slot 0 is the uncompressed format for DXT1 uploads, 1 and 2 are normal quality colour
// and colour with alpha, and 4 and 5 are the same for high quality. Returns false if some choice
// found no format at all.
bool kcGraphicsDeviceD3D::BuildTextureFormats()
{
    Trace(3, "Enumerating texture formats...\n");
    for (bool& found : m_format_found) {
        found = false;
    }
    m_device->EnumTextureFormats([&](const PixelFormat& f) {
        const int index = FormatIndex(f);
        if (f.flags & kPixelFourCC) {
            // The characters are packed lowest byte first, so 0x31545844 prints as DXT1; the fifth
            // element ends the string.
            const char code[5] = {char(f.fourCC), char(f.fourCC >> 8), char(f.fourCC >> 16), char(f.fourCC >> 24), 0};
            Trace(5, "Found FourCC format with code %s\n", code);
        } else if (f.flags & kPixelPalette8) {
            Trace(5, "Ignoring paletted format\n");
            // Returning true continues the enumeration, so an unusable format does not hide later
            // ones.
            return true;
        } else if (f.flags & kPixelAlphaOnly) {
            Trace(5, "Ignoring %d bit pure-alpha format\n", f.bitCount);
            return true;
        } else if (!(f.flags & kPixelRgb)) {
            return true;
        }
        if (index < 0) {
            Trace(5, (f.flags & kPixelFourCC)  ? "Ignoring unknown FourCC format\n"
                     : (f.flags & kPixelAlpha) ? "Ignoring unknown RGBA format\n"
                                               : "Ignoring unknown RGB format\n");
            return true;
        }
        // If two offered formats map to the same index, the later one's description is kept.
        m_format_found[index] = true;
        m_formats[index] = f;
        return true;
    });
    Trace(3, "Choosing formats for lookup tables...\n");
    bool missing = false, fallback = false;
    // Returns the first supported format in best, then in fallback. With neither it returns 0 and
    // sets missing; the 0 says nothing by itself, and it is missing that makes the function fail
    // in the end.
    const auto choose = [&](const Chooser& c) {
        Trace(4, "%s", c.title);
        for (int f : c.best) {
            if (m_format_found[f]) {
                Trace(5, "Driver supports best case format (%s)\n", format_names[f]);
                return f;
            }
        }
        for (int f : c.fallback) {
            if (m_format_found[f]) {
                Trace(4, "QUALITY/PERFORMANCE WARNING: Device supports fallback format (%s)\n", format_names[f]);
                fallback = true;
                return f;
            }
        }
        Trace(4, "QUALITY WARNING: Driver supports no options for this format\n");
        missing = true;
        return 0;
    };
    // With compression preferred, DXT1 is the best case and the uncompressed formats become the
    // fallback, so a driver without DXT1 is still accepted.
    const Chooser normal_compressed{"Choosing texture format for TQ_Normal/TT_Colour...\n",
                                    {TF_DXT1},
                                    {TF_RGB16_565, TF_RGB16_555, TF_RGB24_888, TF_RGB32_888}};
    const Chooser normal{"Choosing texture format for TQ_Normal/TT_Colour...\n",
                         {TF_RGB16_565, TF_RGB16_555},
                         {TF_RGB24_888, TF_RGB32_888}};
    const Chooser normal_alpha{
        "Choosing texture format for TQ_Normal/TT_ColourAlpha...\n", {TF_RGBA16_4444}, {TF_RGBA32_8888}};
    const Chooser high{"Choosing texture format for TQ_High/TT_Colour...\n",
                       {TF_RGB24_888, TF_RGB32_888},
                       {TF_RGB16_565, TF_RGB16_555}};
    const Chooser high_alpha{
        "Choosing texture format for TQ_High/TT_ColourAlpha...\n", {TF_RGBA32_8888}, {TF_RGBA16_4444}};
    const Chooser& normal_colour = glint::use_compressed_textures ? normal_compressed : normal;
    int* choice = m_format_choice;
    choice[3] = choice[6] = 0;
    switch (glint::texture_quality) {
    case 0:
        Trace(4, "Low texture quality set - 16-bit texture formats used for all textures\n");
        if (glint::use_compressed_textures) {
            Trace(4, "Compression preferred for all textures\n");
        }
        // Both quality classes share one result, so high-quality textures get the normal formats
        // too.
        choice[4] = choice[1] = choose(normal_colour);
        choice[5] = choice[2] = choose(normal_alpha);
        break;
    case 2:
        Trace(4, "High texture quality set - 32-bit texture formats preferred for all textures\n");
        if (glint::use_compressed_textures) {
            Trace(3, "Not using compressed textures in high quality mode\n");
        }
        // The reverse of the low setting: normal textures take the high-quality formats, and the
        // compression setting has no effect on these slots.
        choice[1] = choice[4] = choose(high);
        choice[2] = choice[5] = choose(high_alpha);
        break;
    default:
        Trace(4, "Normal texture quality set - 32-bit texture formats preferred for TQ_High textures, 16-bit for "
                 "TQ_Normal\n");
        if (glint::use_compressed_textures) {
            Trace(4, "Compressed textures preferred for TQ_Normal\n");
        }
        choice[4] = choose(high);
        choice[5] = choose(high_alpha);
        choice[1] = choose(normal_colour);
        choice[2] = choose(normal_alpha);
        break;
    }
    // DXT1 uploads need an uncompressed format. The first of the four in this order wins: with 565
    // and 24-bit 888 on offer, 565 is taken. The search runs, and can fail, whether or not
    // compression is in use.
    choice[0] = -1;
    for (int f : {TF_RGB16_565, TF_RGB16_555, TF_RGB24_888, TF_RGB32_888}) {
        if (m_format_found[f]) {
            choice[0] = f;
            break;
        }
    }
    if (choice[0] < 0) {
        Trace(4, "Failed to find format for DXT1 uploads\n");
        missing = true;
    }
    if (missing) {
        Trace(1, "D3D Drive cannot support Tarn - missing texture format\n");
        return false;
    }
    if (fallback) {
        Trace(3, "D3D Driver does not provide the most appropriate texture formats for the desired quality "
                 "settings. Tarn may exhibit a loss of visual quality or performance on this driver\n");
    }
    return true;
}

// Fills m_table and m_address_table, which map engine render-state values to Direct3D ones
// according to the driver's capability bits. An engine value with no supported option makes the
// result false; a fallback just logs a warning. Configure later replaces some filter slots, so it
// must call this first.
bool kcGraphicsDeviceD3D::BuildRenderStateTables()
{
    Trace(3, "Building render state translation tables...\n");
    for (int i = 0; i < 6; ++i) {
        m_table[RS_Primitive + i] = glint::primitive_types[i];
    }
    bool fatal = false, warned = false;
    // Writes one value per entry from out onwards, so the target needs as many slots as there are
    // entries. A value of 0 means nothing chosen yet: once an option matches, later ones are
    // skipped, and fallbacks count only if the best options all failed.
    const auto build = [&](const char* header, uint32_t caps, std::initializer_list<Entry> entries, unsigned* out) {
        Trace(4, "%s", header);
        for (const Entry& e : entries) {
            unsigned value = 0;
            for (const Option& o : e.best) {
                if (!value && (caps & o.cap)) {
                    value = o.value;
                    Trace(5, "Driver supports best case (%s) for %s\n", o.name, e.name);
                }
            }
            for (const Option& o : e.fallback) {
                if (!value && (caps & o.cap)) {
                    value = o.value;
                    warned = true;
                    Trace(4, "QUALITY WARNING: Driver supports fallback case (%s) for %s\n", o.name, e.name);
                }
            }
            // Building goes on after a failure, so the log also names later gaps; this slot is
            // left at 0.
            if (!value) {
                fatal = true;
                Trace(4, "QUALITY WARNING: Driver supports no options for %s\n", e.name);
            }
            *out++ = value;
        }
    };
    const uint32_t f = m_desc.textureFilterCaps;
    // Tiling has no fallback, so a driver without wrap addressing is refused. Clamping may use
    // border addressing instead: caps with the border bit but no clamp bit give 4.
    build("Building texture address lookup table...\n", m_desc.textureAddressCaps,
          {{"TA_Tile", {{kAddressWrap, 1, "D3DTADDRESS_WRAP"}}, {}},
           {"TA_Clamp", {{kAddressClamp, 3, "D3DTADDRESS_CLAMP"}}, {{kAddressBorder, 4, "D3DTADDRESS_BORDER"}}}},
          m_address_table);
    m_address_table[2] = 0;
    // For TF_Linear, anisotropic is the best case and gives 5, which Configure replaces with 2 if
    // anisotropy is off. A driver with plain linear filtering gets 2 and a quality warning.
    build("Building texture magnification filter lookup table...\n", f,
          {{"TF_None", {{kFilterMagPoint, 1, "D3DTFG_POINT"}}, {{kFilterMagLinear, 2, "D3DTFG_LINEAR"}}},
           {"TF_Linear",
            {{kFilterMagAnisotropic, 5, "D3DTFG_ANISOTROPIC"}},
            {{kFilterMagLinear, 2, "D3DTFG_LINEAR"}, {kFilterMagPoint, 1, "D3DTFG_POINT"}}}},
          m_table + RS_MagFilter);
    // FALSE and TRUE take the same two options in opposite order, so a driver with just one mipmap
    // filter uses it for both.
    build("Building texture mipmap filter lookup table...\n", f,
          {{"FALSE", {{kFilterMipPoint, 2, "D3DTFP_POINT"}}, {{kFilterMipLinear, 3, "D3DTFP_LINEAR"}}},
           {"TRUE", {{kFilterMipLinear, 3, "D3DTFP_LINEAR"}}, {{kFilterMipPoint, 2, "D3DTFP_POINT"}}}},
          m_table + RS_MipFilter);
    build("Building texture minification filter lookup table...\n", f,
          {{"TF_None", {{kFilterMinPoint, 1, "D3DTFN_POINT"}}, {{kFilterMinLinear, 2, "D3DTFN_LINEAR"}}},
           {"TF_Linear",
            {{kFilterMinAnisotropic, 3, "D3DTFN_ANISOTROPIC"}, {kFilterMinLinear, 2, "D3DTFN_LINEAR"}},
            {{kFilterMinPoint, 1, "D3DTFN_POINT"}}}},
          m_table + RS_MinFilter);
    const auto cmp = [](CompareFunc c) { return static_cast<uint32_t>(c); };
    // Slot 0 belongs to no entry; the four comparisons start at slot 1, hence the + 1 below.
    m_table[RS_ZFunc] = 0;
    // Each comparison falls back to the one that differs in the equal case: without less-than
    // support, ZT_Less uses less-or-equal, and pixels at equal depth then pass as well.
    build("Building z-test function lookup table...\n", m_desc.zCompareCaps,
          {{"ZT_Less",
            {{kCmpLess, cmp(CompareFunc::Less), "D3DCMP_LESS"}},
            {{kCmpLessEqual, cmp(CompareFunc::LessEqual), "D3DCMP_LESSEQUAL"}}},
           {"ZT_LessEqual",
            {{kCmpLessEqual, cmp(CompareFunc::LessEqual), "D3DCMP_LESSEQUAL"}},
            {{kCmpLess, cmp(CompareFunc::Less), "D3DCMP_LESS"}}},
           {"ZT_Greater",
            {{kCmpGreater, cmp(CompareFunc::Greater), "D3DCMP_GREATER"}},
            {{kCmpGreaterEqual, cmp(CompareFunc::GreaterEqual), "D3DCMP_GREATEREQUAL"}}},
           {"ZT_GreaterEqual",
            {{kCmpGreaterEqual, cmp(CompareFunc::GreaterEqual), "D3DCMP_GREATEREQUAL"}},
            {{kCmpGreater, cmp(CompareFunc::Greater), "D3DCMP_GREATER"}}}},
          m_table + RS_ZFunc + 1);
    const auto bl = [](Blend b) { return static_cast<uint32_t>(b); };
    // Slot 0 is 0 in both tables and the three blend modes follow in the same order, so one index
    // selects a matching source and destination pair.
    m_table[RS_SourceBlend] = m_table[RS_DestBlend] = 0;
    build("Building source blend factor lookup table...\n", m_desc.sourceBlendCaps,
          {{"B_OnePlusOne", {{kBlendOne, bl(Blend::One), "D3DBLEND_ONE"}}, {}},
           {"B_AlphaPlusOne", {{kBlendSrcAlpha, bl(Blend::SrcAlpha), "D3DBLEND_SRCALPHA"}}, {}},
           {"B_AlphaPlusInvAlpha", {{kBlendSrcAlpha, bl(Blend::SrcAlpha), "D3DBLEND_SRCALPHA"}}, {}}},
          m_table + RS_SourceBlend + 1);
    // B_AlphaPlusInvAlpha pairs source alpha with its inverse: at alpha 0.25 the result is a
    // quarter source and three quarters destination. No mode has a fallback, so a missing factor
    // is fatal.
    build("Building destination blend factor lookup table...\n", m_desc.targetBlendCaps,
          {{"B_OnePlusOne", {{kBlendOne, bl(Blend::One), "D3DBLEND_ONE"}}, {}},
           {"B_AlphaPlusOne", {{kBlendOne, bl(Blend::One), "D3DBLEND_ONE"}}, {}},
           {"B_AlphaPlusInvAlpha", {{kBlendInvSrcAlpha, bl(Blend::InvSrcAlpha), "D3DBLEND_INVSRCALPHA"}}, {}}},
          m_table + RS_DestBlend + 1);
    build("Building cull mode lookup table...\n", m_desc.miscCaps,
          {{"C_None", {{kMiscCullNone, kCullNone, "D3DCULL_NONE"}}, {}},
           {"C_Clockwise", {{kMiscCullCW, kCullCW, "D3DCULL_CW"}}, {}},
           {"C_Anticlockwise", {{kMiscCullCCW, kCullCCW, "D3DCULL_CCW"}}, {}}},
          m_table + RS_Cull);
    if (fatal) {
        Trace(1, "D3D Driver cannot support Tarn\n");
        return false;
    }
    if (warned) {
        Trace(3, "D3D Driver does not support Tarn correctly and may exhibit a loss of visual quality\n");
    }
    return true;
}

// Sets up a device in an order that matters: defaults, capabilities, vendor workarounds, tables,
// then the features that depend on them. A false return means a texture format or render-state
// option was missing, and leaves the later steps undone.
bool kcGraphicsDeviceD3D::Configure()
{
    SetDefaultStates();
    Trace(3, "Reading D3D device identifier and description...\n");
    m_device->GetCaps(&m_desc);
    m_ddraw->GetDeviceIdentifier(&m_identifier);
    Trace(3, "Using driver \"%s\"\n", m_identifier.description.c_str());
    Trace(3, "(Vendor ID: %u Device ID: %u)\n", m_identifier.vendorId, m_identifier.deviceId);
    if (m_identifier.whqlLevel) {
        Trace(3, "Driver is WHQL certified (level %u)\n", m_identifier.whqlLevel);
    } else {
        Trace(3, "WARNING: Driver is not WHQL certified\n");
    }
    ApplyVendorWorkarounds();
    // A non-zero setting wins over the vendor's value, so it is applied after the workarounds; 0
    // leaves that value in place.
    if (glint::attenuation != 0.0f) {
        m_light_attenuation = glint::attenuation;
    }
    Trace(4, "Configuring device...\n");
    if (!BuildTextureFormats()) {
        Trace(1, "Failed to build texture format lookup tables\n");
        return false;
    }
    if (!BuildRenderStateTables()) {
        Trace(1, "Failed to build render state lookup tables\n");
        return false;
    }
    Trace(4, "Configuring depth buffer...\n");
    // Read after ApplyVendorWorkarounds, which may have removed the bit.
    const bool w_buffer = (m_desc.rasterCaps & kRasterWBuffer) != 0;
    Trace(4, "use_w_buffer = %d\n", glint::use_w_buffer);
    Trace(4, w_buffer ? "Device supports W-buffering\n" : "Device does not support W-buffering\n");
    Trace(4, glint::use_w_buffer && w_buffer ? "Using W-buffer\n" : "Using Z-buffer\n");
    m_table[RS_DepthKind] = glint::use_w_buffer && w_buffer ? kZUseW : kZTrue;
    Trace(4, "Configuring TnL support...\n");
    if (m_hardware_tnl) {
        Trace(4, "Using a T&L hardware device\n");
        // Without hardware T&L, both states keep the 0 from SetDefaultStates.
        RenderState(kRsLocalViewer, 1);
        RenderState(kRsNormaliseNormals, 1);
    } else {
        Trace(4, "Using D3D software T&L pipe\n");
    }
    Trace(4, "Configuring alpha test support...\n");
    Trace(4, "use_alpha_test = %d\n", glint::use_alpha_test);
    m_alpha_test = glint::use_alpha_test && (m_desc.alphaCompareCaps & kCmpGreaterEqual);
    if (m_alpha_test) {
        Trace(4, "Alpha test supported and enabled\n");
        // Asking for at least 1 drops just the fully transparent pixels: alpha 0 fails, alpha 1 of
        // 255 passes.
        RenderState(kRsAlphaFunc, static_cast<uint32_t>(CompareFunc::GreaterEqual));
        RenderState(kRsAlphaRef, 1);
    }
    Trace(4, "Configuring single-pass-multiple-texture support...\n");
    Trace(4, "use_multitexture = %d\n", glint::use_multitexture);
    Trace(4, "Device supports %d stages using %d textures\n", m_desc.maxTextureBlendStages,
          m_desc.maxSimultaneousTextures);
    if (!glint::use_multitexture) {
        Trace(4, "use_multitexture is 0 - lying about number of available blend stages\n");
        m_desc.maxTextureBlendStages = m_desc.maxSimultaneousTextures = 1;
    }
    Trace(4, "Configuring fog support...\n");
    Trace(4, "use_fog = %d\n", glint::use_fog);
    // m_pixel_fog records the capability even when fog is switched off, so m_fog_available is the
    // flag that says whether fog can be used.
    m_pixel_fog = (m_desc.rasterCaps & kRasterFogTable) != 0;
    const bool vertex_fog = (m_desc.rasterCaps & kRasterFogVertex) != 0;
    Trace(4, m_pixel_fog ? "Device supports per-pixel fog\n" : "Device does not support per-pixel fog\n");
    Trace(4, vertex_fog ? "Device supports per-vertex fog\n" : "Device does not support per-vertex fog\n");
    Trace(4, (m_desc.rasterCaps & kRasterWFog) ? "Device using eye space fog\n" : "Device using z based fog\n");
    m_fog_available = true;
    if (!glint::use_fog) {
        Trace(4, "Disabling fog\n");
        m_fog_available = false;
    } else if (m_pixel_fog) {
        Trace(4, "Selecting linear pixel fog...\n");
        RenderState(kRsFogTableMode, kFogLinear);
    } else if (!vertex_fog) {
        Trace(4, "No fog support available\n");
        m_fog_available = false;
    } else {
        Trace(4, "Selecting linear vertex fog...\n");
        RenderState(kRsFogVertexMode, kFogLinear);
    }
    Trace(4, "Configuring anisotropic filtering support\n");
    Trace(4, "use_anisotropic_filtering = %d\n", glint::use_anisotropic_filtering);
    Trace(4, "Device supports up to %d levels of anisotropy\n", m_desc.maxAnisotropy);
    if (glint::use_anisotropic_filtering && m_desc.maxAnisotropy > 0) {
        Trace(4, "Enabling anisotropic filtering\n");
        // Capped at 4: a device limit of 16 gives 4 and a limit of 2 gives 2.
        m_anisotropy = std::min(m_desc.maxAnisotropy, 4u);
    } else {
        Trace(4, "Disabling anisotropic filtering\n");
        m_anisotropy = 0;
        // Puts plain linear in the TF_Linear slots, which may hold anisotropic values;
        // BuildRenderStateTables must already have run, or it would overwrite them.
        m_table[RS_MagFilter + 1] = 2;
        m_table[RS_MinFilter + 1] = 2;
    }
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        // With anisotropy 0 the cache already holds 0, so StageState makes no device call.
        StageState(stage, kTssMaxAnisotropy, m_anisotropy);
    }
    ApplyGamma();
    Trace(4, "Device configuration finished\n");
    return true;
}
