/*
 * Exercises surfaces from creation to pixel content: windowed and full-screen primaries, depth and
 * mip attachments, locks, loss and restoring, blits and DXT1 compression. Each test creates
 * surfaces from its own DirectDraw object, acts on them through the interface calls and then often
 * looks at the stored pixels directly through Pixels(), past the locking and blitting under test.
 * Cooperative level and display mode come before the surfaces that depend on them, since a
 * flipping chain is refused without exclusive mode and takes its size and format from the mode.
 * Compress serves both DXT1 tests.
 */
#include "LayerTesting.h"

#include "platform/raster/Dxt1.h"

#include <cmath>
#include <cstring>

using namespace d3d7;
using namespace layertest;

namespace
{

using SurfaceTest = LayerTest;

TEST_F(SurfaceTest, WindowedPrimaryAndBackBuffer)
{
    Draw draw;
    ASSERT_EQ(draw->SetCooperativeLevel(nullptr, kCoopNormal | kCoopFpuPreserve), Result::Ok);
    Ref<Surface> primary = MakeSurface(draw.draw, kCapsPrimary, 0, 0);
    ASSERT_TRUE(primary);
    SurfaceDesc desc;
    primary->GetSurfaceDesc(&desc);
    // The primary was asked for with size 0 by 0 and reports the width of the display instead.
    EXPECT_EQ(desc.width, 1024u);
    Ref<Surface> back = MakeSurface(draw.draw, kCaps3DDevice, 320, 200);
    back->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.width, 320u);
    EXPECT_EQ(desc.height, 200u);
    // The pitch is in bytes: 320 pixels of 4 bytes make 1280, with no padding at the row's end.
    EXPECT_EQ(desc.pitch, 320 * 4);
    EXPECT_EQ(desc.pixelFormat.bitCount, 32u);
    Clipper* clipper = nullptr;
    ASSERT_EQ(draw->CreateClipper(0, &clipper), Result::Ok);
    EXPECT_EQ(primary->SetClipper(clipper), Result::Ok);
    EXPECT_EQ(clipper->Release(), 1u);  // the primary keeps it
    // A flipping chain needs exclusive mode.
    SurfaceDesc chain;
    chain.caps = kCapsPrimary | kCapsFlip | kCapsComplex | kCaps3DDevice;
    chain.backBufferCount = 1;
    Surface* surface = nullptr;
    EXPECT_EQ(draw->CreateSurface(chain, &surface), Result::NoExclusiveMode);
    EXPECT_EQ(primary->Flip(0), Result::NotFlippable);
}

TEST_F(SurfaceTest, FullScreenFlipChainSwapsTheBuffers)
{
    Draw draw;
    SdlWindow window(80, 60);
    // Exclusive full screen needs a window, whereas the windowed test above passes null and is
    // accepted.
    EXPECT_EQ(draw->SetCooperativeLevel(nullptr, kCoopFullScreen | kCoopExclusive), Result::InvalidParams);
    ASSERT_EQ(draw->SetCooperativeLevel(window.window, kCoopFullScreen | kCoopExclusive | kCoopAllowReboot),
              Result::Ok);
    // 17 bits is no listed depth, so the call is refused and the valid request after it still
    // works.
    EXPECT_EQ(draw->SetDisplayMode(800, 600, 17, 0, 0), Result::InvalidParams);
    ASSERT_EQ(draw->SetDisplayMode(800, 600, 16, 0, 0), Result::Ok);
    SurfaceDesc chain;
    chain.caps = kCapsPrimary | kCapsFlip | kCapsComplex | kCaps3DDevice;
    chain.backBufferCount = 1;
    Surface* raw = nullptr;
    // One call creates both buffers. The caller gets the front one and fetches the back buffer as
    // its attachment.
    ASSERT_EQ(draw->CreateSurface(chain, &raw), Result::Ok);
    Ref<Surface> primary(raw);
    Surface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(kCapsBackBuffer, &back), Result::Ok);
    Ref<Surface> backBuffer(back);
    SurfaceDesc desc;
    back->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.width, 800u);
    EXPECT_EQ(desc.pixelFormat, Rgb565Format());
    // The fill colour is a raw pixel in the surface's own format, here pure red in 565.
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, kBltColourFill, 0xF800), Result::Ok);
    ASSERT_EQ(primary->Flip(kBltWait), Result::Ok);
    // The flip exchanges contents, not objects: the front pointer now reads the red that was drawn
    // into the back, and the back pointer reads the front's former zeros.
    EXPECT_EQ(primary->Pixels().ReadRaw(3, 3), 0xF800u);
    EXPECT_EQ(back->Pixels().ReadRaw(3, 3), 0u);
    EXPECT_EQ(draw->RestoreDisplayMode(), Result::Ok);
}

TEST_F(SurfaceTest, DepthBufferAttachesOnce)
{
    Draw draw;
    Ref<Surface> back = MakeSurface(draw.draw, kCaps3DDevice, 64, 64);
    const PixelFormat z16 = DepthFormat(16);
    Ref<Surface> depth = MakeSurface(draw.draw, kCapsZBuffer | kCapsVideoMemory, 64, 64, &z16);
    Ref<Surface> small = MakeSurface(draw.draw, kCapsZBuffer, 32, 32, &z16);
    // Both refusals come before any attachment succeeds, so the wrong size, and a surface offered
    // to itself, must be the cause rather than a depth buffer already in place.
    EXPECT_EQ(back->AddAttachedSurface(small.Get()), Result::InvalidParams);
    EXPECT_EQ(back->AddAttachedSurface(back.Get()), Result::InvalidParams);
    ASSERT_EQ(back->AddAttachedSurface(depth.Get()), Result::Ok);
    EXPECT_EQ(back->AddAttachedSurface(depth.Get()), Result::SurfaceAlreadyAttached);
    EXPECT_EQ(back->Depth(), depth.Get());
    // A depth format without the depth caps, and the reverse, are refused.
    SurfaceDesc wrong;
    wrong.caps = kCapsOffScreenPlain;
    wrong.width = wrong.height = 8;
    wrong.hasPixelFormat = true;
    wrong.pixelFormat = z16;
    Surface* surface = nullptr;
    EXPECT_EQ(draw->CreateSurface(wrong, &surface), Result::InvalidPixelFormat);
    // The caps are now right for a depth buffer, which leaves the 15-bit format as the only reason
    // to refuse.
    const PixelFormat unknown = DepthFormat(15);
    wrong.caps = kCapsZBuffer;
    wrong.pixelFormat = unknown;
    EXPECT_EQ(draw->CreateSurface(wrong, &surface), Result::InvalidPixelFormat);
}

TEST_F(SurfaceTest, MipChainEndsWithNotFound)
{
    Draw draw;
    const PixelFormat format = Rgb565Format();
    Ref<Surface> top = MakeSurface(draw.draw, kCapsTexture | kCapsMipMap | kCapsComplex, 128, 32, &format, 4);
    SurfaceDesc desc;
    top->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.mipMapCount, 4u);
    const uint32_t widths[] = {128, 64, 32, 16};
    const uint32_t heights[] = {32, 16, 8, 4};
    Ref<Surface> level = top;
    for (int i = 0; i < 4; ++i) {
        level->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.width, widths[i]);
        EXPECT_EQ(desc.height, heights[i]);
        Surface* next = nullptr;
        // Levels 0 to 2 each hand out the next smaller one. Level 3, at 16 by 4, has none, so the
        // result is NotFound, the pointer stays null and the walk stays where it is.
        const Result result = level->GetAttachedSurface(kCapsTexture | kCapsMipMap, &next);
        EXPECT_EQ(result, i < 3 ? Result::Ok : Result::NotFound);
        if (next) {
            level = Ref<Surface>(next);
        }
    }
    // Without a count the chain runs down to one pixel.
    Ref<Surface> full = MakeSurface(draw.draw, kCapsTexture | kCapsMipMap | kCapsComplex, 256, 256, &format);
    full->GetSurfaceDesc(&desc);
    // 256 is 2 to the power 8, so halving down to 1 gives 8 further levels besides the top one.
    EXPECT_EQ(desc.mipMapCount, 9u);
}

TEST_F(SurfaceTest, LockGivesPitchAndOnlyOneLockAtATime)
{
    Draw draw;
    const PixelFormat format = Rgb888Format();
    Ref<Surface> surface = MakeSurface(draw.draw, kCapsTexture | kCapsSystemMemory, 5, 3, &format);
    SurfaceDesc desc;
    EXPECT_EQ(surface->Unlock(nullptr), Result::NotLocked);
    // Edges are left, top, right, bottom, with right and bottom exclusive, so this covers the
    // pixels (1, 2) and (2, 2).
    const Rect rect{1, 2, 3, 3};
    ASSERT_EQ(surface->Lock(&rect, &desc, kLockWait | kLockWriteOnly), Result::Ok);
    // Five pixels of 3 bytes give 15; rows are not rounded up to a multiple of four. The pitch is
    // that of the whole surface, not of the locked part.
    EXPECT_EQ(desc.pitch, 15);
    EXPECT_TRUE(desc.caps & kCapsSystemMemory);
    // The pointer starts at the locked rectangle, not at the surface's origin. The first byte is
    // the lowest one of pixel (1, 2), so the raw value read back after unlocking is 0x11.
    static_cast<uint8_t*>(desc.bits)[0] = 0x11;
    EXPECT_EQ(surface->Lock(nullptr, &desc, 0), Result::AlreadyLocked);
    EXPECT_EQ(surface->Unlock(nullptr), Result::Ok);
    EXPECT_EQ(surface->Pixels().ReadRaw(1, 2), 0x11u);
    // The right edge 6 passes the width 5. The surface is unlocked by now, so the refusal is about
    // the rectangle and not about a lock still held.
    const Rect outside{4, 0, 6, 1};
    EXPECT_EQ(surface->Lock(&outside, &desc, 0), Result::InvalidParams);
}

TEST_F(SurfaceTest, LostSurfacesRefuseUntilRestored)
{
    Draw draw;
    Ref<Surface> a = MakeSurface(draw.draw, kCaps3DDevice, 8, 8);
    Ref<Surface> b = MakeSurface(draw.draw, kCaps3DDevice, 8, 8);
    Layer::LoseSurfaces();
    SurfaceDesc desc;
    EXPECT_EQ(a->IsLost(), Result::SurfaceLost);
    EXPECT_EQ(a->Lock(nullptr, &desc, 0), Result::SurfaceLost);
    EXPECT_EQ(a->Blt(nullptr, b.Get(), nullptr, 0), Result::SurfaceLost);
    // Restoring works on one surface at a time: b stays lost until RestoreAllSurfaces brings back
    // the rest.
    EXPECT_EQ(a->Restore(), Result::Ok);
    EXPECT_EQ(a->IsLost(), Result::Ok);
    EXPECT_EQ(b->IsLost(), Result::SurfaceLost);
    EXPECT_EQ(draw->RestoreAllSurfaces(), Result::Ok);
    EXPECT_EQ(b->IsLost(), Result::Ok);
    EXPECT_EQ(a->Blt(nullptr, b.Get(), nullptr, 0), Result::Ok);
}

TEST_F(SurfaceTest, BltCopiesConvertsAndStretches)
{
    Draw draw;
    const PixelFormat rgb565 = Rgb565Format(), argb = Argb8888Format();
    Ref<Surface> source = MakeSurface(draw.draw, kCapsOffScreenPlain, 2, 2, &argb);
    source->Pixels().WriteRaw(0, 0, 0xFFFF0000);
    source->Pixels().WriteRaw(1, 0, 0xFF00FF00);
    source->Pixels().WriteRaw(0, 1, 0xFF0000FF);
    source->Pixels().WriteRaw(1, 1, 0xFFFFFFFF);
    Ref<Surface> target = MakeSurface(draw.draw, kCapsOffScreenPlain, 4, 4, &rgb565);
    // Doubling from 2 by 2 to 4 by 4 gives each source pixel a block of 2 by 2, converted to 565
    // without blending. Target (3, 0) falls on source (1, 0) and is green; (1, 3) falls on (0, 1)
    // and is blue.
    ASSERT_EQ(target->Blt(nullptr, source.Get(), nullptr, kBltWait), Result::Ok);
    EXPECT_EQ(target->Pixels().ReadRaw(0, 0), 0xF800u);
    EXPECT_EQ(target->Pixels().ReadRaw(3, 0), 0x07E0u);
    EXPECT_EQ(target->Pixels().ReadRaw(1, 3), 0x001Fu);
    EXPECT_EQ(target->Pixels().ReadRaw(2, 2), 0xFFFFu);
    // With exclusive right and bottom edges this is the single pixel (2, 2), so its neighbour (3,
    // 3) must stay white.
    const Rect part{2, 2, 3, 3};
    ASSERT_EQ(target->Blt(&part, nullptr, nullptr, kBltColourFill, 0x1234), Result::Ok);
    EXPECT_EQ(target->Pixels().ReadRaw(2, 2), 0x1234u);
    EXPECT_EQ(target->Pixels().ReadRaw(3, 3), 0xFFFFu);
    // A rectangle that reaches past the 4 by 4 target is refused, not clipped.
    const Rect outside{3, 3, 5, 5};
    EXPECT_EQ(target->Blt(&outside, source.Get(), nullptr, 0), Result::InvalidParams);
    std::vector<uint8_t> rgb;
    ASSERT_EQ(target->ReadRgb(&rgb), Result::Ok);
    // 16 pixels of three bytes, red first.
    ASSERT_EQ(rgb.size(), 48u);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
}

// Stages a 565 image and compresses it by a blit into a DXT1 texture.
Ref<Surface> Compress(DirectDraw* draw, const std::vector<uint32_t>& pixels, int width, int height)
{
    const PixelFormat rgb565 = Rgb565Format(), dxt1 = Dxt1Format();
    Ref<Surface> staging = MakeSurface(draw, kCapsTexture | kCapsSystemMemory, width, height, &rgb565);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The pixels are raw 565 values, row after row, and there must be at least width times
            // height of them.
            staging->Pixels().WriteRaw(x, y, pixels[y * width + x]);
        }
    }
    Ref<Surface> texture = MakeSurface(draw, kCapsTexture, width, height, &dxt1);
    // The blit itself does the compression. A failed ASSERT can't be used in a function that
    // returns a value, so a failure is recorded here and the texture is returned all the same.
    EXPECT_EQ(texture->Blt(nullptr, staging.Get(), nullptr, kBltAsync), Result::Ok);
    return texture;
}

TEST_F(SurfaceTest, Dxt1TwoColourBlocksRoundTripExactly)
{
    Draw draw;
    const uint32_t colours[][2] = {{0xF800, 0x07E0}, {0x001F, 0xFFFF}, {0x1234, 0x1234}, {0x8410, 0x0000}};
    for (const auto& pair : colours) {
        std::vector<uint32_t> pixels(64);
        for (int i = 0; i < 64; ++i) {
            // Each row of eight reads 0 1 1 1 1 0 0 0, because a step of 8 adds 56 >> 2 = 14, an
            // even number. Every 4 by 4 block thus holds both colours of the pair, and DXT1 can
            // store them exactly as its two 565 end colours.
            pixels[i] = pair[((i * 7) >> 2) & 1];
        }
        Ref<Surface> texture = Compress(draw.draw, pixels, 8, 8);
        SurfaceDesc desc;
        texture->GetSurfaceDesc(&desc);
        // 8 by 8 pixels are four blocks of 8 bytes each.
        EXPECT_EQ(desc.linearSize, 32u);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(raster::Encode(raster::Format::RGB565, texture->Pixels().Read(i % 8, i / 8)), pixels[i])
                << std::hex << pair[0] << "/" << pair[1] << " at " << std::dec << i;
        }
    }
}

TEST_F(SurfaceTest, Dxt1GradientsStayWithinEightLevels)
{
    Draw draw;
    // Red rises to the right while blue falls downwards: the line between the extremes fits.
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Red and blue depend on x alone: column 0 is full blue, column 7 full red, and green
            // stays at half. The colours of a block therefore lie on one line, in four roughly
            // even steps, as the DXT1 palette does.
            pixels[y * 8 + x] = raster::Encode(raster::Format::RGB565, {x / 7.0f, 0.5f, 1.0f - x / 7.0f, 1});
        }
    }
    Ref<Surface> texture = Compress(draw.draw, pixels, 8, 8);
    for (int i = 0; i < 64; ++i) {
        // The comparison starts from the 565 value that went into the blit, so the rounding to 565
        // isn't counted as compression error. The limit of 8/255 is slightly less than one step of
        // a 5-bit channel, 1/31.
        const raster::Colour original = raster::Decode(raster::Format::RGB565, pixels[i]);
        const raster::Colour got = texture->Pixels().Read(i % 8, i / 8);
        EXPECT_LE(std::fabs(got.r - original.r), 8.0f / 255.0f) << i;
        EXPECT_LE(std::fabs(got.g - original.g), 8.0f / 255.0f) << i;
        EXPECT_LE(std::fabs(got.b - original.b), 8.0f / 255.0f) << i;
    }
}

}
