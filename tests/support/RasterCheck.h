#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes a binary PPM of width x height pixels given as red, green, blue bytes.
bool WritePpm(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// Runs the independent rasterization checker (raster_check.py) on pairs of a scene
// file and the PPM drawn from it; returns its report, which ends with "all ok" when
// every image passed.
std::string RunRasterCheck(const std::string& mode, const std::vector<std::string>& scenesAndImages);
