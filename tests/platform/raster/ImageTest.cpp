// Rectangle fills in every uncompressed format: whole rows, part rows, single
// rows and rectangles reaching past the image, against a pixel-by-pixel reference.
#include "platform/raster/Image.h"

#include <gtest/gtest.h>

using namespace raster;

TEST(ImageFill, EveryFormatFillsExactlyItsClippedRectangle)
{
    const Format formats[] = {Format::RGB555,   Format::RGB565, Format::RGB888, Format::XRGB8888, Format::ARGB4444,
                              Format::ARGB8888, Format::Z16,    Format::Z24X8,  Format::Z32};
    const struct
    {
        int x0, y0, x1, y1;
    } rectangles[] = {{0, 0, 7, 5},
                      {0, 1, 7, 3},
                      {2, 1, 5, 4},
                      {-3, -2, 4, 9},
                      {6, 4, 20, 20},
                      {3, 3, 3, 5},
                      // Single rows, within and past the sides.
                      {1, 2, 6, 3},
                      {-2, 4, 9, 5},
                      {4, -1, 5, 0}};
    // Byte-uniform values and mixed ones, each cut to the format's size.
    const uint32_t values[] = {0xFFFFFFFF, 0x12345678, 0x00A5A5A5, 0x00010203};
    for (Format format : formats) {
        const int bytes = BytesPerUnit(format);
        const uint32_t mask = bytes == 4 ? 0xFFFFFFFF : (1u << (8 * bytes)) - 1;
        for (const auto& r : rectangles) {
            for (uint32_t value : values) {
                Image image;
                ASSERT_TRUE(image.Create(format, 7, 5));
                image.Fill(r.x0, r.y0, r.x1, r.y1, value & mask);
                for (int y = 0; y < 5; ++y) {
                    for (int x = 0; x < 7; ++x) {
                        const bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                        ASSERT_EQ(image.ReadRaw(x, y), inside ? value & mask : 0u)
                            << static_cast<int>(format) << " at " << x << "," << y << " value " << value;
                    }
                }
            }
        }
    }
}
