// Screenshots: the back buffer as a 24-bit bottom-up bitmap "shot%04d.bmp".
#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Trace.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Appends the low 16 bits, low byte first whatever the host's byte order, so 0x4D42 goes out as 42
// 4D, the letters BM.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string ShotName(int number)
{
    // Four digits is a minimum, not a limit: 7 gives shot0007.bmp and 12345 gives shot12345.bmp,
    // which still fits.
    char name[32];
    std::snprintf(name, sizeof name, "shot%04d.bmp", number);
    return name;
}

bool Exists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

// The whole file: headers, then rows bottom to top in blue, green, red, padded to 4 bytes.
std::vector<uint8_t> Bitmap(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height)
{
    // Rounds the row up to a multiple of 4. Width 5 gives 15 bytes and (15 + 3) & ~3 = 16, one
    // byte of padding; width 4 gives 12 and none.
    const uint32_t row = (width * 3 + 3) & ~3u;
    const uint32_t image = row * height;
    std::vector<uint8_t> out;
    out.reserve(54 + image);
    Put16(out, 0x4D42);
    Put32(out, 54 + image);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, image);
    for (int i = 0; i < 4; ++i) {
        Put32(out, 0);
    }
    // The test comes before the decrement, so the unsigned counter visits height - 1 down to 0,
    // and a height of 0 writes no rows.
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* src = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(src[x * 3 + 2]);
            out.push_back(src[x * 3 + 1]);
            out.push_back(src[x * 3]);
        }
        out.resize(out.size() + (row - width * 3), 0);
    }
    return out;
}

}

// Numbering goes on from the first unused name, so earlier runs' shots stay; the
// file appears under its name only once it is whole.
void kcGraphicsDeviceD3D::TakeScreenShot()
{
    glint::Trace(3, "Taking screenshot...\n");
    std::vector<uint8_t> rgb;
    // Bitmap indexes the pixels without checks of its own, so a short read must stop here.
    if (!d3d7::Succeeded(m_back->ReadRgb(&rgb)) || rgb.size() < static_cast<size_t>(m_width) * m_height * 3) {
        glint::Trace(3, "Failed to allocate DIB for screen capture\n");
        return;
    }
    while (Exists(ShotName(m_screenshot_number))) {
        ++m_screenshot_number;
    }
    const std::string name = ShotName(m_screenshot_number);
    const std::string temporary = name + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        glint::Trace(3, "Failed to open file\n");
        return;
    }
    const std::vector<uint8_t> bytes = Bitmap(rgb, m_width, m_height);
    // Buffered bytes may reach the disk only in fclose, so its result counts as much as the
    // write's.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    // The tests short-circuit, so the rename runs only after a full write and close. On failure
    // the number stays put and the next shot tries it again.
    if (!written || !closed || std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
        return;
    }
    glint::Trace(3, "Screenshot %d written\n", m_screenshot_number);
    ++m_screenshot_number;
}
