/*
 * Gives the drawing layer its shared vocabulary: flag bits, numbered states and plain structs that
 * callers fill in and pass by pointer or value. Flags and state numbers are unscoped enums over
 * uint32_t, so they combine with | and fit the plain integer fields of the structs without casts,
 * while the enum classes need a cast. Capability words hold one bit per choice, whereas the
 * matching state values are small numbers, so the two kinds can't stand in for each other. Most
 * structs start zeroed, which makes an unfilled field recognisable.
 */
#pragma once

#include "platform/raster/Maths.h"

#include <array>
#include <cstdint>
#include <string>

namespace d3d7
{

// A 16-byte identifier of a driver or a device.
struct Guid
{
    // Zeroed by default, so two identifiers that were never filled in compare equal.
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};

// Pixel format flags.
enum PixelFlags : uint32_t
{
    // The flags combine: colour with alpha bits is kPixelRgb | kPixelAlpha, 0x41, so test for a
    // bit with & and not with ==.
    kPixelRgb = 0x40,
    kPixelAlpha = 0x1,  // has alpha bits along with the colour
    kPixelFourCC = 0x4,
    kPixelZBuffer = 0x400,
    kPixelAlphaOnly = 0x2,
    kPixelPalette8 = 0x20,
};

// Equality compares every field, the flags and unused masks included. Two formats with the same
// colour masks still differ when just one of them carries kPixelAlpha.
struct PixelFormat
{
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;  // colour bits, or depth bits for a depth format
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    bool operator==(const PixelFormat&) const = default;
};

// The first character lands in the lowest byte, so the code reads in order in little-endian
// memory: 'D', 'X', 'T', '1' gives 0x31545844. The characters must be ASCII, as a negative char
// would widen with ones over the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

// Surface capabilities.
enum SurfaceCaps : uint32_t
{
    kCapsBackBuffer = 0x4,
    kCapsComplex = 0x8,
    kCapsFlip = 0x10,
    kCapsFrontBuffer = 0x20,
    kCapsOffScreenPlain = 0x40,
    kCapsPrimary = 0x200,
    kCapsSystemMemory = 0x800,
    kCapsTexture = 0x1000,
    kCaps3DDevice = 0x2000,
    kCapsVideoMemory = 0x4000,
    kCapsZBuffer = 0x20000,
    kCapsMipMap = 0x400000,
    kCapsLocalVideoMemory = 0x10000000,
};

// The edges are signed, so a rectangle may start left of or above the origin. The default has no
// area.
struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What a surface is, and where its pixels are while it is locked.
struct SurfaceDesc
{
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;
    uint32_t linearSize = 0;  // bytes of a compressed level
    uint32_t backBufferCount = 0;  // for a flipping primary
    uint32_t mipMapCount = 0;  // levels of a mip-mapped texture, 0 for one
    uint32_t caps = 0;
    bool hasPixelFormat = false;  // false: the display's format
    PixelFormat pixelFormat;
    void* bits = nullptr;
};

enum LockFlags : uint32_t
{
    kLockWait = 0x1,
    kLockReadOnly = 0x10,
    kLockWriteOnly = 0x20,
    kLockNoOverwrite = 0x1000,
    kLockDiscard = 0x2000,
};

enum BltFlags : uint32_t
{
    kBltAsync = 0x200,
    kBltColourFill = 0x400,
    kBltWait = 0x1000000,
};

enum CooperativeFlags : uint32_t
{
    kCoopFullScreen = 0x1,
    kCoopAllowReboot = 0x2,
    kCoopNormal = 0x8,
    kCoopExclusive = 0x10,
    kCoopFpuPreserve = 0x1000,
};

// DirectDraw capability bits.
enum DrawCaps : uint32_t
{
    kDrawCaps3D = 0x1,
    kDrawCapsBltStretch = 0x200,
    kDrawCapsCanRenderWindowed = 0x80000,  // a second word in the platform; one bit here
    kDrawCapsGammaControl = 0x100000,
};

struct DrawCapsDesc
{
    uint32_t caps = 0;
    uint32_t videoMemoryTotal = 0;
};

struct DeviceIdentifier
{
    std::string driver;
    std::string description;
    uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
    Guid identifier;
    uint32_t whqlLevel = 0;
};

struct DisplayMode
{
    uint32_t width = 0, height = 0, bitCount = 0;
    bool rgb = true;  // false: palette-indexed
};

// Capability bits of a device, each group its own word.
enum TextureAddressCaps : uint32_t
{
    kAddressWrap = 0x1,
    kAddressMirror = 0x2,
    kAddressClamp = 0x4,
    kAddressBorder = 0x8,
    kAddressIndependentUV = 0x10,
};
// Each filter has its own byte of the word: minification from bit 8, mip from bit 16 and
// magnification from bit 24. One textureFilterCaps word can therefore hold all three groups at
// once.
enum TextureFilterCaps : uint32_t
{
    kFilterMinPoint = 0x100,
    kFilterMinLinear = 0x200,
    kFilterMinAnisotropic = 0x400,
    kFilterMipPoint = 0x10000,
    kFilterMipLinear = 0x20000,
    kFilterMagPoint = 0x1000000,
    kFilterMagLinear = 0x2000000,
    kFilterMagAnisotropic = 0x4000000,
};
// The bit for a CompareFunc of value n is 1 << (n - 1): LessEqual is 4, and 1 << 3 is 0x8. Both
// enums must keep the same order for this to hold.
enum CompareCaps : uint32_t
{
    kCmpNever = 0x1,
    kCmpLess = 0x2,
    kCmpEqual = 0x4,
    kCmpLessEqual = 0x8,
    kCmpGreater = 0x10,
    kCmpNotEqual = 0x20,
    kCmpGreaterEqual = 0x40,
    kCmpAlways = 0x80,
};
// Follows Blend in the same way as CompareCaps follows CompareFunc: SrcAlphaSat is 11, and 1 << 10
// is 0x400.
enum BlendCaps : uint32_t
{
    kBlendZero = 0x1,
    kBlendOne = 0x2,
    kBlendSrcColour = 0x4,
    kBlendInvSrcColour = 0x8,
    kBlendSrcAlpha = 0x10,
    kBlendInvSrcAlpha = 0x20,
    kBlendDestAlpha = 0x40,
    kBlendInvDestAlpha = 0x80,
    kBlendDestColour = 0x100,
    kBlendInvDestColour = 0x200,
    kBlendSrcAlphaSat = 0x400,
};
enum MiscCaps : uint32_t
{
    // The cull bits start at bit 4, so cull mode n has the bit 1 << (n + 3): kCullCCW is 3 and
    // gives 0x40.
    kMiscCullNone = 0x10,
    kMiscCullCW = 0x20,
    kMiscCullCCW = 0x40,
};
enum RasterCaps : uint32_t
{
    kRasterFogVertex = 0x80,
    kRasterFogTable = 0x100,
    kRasterAnisotropy = 0x20000,
    kRasterWBuffer = 0x40000,
    kRasterWFog = 0x100000,
};
// Bit n - 1 stands for the TextureOp of value n, so Modulate2x, 5, is 0x10.
enum TextureOpCaps : uint32_t
{
    kOpDisable = 0x1,
    kOpSelectArg1 = 0x2,
    kOpSelectArg2 = 0x4,
    kOpModulate = 0x8,
    kOpModulate2x = 0x10,
};
enum DeviceCaps : uint32_t
{
    kDeviceHardwareTransformAndLight = 0x10000,
    kDeviceDrawPrimitives2 = 0x2000,
};

// What a device can do.
struct DeviceDesc
{
    uint32_t deviceCaps = 0;
    uint32_t miscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t zCompareCaps = 0;
    // Source and target factors have a word each, both in BlendCaps bits, so a factor can be
    // offered on one side alone.
    uint32_t sourceBlendCaps = 0;
    uint32_t targetBlendCaps = 0;
    uint32_t alphaCompareCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureAddressCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t renderBitDepths = 0;  // bits 16, 24 and 32 as kDepth16/24/32
    uint32_t zBufferBitDepths = 0;
    // The minimum is usable as it stands but the maxima are 0 until filled in, so a default
    // description admits no texture size.
    uint32_t minTextureWidth = 1, minTextureHeight = 1;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxAnisotropy = 0;
    uint16_t maxTextureBlendStages = 0;
    uint16_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    Guid deviceGuid;
};

// The bits run against the depths: 16 bits is the highest value and 32 the lowest. Test them with
// &, as comparing them by size picks the wrong depth.
enum BitDepths : uint32_t
{
    kDepth16 = 0x400,
    kDepth24 = 0x200,
    kDepth32 = 0x100,
};

using Matrix = raster::Matrix;

struct Viewport
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
    // The default covers the full depth range, but width and height start at 0 and must be set.
    float minZ = 0, maxZ = 1;
};

struct ColourValue
{
    float r = 0, g = 0, b = 0, a = 0;
};

enum class LightType : uint32_t
{
    Point = 1,
    Spot = 2,
    Directional = 3,
};

struct Light
{
    LightType type = LightType::Directional;
    ColourValue diffuse, specular, ambient;
    raster::Vec3 position, direction;
    float range = 0, falloff = 0;
    // Direct3D divides a point or spot light by a0 + a1 * d + a2 * d * d at distance d. With all
    // three at 0 that divisor is 0, so such a light needs at least one of them set.
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};

struct Material
{
    ColourValue diffuse, ambient, specular, emissive;
    float power = 0;
};

// Gamma ramp: 256 entries per channel, 0 to 65535.
struct GammaRamp
{
    // These arrays have no initialisers, so a ramp declared without braces holds indeterminate
    // values until all 768 entries are written. A straight ramp has entry i at i * 257, which
    // takes 255 to 65535.
    uint16_t red[256], green[256], blue[256];
};

// Vertex format bits.
enum VertexFormatBits : uint32_t
{
    kFvfXyz = 0x2,
    kFvfXyzRhw = 0x4,
    // The position is a small number within these bits and not a set of separate flags, so mask
    // first and then compare with kFvfXyz or kFvfXyzRhw.
    kFvfPositionMask = 0xE,
    kFvfNormal = 0x10,
    kFvfDiffuse = 0x40,
    kFvfSpecular = 0x80,
    // Holds the number of coordinate sets: 0x112 is a position, a normal and (0x112 & 0xF00) >> 8
    // = 1 set.
    kFvfTexCountMask = 0xF00,
    kFvfTexCountShift = 8,
};

enum VertexBufferCaps : uint32_t
{
    kVbWriteOnly = 0x10000,
    kVbSystemMemory = 0x800,
    kVbDoNotClip = 0x1,
};

struct VertexBufferDesc
{
    uint32_t caps = 0;
    uint32_t vertexFormat = 0;
    uint32_t vertexCount = 0;
};

enum class PrimitiveType : uint32_t
{
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

enum class TransformType : uint32_t
{
    World = 1,
    View = 2,
    Projection = 3,
    // Texture stages are consecutive, so stage i is 16 + i, up to 23 for the last of the
    // kStageCount stages.
    Texture0 = 16,
    Texture7 = 23,
};

enum ClearFlags : uint32_t
{
    kClearTarget = 0x1,
    kClearZBuffer = 0x2,
    kClearStencil = 0x4,
};

// Render states by number; states the layer does not use are kept and returned.
enum RenderState : uint32_t
{
    kRsTexturePerspective = 4,
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsLastPixel = 16,
    kRsSourceBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsFogColour = 34,
    kRsFogTableMode = 35,
    kRsFogStart = 36,
    kRsFogEnd = 37,
    kRsFogDensity = 38,
    kRsStencilFail = 53,
    kRsStencilZFail = 54,
    kRsStencilPass = 55,
    kRsStencilFunc = 56,
    kRsStencilMask = 58,
    kRsStencilWriteMask = 59,
    kRsTextureFactor = 60,
    // The numbers from 128 to 135 leave one for each of the eight stages before kRsClipping.
    kRsWrap0 = 128,
    kRsClipping = 136,
    kRsLighting = 137,
    kRsAmbient = 139,
    kRsFogVertexMode = 140,
    kRsColourVertex = 141,
    kRsLocalViewer = 142,
    kRsNormaliseNormals = 143,
    kRsDiffuseMaterialSource = 145,
    kRsEmissiveMaterialSource = 148,
    kRsClipPlaneEnable = 152,
    // One past the highest state above, so an array of this length can be indexed by the state
    // number itself, with the gaps left as spare slots. A higher state needs a higher count.
    kRenderStateCount = 153,
};

enum StageState : uint32_t
{
    kTssColourOp = 1,
    kTssColourArg1 = 2,
    kTssColourArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
    kTssTexCoordIndex = 11,
    kTssAddress = 12,
    kTssAddressU = 13,
    kTssAddressV = 14,
    kTssBorderColour = 15,
    kTssMagFilter = 16,
    kTssMinFilter = 17,
    kTssMipFilter = 18,
    kTssMipLodBias = 19,
    kTssMaxMipLevel = 20,
    kTssMaxAnisotropy = 21,
    kTssTextureTransformFlags = 24,
    // One past the highest stage state, for indexing in the same way as kRenderStateCount.
    kStageStateCount = 25,
};

constexpr int kStageCount = 8;

// Values of the states.
enum StateValues : uint32_t
{
    // Numbers repeat between states: 1 is kZTrue, kFillPoint, kCullNone, kStencilKeep and kWrapU.
    // A value has meaning only beside its own state. The wrap values are bits, so wrapping both
    // ways is 3.
    kZFalse = 0,
    kZTrue = 1,
    kZUseW = 2,
    kFillPoint = 1,
    kFillWireframe = 2,
    kFillSolid = 3,
    kCullNone = 1,
    kCullCW = 2,
    kCullCCW = 3,
    kStencilKeep = 1,
    kFogNone = 0,
    kFogLinear = 3,
    kWrapU = 1,
    kWrapV = 2,
};

// Counts up from 1 to 8, so a zeroed state is not a valid function.
enum class CompareFunc : uint32_t
{
    Never = 1,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class Blend : uint32_t
{
    Zero = 1,
    One,
    SrcColour,
    InvSrcColour,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColour,
    InvDestColour,
    SrcAlphaSat,
};

enum class TextureOp : uint32_t
{
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
};

enum TextureArg : uint32_t
{
    kArgDiffuse = 0,
    kArgCurrent = 1,
    kArgTexture = 2,
};

enum class TextureAddress : uint32_t
{
    Wrap = 1,
    Mirror,
    Clamp,
    Border,
};

// Magnification, minification and mip filter values.
enum FilterValues : uint32_t
{
    // The same number differs by filter: 2 is linear for magnification and minification but point
    // for mips, and anisotropic is 5 for magnification but 3 for minification.
    kMagPoint = 1,
    kMagLinear = 2,
    kMagAnisotropic = 5,
    kMinPoint = 1,
    kMinLinear = 2,
    kMinAnisotropic = 3,
    kMipNone = 1,
    kMipPoint = 2,
    kMipLinear = 3,
};

// The upper half of the word selects where coordinates come from and the lower half is left for a
// set number: 0x30002 masks to kTciCameraSpaceReflection, with 2 below it.
enum TexCoordIndexBits : uint32_t
{
    kTciPassThrough = 0,
    kTciCameraSpacePosition = 0x20000,
    kTciCameraSpaceReflection = 0x30000,
    kTciSourceMask = 0xFFFF0000,
};

enum TextureTransformFlags : uint32_t
{
    kTtfDisable = 0,
    kTtfCount2 = 2,
};

}
