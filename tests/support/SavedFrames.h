#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Frames that SDL's dummy video driver saves as BMP files in the current
// directory while SDL_VIDEO_DUMMY_SAVE_FRAMES=1 is in the environment.

// The BMP files of a folder in name order (SDL numbers its frames).
std::vector<std::filesystem::path> SavedFrames(const std::filesystem::path& folder);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
// An unsigned little-endian number of `bytes` bytes.
uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes);
// Red, green and blue of an uncompressed 24- or 32-bit BMP pixel (rows bottom up
// when the height is positive); false for anything else.
bool BmpPixel(const std::vector<uint8_t>& bmp, int x, int y, uint8_t rgb[3]);
