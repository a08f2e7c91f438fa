// The front end's own files in the sample universe: the pointer the mouse
// draws, the base button's icon on the GUI sheet, the music the loading
// screen loops and the bold face of the movies' scroller, which a run asks
// for by name and would otherwise get the default picture, a black cell,
// silence and the default font's blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/gui/Font.h"
#include "engine/resources/Bitmap.h"
#include "engine/resources/HTMLParser.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/Waveform.h"
#include "support/GraphicsTesting.h"

namespace
{
class FrontEndContentTest : public ::testing::Test
{
protected:
    FrontEndContentTest()
    {
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath((std::string(TARN_UNIVERSE_CONTENT) + "/resource").c_str());
    }
    ~FrontEndContentTest() override
    {
        KPurgeTestResources();
        KcResourceManager::Instance().Terminate();
    }
};

// The brightest channel of a bitmap's pixel, whatever its bytes a pixel.
unsigned Brightest(const KcBitmap& bitmap, unsigned x, unsigned y)
{
    const unsigned bytes = bitmap.Size() / (bitmap.Width() * bitmap.Height());
    const std::uint8_t* pixel = bitmap.Data() + (y * bitmap.Width() + x) * bytes;
    unsigned brightest = 0;
    for (unsigned i = 0; i < bytes && i < 3; ++i) {
        brightest = pixel[i] > brightest ? pixel[i] : brightest;
    }
    return brightest;
}

// The arrow's tip at the mouse's hot spot (4, 4), lit, black round it where
// the default checkerboard is grey, and the arrow running down from it.
TEST_F(FrontEndContentTest, ThePointerIsAnArrowFromTheHotSpotOnBlack)
{
    ASSERT_TRUE(KcResourceManager::Instance().Exists("bitmap:/images/cursors/pre_alpha_cursor"));
    auto* pointer =
        dynamic_cast<KcBitmap*>(KcResourceManager::Instance().Load("bitmap:/images/cursors/pre_alpha_cursor"));
    ASSERT_NE(pointer, nullptr);
    ASSERT_EQ(pointer->Width(), 32u);
    ASSERT_EQ(pointer->Height(), 32u);
    EXPECT_GT(Brightest(*pointer, 4, 4), 200u) << "the tip";
    for (const auto& [x, y] : {std::pair<unsigned, unsigned>{0, 0}, {3, 4}, {4, 3}, {31, 31}, {20, 6}}) {
        EXPECT_EQ(Brightest(*pointer, x, y), 0u) << x << " " << y;
    }
    for (unsigned y = 6; y < 24; y += 2) {
        EXPECT_GT(Brightest(*pointer, 4, y), 0u) << "the arrow's left edge at " << y;
    }
}

// The base button's icon cell of the GUI sheet holds a picture, and leaves
// clear the texels it shares with the top of the check box's bar pieces,
// which draw over the box's whole height.
TEST_F(FrontEndContentTest, TheBaseButtonsIconIsDrawnAndLeavesTheCheckBoxsBarClear)
{
    auto* sheet = dynamic_cast<KcBitmap*>(KcResourceManager::Instance().Load("bitmap:/images/gui/gui"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->Width(), 128u);
    ASSERT_EQ(sheet->Height(), 128u);
    unsigned lit = 0;
    for (unsigned y = 10; y < 19; ++y) {
        for (unsigned x = 109; x < 118; ++x) {
            const bool bar = y >= 13 && ((x >= 110 && x < 115) || x == 116);
            if (bar) {
                EXPECT_EQ(Brightest(*sheet, x, y), 0u) << x << " " << y;
            }
            lit += Brightest(*sheet, x, y) > 100 ? 1 : 0;
        }
    }
    EXPECT_GE(lit, 20u) << "of the cell's 81 texels";
}

// Some seconds of 16-bit sound whose last sample leads into its first no
// more steeply than the music moves anywhere else, so the loop joins
// without a click.
TEST_F(FrontEndContentTest, TheLoadingMusicLoopsWithoutAClick)
{
    ASSERT_TRUE(KcResourceManager::Instance().Exists("sound:/audio/music/loading"));
    auto* music = dynamic_cast<KcWaveform*>(KcResourceManager::Instance().Load("sound:/audio/music/loading"));
    ASSERT_NE(music, nullptr);
    ASSERT_EQ(music->BitsPerSample(), 16u);
    ASSERT_EQ(music->NumChannels(), 1u);
    const unsigned count = music->Size() / 2;
    EXPECT_GE(count / music->SamplesPerSec(), 4.0f);
    const auto sample = [music](unsigned i) {
        const std::uint8_t* at = music->Data() + i * 2;
        return static_cast<int>(static_cast<std::int16_t>(at[0] | at[1] << 8));
    };
    int steepest = 0;
    int loudest = 0;
    for (unsigned i = 1; i < count; ++i) {
        steepest = std::max(steepest, std::abs(sample(i) - sample(i - 1)));
        loudest = std::max(loudest, std::abs(sample(i)));
    }
    EXPECT_GT(loudest, 3000) << "heard";
    EXPECT_LE(std::abs(sample(0) - sample(count - 1)), steepest);
}

// A text window asks for a tag's bold face by the font's face and point
// size; the credits' roles, bold in the scroller's font, find it, in bold.
TEST_F(FrontEndContentTest, TheScrollersBoldHeadingsFindTheirFaceInBold)
{
    KcRecordingDeviceScope device;
    auto* plain = dynamic_cast<KcFont*>(KcResourceManager::Instance().Load("font:/fonts/handelgothic bt_8pt"));
    ASSERT_NE(plain, nullptr);
    const KcString request = KcHTMLParser::GetClosestFont(plain->FontName(), false, true, plain->PointSize());
    EXPECT_EQ(request, KcString("Font:/fonts/handelgothic bt_8pt_b"));
    ASSERT_TRUE(KcResourceManager::Instance().Exists(request));
    auto* bold = dynamic_cast<KcFont*>(KcResourceManager::Instance().Load(request));
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->Bold());
    EXPECT_FALSE(plain->Bold());
    EXPECT_EQ(bold->FontName(), plain->FontName());
    EXPECT_EQ(bold->PointSize(), plain->PointSize());
}
}  // namespace
