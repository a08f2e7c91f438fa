// Presentation through SDL's dummy video driver, which writes each shown frame as
// a BMP; the BMP must equal the back buffer after the gamma ramp.
#include "LayerTesting.h"

#include "support/TempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace d3d7;
using namespace layertest;

namespace
{

uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | b[at + i];
    }
    return v;
}

// Red, green and blue of an uncompressed 24- or 32-bit BMP pixel (rows bottom up when the height is positive).
bool BmpPixel(const std::vector<uint8_t>& bmp, int x, int y, uint8_t rgb[3])
{
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') {
        return false;
    }
    const uint32_t offset = Little(bmp, 10, 4), width = Little(bmp, 18, 4);
    const int32_t height = static_cast<int32_t>(Little(bmp, 22, 4));
    const uint32_t bits = Little(bmp, 28, 2);
    const uint32_t bytes = bits / 8, row = (width * bytes + 3) / 4 * 4;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t line = height < 0 ? static_cast<uint32_t>(y) : rows - 1 - static_cast<uint32_t>(y);
    const size_t at = offset + static_cast<size_t>(line) * row + static_cast<size_t>(x) * bytes;
    if ((bits != 24 && bits != 32) || at + 3 > bmp.size()) {
        return false;
    }
    rgb[0] = bmp[at + 2];
    rgb[1] = bmp[at + 1];
    rgb[2] = bmp[at];
    return true;
}

TEST(Presentation, SavedFrameIsTheBackBufferThroughTheGammaRamp)
{
    KcTempFolder folder;
    folder.Enter();
    Layer::Reset();
    setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
    constexpr int kWidth = 48, kHeight = 32;
    SdlWindow window(kWidth, kHeight);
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
    // A pattern of every kind of channel value, and a ramp that is neither identity nor linear.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            back->Pixels().WriteRaw(x, y, static_cast<uint32_t>((x * 5) << 16 | (y * 7) << 8 | ((x + y) * 3)));
        }
    }
    GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = static_cast<uint16_t>(65535 - i * 257);
        ramp.green[i] = static_cast<uint16_t>(i * i);
        ramp.blue[i] = static_cast<uint16_t>(i < 128 ? i * 2 * 257 : 65535);
    }
    ASSERT_EQ(draw->SetGammaRamp(0, ramp), Result::Ok);
    const Rect windowRect{100, 100, 100 + kWidth, 100 + kHeight};
    ASSERT_EQ(primary->Blt(&windowRect, back.Get(), nullptr, kBltWait), Result::Ok);

    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().extension() == ".bmp") {
            frames.push_back(entry.path());
        }
    }
    ASSERT_EQ(frames.size(), 1u);
    std::ifstream in(frames[0], std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(Little(bmp, 18, 4), static_cast<uint32_t>(kWidth));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t rgb[3];
            ASSERT_TRUE(BmpPixel(bmp, x, y, rgb));
            const uint32_t p = back->Pixels().ReadRaw(x, y);
            const uint8_t expected[3] = {static_cast<uint8_t>(ramp.red[p >> 16 & 255] >> 8),
                                         static_cast<uint8_t>(ramp.green[p >> 8 & 255] >> 8),
                                         static_cast<uint8_t>(ramp.blue[p & 255] >> 8)};
            wrong += std::memcmp(rgb, expected, 3) != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
}

}
