/*
 * Checks that ILBM, PBM and BMP files load as rows of red, green and blue bytes, top row first and
 * without fill bytes. Helpers build the files as byte strings, LoadBytes() hands them to a bitmap
 * as a file in memory, and PixelsOf() copies the result out for comparison. Generated pictures
 * also pass through the netpbm converters, which gives the loader files that these helpers did not
 * write. Further tests cover damaged files, the size limit, the default picture, copying and the
 * resource manager's fallback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/Bitmap.h"
#include "engine/resources/FileTesting.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "support/ByteStrings.h"

namespace
{
typedef std::vector<std::uint8_t> tPixels;

// The whole 20-byte header, with origin, mask colour, aspect and page filled.
std::string BMHD(unsigned width, unsigned height, unsigned planes, unsigned compression)
{
    // The fields add up to 20 bytes: 4 of size, 4 of origin, 4 for planes, masking, compression
    // and padding, 2 of mask colour, 2 of aspect and 4 of page size. IFF numbers are big-endian.
    return KIFFChunk("BMHD", KBig16(width) + KBig16(height) + KBig32(0) +
                                 KBytes({int(planes), 0, int(compression), 0}) + KBig16(0) + KBytes({10, 11}) +
                                 KBig16(width) + KBig16(height));
}

// A 24-bit BMP with a 40-byte info header; rows bottom-up, blue first.
std::string BMP(unsigned width, unsigned height, unsigned bit_count, const std::string& rows, unsigned stated_size)
{
    // The pixel offset 54 is the 14-byte file header plus the 40-byte info header. The stated file
    // size is a separate argument so that a test can make it disagree with the real length. Rows
    // must arrive with their fill bytes already in place.
    return "BM" + KLittle32(stated_size) + KLittle32(0) + KLittle32(54) + KLittle32(40) + KLittle32(width) +
           KLittle32(height) + KBytes({1, 0, int(bit_count), 0}) + KLittle32(0) +
           KLittle32(static_cast<unsigned>(rows.size())) + std::string(16, '\0') + rows;
}

std::string BMP(unsigned width, unsigned height, unsigned bit_count, const std::string& rows)
{
    // States the true length, for files whose size field is not what is being tested.
    return BMP(width, height, bit_count, rows, static_cast<unsigned>(54 + rows.size()));
}

unsigned Hash(unsigned x, unsigned y, unsigned salt)
{
    // Unsigned arithmetic wraps by definition, so the same arguments give the same value on each
    // run and a failing picture can be reproduced. The salt keeps the different uses from sharing
    // values.
    unsigned h = x * 73856093u ^ y * 19349663u ^ salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Flat runs on the left half so that ByteRun1 has repeats to pack, noise on
// the right. colours 0: any RGB; otherwise one of that many colours.
tPixels Picture(unsigned width, unsigned height, unsigned colours)
{
    tPixels pixels;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Left of the middle the key depends on y alone, so the pixels of a row repeat there.
            // A picture 1 pixel wide has no left half, as 1 / 2 is 0.
            const unsigned key = x < width / 2 ? Hash(0, y, 1) : Hash(x, y, 2);
            for (unsigned c = 0; c < 3; ++c) {
                // With a colour limit the key first becomes a colour number, and the components
                // follow from that number alone. A limit of 200 therefore gives at most 200
                // distinct colours, which fit the 256 entries of an 8-plane map.
                const unsigned value = colours ? Hash(key % colours, c, 3) : Hash(key, c, 4);
                pixels.push_back(static_cast<std::uint8_t>(value));
            }
        }
    }
    return pixels;
}

std::string PPM(unsigned width, unsigned height, const tPixels& pixels)
{
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(pixels.begin(), pixels.end());
}

// What a netpbm converter makes of a PPM.
std::string Converted(const std::string& command, unsigned width, unsigned height, const tPixels& pixels)
{
    KcTempFolder folder;
    folder.WriteBytes("in.ppm", PPM(width, height, pixels));
    const std::string line = command + " '" + folder.Path("in.ppm") + "' > '" + folder.Path("out") + "' 2>/dev/null";
    // An ASSERT_ macro returns without a value and cannot be used in this function, so a failed
    // command is noted here and the caller stops on an empty result.
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return folder.ReadBytes("out");
}

bool LoadBytes(KcBitmap& bitmap, const std::string& bytes)
{
    KcMemoryFileOver file(bytes);
    return bitmap.Load(&file.File());
}

tPixels PixelsOf(const KcBitmap& bitmap)
{
    // A null data pointer becomes an empty vector, so bitmaps without pixels can be compared like
    // the others.
    return bitmap.Data() ? tPixels(bitmap.Data(), bitmap.Data() + bitmap.Size()) : tPixels();
}

void ExpectEmpty(const KcBitmap& bitmap)
{
    EXPECT_EQ(bitmap.Width(), 0u);
    EXPECT_EQ(bitmap.Height(), 0u);
    EXPECT_EQ(bitmap.Size(), 0u);
    EXPECT_EQ(bitmap.Data(), nullptr);
}

// Keeps the developer switch as the test found it.
class cDeveloperMode
{
public:
    // The old setting is read in the initialiser list, before the body changes the switch. The
    // destructor puts it back even when a failed ASSERT_ leaves the test early.
    explicit cDeveloperMode(bool enable) : m_was(KcDeveloperMode::IsEnabled()) { KcDeveloperMode::Enable(enable); }
    ~cDeveloperMode() { KcDeveloperMode::Enable(m_was); }

private:
    bool m_was;
};

struct sConversion
{
    const char* m_command;
    unsigned m_width;
    unsigned m_height;
    unsigned m_colours;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter,
// instead of dumping the struct's bytes.
void PrintTo(const sConversion& c, std::ostream* out)
{
    *out << c.m_command << " of " << c.m_width << " x " << c.m_height;
}

class NetpbmPictureTest : public ::testing::TestWithParam<sConversion>
{};

TEST_P(NetpbmPictureTest, LoadsExactlyThePixelsOfThePPM)
{
    const sConversion& c = GetParam();
    const tPixels pixels = Picture(c.m_width, c.m_height, c.m_colours);
    const std::string file = Converted(c.m_command, c.m_width, c.m_height, pixels);
    // Stops here when the converter is not installed or failed, rather than blaming the loader for
    // an empty file.
    ASSERT_FALSE(file.empty());
    KcBitmap bitmap;
    ASSERT_TRUE(LoadBytes(bitmap, file));
    EXPECT_EQ(bitmap.Width(), c.m_width);
    EXPECT_EQ(bitmap.Height(), c.m_height);
    // Three bytes per pixel with no fill: 17 x 5 gives 255 bytes, whatever padding the file had.
    EXPECT_EQ(bitmap.Size(), c.m_width * c.m_height * 3);
    EXPECT_EQ(PixelsOf(bitmap), pixels);
}

// 17 and 37 pixels wide leave bits of the last plane word past the width;
// BMP rows of 3 and 5 pixels carry fill bytes, 4 pixels none.
INSTANTIATE_TEST_SUITE_P(
    Conversions, NetpbmPictureTest,
    ::testing::Values(sConversion{"ppmtoilbm -quiet -24force -nocompress", 17, 5, 0},
                      sConversion{"ppmtoilbm -quiet -24force -compress", 37, 9, 0},
                      sConversion{"ppmtoilbm -quiet -maxplanes 8 -fixplanes 8 -nocompress", 17, 5, 200},
                      sConversion{"ppmtoilbm -quiet -maxplanes 8 -fixplanes 8 -compress", 37, 9, 200},
                      sConversion{"ppmtoilbm -quiet -maxplanes 8 -fixplanes 8 -compress", 1, 1, 3},
                      sConversion{"ppmtobmp -quiet -bpp 24", 3, 4, 0}, sConversion{"ppmtobmp -quiet -bpp 24", 4, 3, 0},
                      sConversion{"ppmtobmp -quiet -bpp 24", 5, 7, 0}));

TEST(BitmapTest, ILBMPlanesZeroToSevenMakeRed)
{
    // 17 pixels need 4 bytes per plane row; the set bits past the width
    // must not reach the picture.
    std::string body;
    // One row is 24 planes of 4 bytes: eight planes of ones for red, sixteen of zeros for green
    // and blue. The ones also fill the 15 bits after pixel 17.
    for (unsigned row = 0; row < 2; ++row)
        body += std::string(8 * 4, '\xFF') + std::string(16 * 4, '\0');
    KcBitmap bitmap;
    ASSERT_TRUE(LoadBytes(bitmap, KIFFForm("ILBM", BMHD(17, 2, 24, 0) + KIFFChunk("BODY", body))));
    tPixels red;
    for (unsigned i = 0; i < 34; ++i)
        red.insert(red.end(), {255, 0, 0});
    EXPECT_EQ(bitmap.Size(), 102u);
    EXPECT_EQ(PixelsOf(bitmap), red);
}

// Chunky pixels of planes / 8 bytes stored as interleaved planes: bit p of
// the pixels' bytes in plane p, the leftmost pixel in the top bit, each plane
// row padded to 16 bits.
std::string Planar(const tPixels& chunky, unsigned width, unsigned height, unsigned planes)
{
    const unsigned bytes = planes / 8;
    // Rounds up to whole 16-bit words: width 17 gives (17 + 15) / 16 * 2 = 4 bytes, width 16 gives
    // 2.
    const unsigned plane_bytes = (width + 15) / 16 * 2;
    std::string body;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned p = 0; p < planes; ++p) {
            std::string row(plane_bytes, '\0');
            for (unsigned x = 0; x < width; ++x) {
                // The plane number selects a byte and a bit of the pixel: plane 13 is bit 5 of
                // byte 1, which is green in a 24-plane picture.
                if (chunky[(y * width + x) * bytes + p / 8] >> (p % 8) & 1)
                    row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
            }
            // The planes of one row are stored together before the next row starts, so this append
            // belongs inside the plane loop.
            body += row;
        }
    }
    return body;
}

// Whole groups of eight pixels, a part group and padding past the width, for
// both pixel sizes.
TEST(BitmapTest, PlanarRowsOfEveryWidthGiveTheirPixels)
{
    std::string cmap;
    // Red alone already differs between entries, so a wrong index changes the expected pixels and
    // cannot go unnoticed.
    for (unsigned k = 0; k < 256; ++k)
        cmap += KBytes({int(k), int(k ^ 0x5A), int(255 - k)});
    const unsigned height = 3;
    for (unsigned planes : {8u, 24u}) {
        // 1 to 40 crosses the word boundaries at 16 and 32 and takes in each possible remainder of
        // eight.
        for (unsigned width = 1; width <= 40; ++width) {
            tPixels chunky;
            for (unsigned i = 0; i < width * height * (planes / 8); ++i)
                chunky.push_back(static_cast<std::uint8_t>(Hash(i, width, planes)));
            tPixels expected = chunky;
            // With 8 planes the stored bytes are indices, so the expected picture goes through the
            // map: index 2 takes map bytes 6 to 8. With 24 planes they are the colours themselves.
            if (planes == 8) {
                expected.clear();
                for (std::uint8_t index : chunky)
                    expected.insert(expected.end(), cmap.begin() + index * 3, cmap.begin() + index * 3 + 3);
            }
            const std::string chunks = BMHD(width, height, planes, 0) + (planes == 8 ? KIFFChunk("CMAP", cmap) : "") +
                                       KIFFChunk("BODY", Planar(chunky, width, height, planes));
            KcBitmap bitmap;
            ASSERT_TRUE(LoadBytes(bitmap, KIFFForm("ILBM", chunks))) << planes << " planes, " << width << " wide";
            EXPECT_EQ(PixelsOf(bitmap), expected) << planes << " planes, " << width << " wide";
        }
    }
}

TEST(BitmapTest, PBMRowsAreChunkyWithTheOuterBytesExchanged)
{
    const std::string stored = KBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const tPixels expected = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    // The same two rows stored plainly and packed as two literal runs.
    const std::string packed = KBytes({5}) + stored.substr(0, 6) + KBytes({5}) + stored.substr(6);
    for (const auto& [compression, body] : {std::pair{0, stored}, std::pair{1, packed}}) {
        KcBitmap bitmap;
        ASSERT_TRUE(LoadBytes(bitmap, KIFFForm("PBM ", BMHD(2, 2, 24, compression) + KIFFChunk("BODY", body))))
            << compression;
        EXPECT_EQ(bitmap.Width(), 2u);
        EXPECT_EQ(PixelsOf(bitmap), expected) << compression;
    }
}

TEST(BitmapTest, ByteRun1CodesAndAShortColourMap)
{
    // 0x80 gives nothing, 0xFE repeats the next byte three times, 0x02 copies
    // three bytes. The map has four entries; index 9 past them is black.
    const std::string cmap = KBytes({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    // Unpacks to the indices 1, 1, 1, 2, 3, 9, which fill the 6-pixel row: three red, one green,
    // one blue and one black. 0xFE is 254, and 257 - 254 = 3 repeats.
    const std::string body = KBytes({0x80, 0xFE, 1, 0x02, 2, 3, 9});
    KcBitmap bitmap;
    ASSERT_TRUE(
        LoadBytes(bitmap, KIFFForm("PBM ", BMHD(6, 1, 8, 1) + KIFFChunk("CMAP", cmap) + KIFFChunk("BODY", body))));
    const tPixels expected = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    EXPECT_EQ(PixelsOf(bitmap), expected);
}

TEST(BitmapTest, BMPFirstStoredRowIsTheBottomRow)
{
    // Rows of 3 pixels: 9 bytes and 3 fill bytes, blue first.
    const std::string bottom = KBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0});
    const std::string top = KBytes({11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0});
    KcBitmap bitmap;
    ASSERT_TRUE(LoadBytes(bitmap, BMP(3, 2, 24, bottom + top)));
    // The top row comes first although it is stored last, and the stored 11, 12, 13 turns into 13,
    // 12, 11. The fill bytes are gone, which leaves 3 * 2 * 3 = 18 bytes.
    const tPixels expected = {13, 12, 11, 16, 15, 14, 19, 18, 17, 3, 2, 1, 6, 5, 4, 9, 8, 7};
    EXPECT_EQ(bitmap.Size(), 18u);
    EXPECT_EQ(PixelsOf(bitmap), expected);
}

struct sDamaged
{
    const char* m_what;
    std::string m_bytes;
    unsigned m_error;  // 0: none of the bitmap's own
};

// Each case fails, leaves the bitmap empty and, where the picture is
// refused outright, says why.
TEST(BitmapTest, DamagedOrUnsupportedFilesFailCleanly)
{
    // A full map of 256 entries of 3 bytes, so that the cases using it fail for their own reason
    // and not for a short map.
    const std::string cmap = KIFFChunk("CMAP", std::string(768, '\x7F'));
    const std::string row24 = std::string(24 * 2, '\x55');  // one 16-pixel row of 24 planes
    // Worked numbers for the less obvious cases. 0xF9 repeats 257 - 249 = 8 times: one whole row
    // of the 8-wide picture, but twice the row of the 4-wide one. 0xFD adds 4, half of a second
    // row. A BMP pixel row 1 wide takes 3 + 1 = 4 bytes, so two rows need 8 and a stated 54 + 7 is
    // one short. Width 0x40000000 times 24 bits wraps to 0 in 32-bit arithmetic. Height 0xFFFFFFFF
    // is -1 when signed, which marks a top-down BMP.
    const std::vector<sDamaged> cases = {
        {"not a form", "JUNK" + std::string(40, 'x'), error_bitmap_unreadable},
        {"another form", KIFFForm("8SVX", BMHD(16, 1, 24, 0) + KIFFChunk("BODY", row24)), error_bitmap_unreadable},
        {"no BMHD", KIFFForm("ILBM", KIFFChunk("BODY", row24)), error_bitmap_unreadable},
        {"BMHD too short", KIFFForm("ILBM", KIFFChunk("BMHD", KBig16(16) + KBig16(1)) + KIFFChunk("BODY", row24)),
         error_bitmap_unreadable},
        {"no CMAP", KIFFForm("ILBM", BMHD(16, 1, 8, 0) + KIFFChunk("BODY", row24)), error_bitmap_unreadable},
        {"no BODY", KIFFForm("ILBM", BMHD(16, 1, 24, 0)), error_bitmap_unreadable},
        {"16 planes", KIFFForm("ILBM", BMHD(16, 1, 16, 0) + KIFFChunk("BODY", row24)), error_bitmap_unsupported},
        {"compression 2", KIFFForm("ILBM", BMHD(16, 1, 24, 2) + KIFFChunk("BODY", row24)), error_bitmap_unsupported},
        {"too wide", KIFFForm("PBM ", BMHD(20000, 1, 8, 1) + cmap + KIFFChunk("BODY", row24)),
         error_bitmap_unsupported},
        {"body a byte short", KIFFForm("ILBM", BMHD(16, 1, 24, 0) + KIFFChunk("BODY", row24.substr(1))), 0},
        {"body a row short", KIFFForm("ILBM", BMHD(16, 2, 24, 0) + KIFFChunk("BODY", row24)), 0},
        {"packed body ends in a row",
         KIFFForm("PBM ", BMHD(8, 2, 8, 1) + cmap + KIFFChunk("BODY", KBytes({0xF9, 1, 0xFD, 2}))), 0},
        {"literal run past the body", KIFFForm("PBM ", BMHD(8, 1, 8, 1) + cmap + KIFFChunk("BODY", KBytes({7, 1, 2}))),
         0},
        {"run past the row", KIFFForm("PBM ", BMHD(4, 2, 8, 1) + cmap + KIFFChunk("BODY", KBytes({0xF9, 1, 0xF9, 1}))),
         0},
        {"BODY past the file", KIFFForm("ILBM", BMHD(16, 1, 24, 0) + KIFFChunk("BODY", row24, 0x7FFFFFF0)), 0},
        {"CMAP past the file", KIFFForm("ILBM", BMHD(16, 1, 8, 0) + KIFFChunk("CMAP", "", 0x7FFFFFF0)), 0},
        {"huge picture, tiny body",
         KIFFForm("PBM ", BMHD(16384, 16384, 24, 1) + KIFFChunk("BODY", KBytes({0x81, 0, 0x81, 0}))), 0},
        {"8-bit BMP", BMP(2, 2, 8, std::string(8, '\0')), error_bitmap_unsupported},
        {"BMP too wide", BMP(0x40000000, 1, 24, std::string(12, '\0')), error_bitmap_unsupported},
        {"BMP top-down", BMP(1, 0xFFFFFFFF, 24, std::string(4, '\0')), error_bitmap_unsupported},
        {"BMP header only", "BM", error_bitmap_unsupported},
        {"BMP size past the file", BMP(1, 2, 24, std::string(8, '\0'), 54 + 80), 0},
        {"BMP size short of the rows", BMP(1, 2, 24, std::string(8, '\0'), 54 + 7), 0},
        {"BMP size inside the header", BMP(1, 1, 24, std::string(4, '\0'), 20), 0},
    };
    for (const sDamaged& c : cases) {
        KcBitmap bitmap;
        // Gives the bitmap a picture first, so that ExpectEmpty() proves the failed load dropped
        // it rather than that nothing was ever there.
        bitmap.Default();
        // The result is thrown away on purpose: the call clears an error left by earlier work,
        // which would otherwise be taken for this case's own.
        KDebugLastError();
        EXPECT_FALSE(LoadBytes(bitmap, c.m_bytes)) << c.m_what;
        const unsigned error = KDebugLastError();
        // Where no bitmap error is expected, another part may still have reported one, such as a
        // failed read. The mask therefore compares just the upper half of the code, which marks
        // the bitmap's own errors.
        if (c.m_error)
            EXPECT_EQ(error, c.m_error) << c.m_what;
        else
            EXPECT_NE(error & 0xFFFF0000u, 0x80000u) << c.m_what;
        ExpectEmpty(bitmap);
    }
}

TEST(BitmapTest, PictureWithoutPixelsLoadsEmpty)
{
    const std::string cmap = KIFFChunk("CMAP", KBytes({1, 2, 3}));
    // A zero in either direction is a successful load, not a failure: the stated width and height
    // are kept, while the size is 0 and the data null.
    for (const auto& [width, height] : {std::pair{0u, 2u}, std::pair{3u, 0u}}) {
        KcBitmap bitmap;
        ASSERT_TRUE(LoadBytes(bitmap, KIFFForm("PBM ", BMHD(width, height, 8, 0) + cmap + KIFFChunk("BODY", ""))))
            << width;
        EXPECT_EQ(bitmap.Width(), width);
        EXPECT_EQ(bitmap.Height(), height);
        EXPECT_EQ(bitmap.Size(), 0u);
        EXPECT_EQ(bitmap.Data(), nullptr);
    }
}

// A 4 MB ILBM of 16384 x 16384 at ByteRun1's 64:1 limit decoded to a
// gigabyte. With a largest size, a picture past it in either direction is
// refused from its header, before its body is read, and says so.
TEST(BitmapTest, PicturesPastTheLargestSizeAreRefusedFromTheirHeader)
{
    const std::string cmap = KIFFChunk("CMAP", KBytes({1, 2, 3}));
    // 0x81 is 129, so this repeats index 7 for 257 - 129 = 128 pixels, the longest run ByteRun1
    // has.
    const std::string row = KBytes({0x81, 7});
    // 128 x 64 is exactly the limit set below and must load. The next two go one past it in a
    // single direction, which shows that width and height are checked separately and not by their
    // product.
    const struct
    {
        unsigned width, height;
        bool refused;
    } cases[] = {{128, 64, false}, {129, 1, true}, {1, 65, true}, {16384, 16384, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string body;
        // Stops at 64 rows because taller pictures are refused before their body is read; the
        // 16384-high one needs no full body.
        for (unsigned y = 0; y < std::min(c.height, 64u); ++y) {
            // Rounds up to whole runs: width 128 takes one, width 129 takes (129 + 127) / 128 = 2.
            for (unsigned run = 0; run < (c.width + 127) / 128; ++run) {
                body += run + 1 < (c.width + 127) / 128 || c.width % 128 == 0
                            ? row
                            : KBytes({static_cast<int>(257 - c.width % 128), 7});
            }
        }
        KcBitmap bitmap;
        bitmap.SetLargestSize(128, 64);
        KDebugLastError();
        EXPECT_EQ(LoadBytes(bitmap, KIFFForm("PBM ", BMHD(c.width, c.height, 8, 1) + cmap + KIFFChunk("BODY", body))),
                  !c.refused);
        EXPECT_EQ(bitmap.TooLarge(), c.refused);
        // A refusal reports the unsupported error, while a picture within the limit must leave no
        // error behind.
        EXPECT_EQ(KDebugLastError(), c.refused ? unsigned(error_bitmap_unsupported) : 0u);
        EXPECT_EQ(bitmap.Width(), c.refused ? 0u : c.width);
    }
}

TEST(BitmapTest, NullFileFailsAndKeepsThePicture)
{
    KcBitmap bitmap;
    bitmap.Default();
    EXPECT_FALSE(bitmap.Load(nullptr));
    // 32 * 32 * 3 = 3072 bytes of the default picture remain. A damaged file empties the bitmap,
    // but a null one fails before anything is touched.
    EXPECT_EQ(bitmap.Size(), 3072u);
}

tPixels Cell(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return {r, g, b};
}

tPixels PixelAt(const KcBitmap& bitmap, unsigned x, unsigned y)
{
    // Rows lie end to end at 3 bytes a pixel: in a bitmap 32 wide, pixel (4, 0) starts at byte 12.
    // The caller must pass a position inside a bitmap that has data, as nothing is checked here.
    const std::uint8_t* p = bitmap.Data() + (y * bitmap.Width() + x) * 3;
    return tPixels(p, p + 3);
}

TEST(BitmapTest, DefaultIsACheckerboardOfFourPixelCells)
{
    KcBitmap bitmap;
    {
        // The coloured cells appear while developer mode is on. The inner block ends the switch's
        // scope before the second one below is made.
        const cDeveloperMode mode(true);
        bitmap.Default();
    }
    ASSERT_EQ(bitmap.Width(), 32u);
    ASSERT_EQ(bitmap.Height(), 32u);
    ASSERT_EQ(bitmap.Size(), 3072u);
    const tPixels green = Cell(0, 255, 0), blue = Cell(0, 0, 255);
    // The cell numbers decide the colour: (4, 0) gives 1 + 0, odd and blue; (4, 4) gives 1 + 1,
    // even and green.
    for (unsigned y = 0; y < 32; ++y) {
        for (unsigned x = 0; x < 32; ++x)
            ASSERT_EQ(PixelAt(bitmap, x, y), ((x / 4 + y / 4) % 2 ? blue : green)) << x << "," << y;
    }
    // With the mode off the picture is plain grey. Pixel (4, 0) was blue before, so the same
    // bitmap must have been filled again.
    const cDeveloperMode mode(false);
    bitmap.Default();
    EXPECT_EQ(PixelAt(bitmap, 0, 0), Cell(128, 128, 128));
    EXPECT_EQ(PixelAt(bitmap, 4, 0), Cell(128, 128, 128));
}

TEST(BitmapTest, CopyAssignmentTakesAPrivateCopyAndKeepsTheName)
{
    KcBitmap source, target;
    source.Default();
    source.SetName("bitmap:/source");
    target.SetName("bitmap:/target");
    // Gives target a count that differs from the source's, so an assignment that copied the count
    // along with the pixels would be noticed.
    target.IncRef();
    target = source;
    EXPECT_EQ(target.Width(), 32u);
    EXPECT_EQ(PixelsOf(target), PixelsOf(source));
    // Equal pixels at different addresses: with a shared buffer, changing or freeing one bitmap
    // would affect the other.
    EXPECT_NE(target.Data(), source.Data());
    EXPECT_STREQ(target.Name().CString(), "bitmap:/target");
    EXPECT_EQ(target.RefCount(), 1u);
    target.DecRef();
}

TEST(BitmapTest, ResourceManagerFallsBackToTheCheckerboard)
{
    KcTempFolder folder;
    // The names loaded below do not mention this folder, so it has to be entered before the
    // manager looks for them.
    folder.Enter();
    KcResourceManager& manager = KcResourceManager::Instance();
    manager.Initialise();
    // An 8-bit BMP, which the loader refuses, so this request has to end in the fallback.
    folder.WriteBytes("pictures/eightbit.lbm", BMP(2, 2, 8, std::string(8, '\0')));
    const tPixels pixels = Picture(5, 3, 0);
    folder.WriteBytes("pictures/plain.iff", Converted("ppmtoilbm -quiet -24force", 5, 3, pixels));

    auto* fallen = dynamic_cast<KcBitmap*>(manager.Load("bitmap:/pictures/eightbit"));
    ASSERT_NE(fallen, nullptr);
    // 32 instead of the file's 2 shows that the default picture took over. Its colours depend on
    // developer mode, so the test looks at the size alone.
    EXPECT_EQ(fallen->Width(), 32u);
    EXPECT_EQ(fallen->Size(), 3072u);
    auto* loaded = dynamic_cast<KcBitmap*>(manager.Load("bitmap:/pictures/plain"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PixelsOf(*loaded), pixels);
    // The manager is shared by the whole test program, so both entries are removed here. The two
    // pointers must not be used after this.
    EXPECT_TRUE(manager.PurgeResource("bitmap:/pictures/eightbit"));
    EXPECT_TRUE(manager.PurgeResource("bitmap:/pictures/plain"));
}
}  // namespace
