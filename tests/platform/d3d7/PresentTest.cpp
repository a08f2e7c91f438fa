// Presentation through SDL's dummy video driver, which writes each shown frame as
// a BMP; the BMP must equal the back buffer after the gamma ramp.
#include "LayerTesting.h"

#include "support/SavedFrames.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace d3d7;
using namespace layertest;

namespace
{

// Shows a back buffer through each ramp in turn, unstretched and stretched to a
// window of twice its size; each frame SDL saves must hold the back buffer's
// pixels through that ramp.
TEST(Presentation, SavedFrameIsTheBackBufferThroughTheGammaRamp)
{
    KcTempFolder folder;
    folder.Enter();
    Layer::Reset();
    setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    constexpr int kWidth = 48, kHeight = 32;
    // A ramp that is neither identity nor linear, and the identity.
    GammaRamp curve, identity;
    for (int i = 0; i < 256; ++i) {
        curve.red[i] = static_cast<uint16_t>(65535 - i * 257);
        curve.green[i] = static_cast<uint16_t>(i * i);
        curve.blue[i] = static_cast<uint16_t>(i < 128 ? i * 2 * 257 : 65535);
        identity.red[i] = identity.green[i] = identity.blue[i] = static_cast<uint16_t>(i * 257);
    }
    const struct
    {
        int scale;
        const GammaRamp* ramp;
    } cases[] = {{1, &curve}, {1, &identity}, {2, &curve}};
    for (const auto& c : cases) {
        SdlWindow window(kWidth * c.scale, kHeight * c.scale);
        ASSERT_NE(window.window, nullptr);
        Draw draw;
        ASSERT_EQ(draw->SetCooperativeLevel(window.window, kCoopNormal), Result::Ok);
        Ref<Surface> primary = MakeSurface(draw.draw, kCapsPrimary, 0, 0);
        Ref<Surface> back = MakeSurface(draw.draw, kCaps3DDevice, kWidth, kHeight);
        Clipper* clipper = nullptr;
        ASSERT_EQ(draw->CreateClipper(0, &clipper), Result::Ok);
        ASSERT_EQ(clipper->SetHWnd(0, window.window), Result::Ok);
        ASSERT_EQ(primary->SetClipper(clipper), Result::Ok);
        clipper->Release();
        // Every kind of channel value; the unused top byte set, which must not show.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                back->Pixels().WriteRaw(
                    x, y, static_cast<uint32_t>(0xA5000000u | (x * 5) << 16 | (y * 7) << 8 | ((x + y) * 3)));
            }
        }
        const GammaRamp& ramp = *c.ramp;
        ASSERT_EQ(draw->SetGammaRamp(0, ramp), Result::Ok);
        const Rect windowRect{100, 100, 100 + kWidth, 100 + kHeight};
        ASSERT_EQ(primary->Blt(&windowRect, back.Get(), nullptr, kBltWait), Result::Ok);

        const std::vector<std::filesystem::path> frames = SavedFrames(folder.Path());
        ASSERT_FALSE(frames.empty());
        const std::vector<uint8_t> bmp = ReadBytes(frames.back());
        std::filesystem::remove(frames.back());
        ASSERT_GE(bmp.size(), 54u);
        ASSERT_EQ(Little(bmp, 18, 4), static_cast<uint32_t>(kWidth * c.scale));
        int wrong = 0;
        for (int y = 0; y < kHeight * c.scale; ++y) {
            for (int x = 0; x < kWidth * c.scale; ++x) {
                uint8_t rgb[3];
                ASSERT_TRUE(BmpPixel(bmp, x, y, rgb));
                const uint32_t p = back->Pixels().ReadRaw(x / c.scale, y / c.scale);
                const uint8_t expected[3] = {static_cast<uint8_t>(ramp.red[p >> 16 & 255] >> 8),
                                             static_cast<uint8_t>(ramp.green[p >> 8 & 255] >> 8),
                                             static_cast<uint8_t>(ramp.blue[p & 255] >> 8)};
                wrong += std::memcmp(rgb, expected, 3) != 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.scale << (c.ramp == &identity ? " identity" : " curve");
    }
    unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
}

// The same through SDL's x11 driver in a real X server: a helper program shows
// a frame under xvfb-run and compares the window's pixels, read back from the
// server, with the back buffer through the curve.
TEST(Presentation, X11WindowShowsTheBackBufferThroughTheGammaRamp)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    // The X libraries keep allocations to the end, which the leak check would count.
    const std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 320x240x24' ") + TARN_X11_PRESENT + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("0 pixels differ"), std::string::npos) << output;
}

}
