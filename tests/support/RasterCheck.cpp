/*
 * Saves drawn images as binary PPM files and hands them, with their scene files, to a Python
 * script whose report is returned unchanged.
 */
#include "RasterCheck.h"

#include "SupportScript.h"

#include <fstream>

bool WritePpm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // A failed open leaves the stream failed, so the writes do nothing and this returns false.
    return static_cast<bool>(out);
}

std::string RunRasterCheck(const std::string& mode, const std::vector<std::string>& scenesAndImages)
{
    std::string arguments = mode;
    for (const std::string& path : scenesAndImages) {
        arguments += " '" + path + "'";
    }
    return RunSupportScript("raster_check.py", arguments);
}
