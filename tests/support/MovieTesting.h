#pragma once

#include <array>
#include <cstdint>
#include <string>

// Movie fixtures of make_movie.py.
struct MovieFixture
{
    uint32_t width = 64;
    uint32_t height = 48;
    uint32_t frames = 10;
    uint32_t rate_num = 10;
    uint32_t rate_den = 1;
    uint32_t sound_rate = 0;
    uint32_t channels = 0;
    bool difference = false;  // frames after the first as XOR differences
    int damaged = -1;  // frame whose compressed rows are cut short
};

// Writes the movie to path; the script's output, empty on success.
std::string WriteMovie(const std::string& path, const MovieFixture& fixture);

// R, G, B of frame k (0-based) at pixel (x, y), as the writer draws it.
inline std::array<uint8_t, 3> MovieColour(uint32_t k, uint32_t x, uint32_t y)
{
    return {uint8_t((x * 4 + k * 20) % 256), uint8_t((y * 5 + k * 7) % 256), uint8_t((x + y + k * 30) % 256)};
}
