/*
 * Finds saved bitmap frames and reads single pixels from their raw bytes, so tests can check
 * rendered output. A test lists a folder, loads a file with ReadBytes and passes the bytes to
 * BmpPixel, which decodes the header through Little.
 */
#include "support/SavedFrames.h"

#include <algorithm>
#include <fstream>
#include <iterator>

std::vector<std::filesystem::path> SavedFrames(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".bmp") {
            frames.push_back(entry.path());
        }
    }
    // Directory iteration has no set order; sorting by path makes it repeatable.
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    // Starts at the highest byte: 34 12 in hex gives 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | b[at + i];
    }
    return v;
}

bool BmpPixel(const std::vector<uint8_t>& bmp, int x, int y, uint8_t rgb[3])
{
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') {
        return false;
    }
    const uint32_t offset = Little(bmp, 10, 4), width = Little(bmp, 18, 4);
    const int32_t height = static_cast<int32_t>(Little(bmp, 22, 4));
    const uint32_t bits = Little(bmp, 28, 2);
    // Rows are padded to four bytes: three 24-bit pixels take 9, stored as 12.
    const uint32_t bytes = bits / 8, row = (width * bytes + 3) / 4 * 4;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t line = height < 0 ? static_cast<uint32_t>(y) : rows - 1 - static_cast<uint32_t>(y);
    const size_t at = offset + static_cast<size_t>(line) * row + static_cast<size_t>(x) * bytes;
    if ((bits != 24 && bits != 32) || at + 3 > bmp.size()) {
        return false;
    }
    // Pixels are stored blue, green, red.
    rgb[0] = bmp[at + 2];
    rgb[1] = bmp[at + 1];
    rgb[2] = bmp[at];
    return true;
}
