// Decoding a 1024 × 1024 ILBM picture through KcBitmap against netpbm's
// ilbmtoppm on the same file. ilbmtoppm is timed as a whole command, so its
// numbers include starting the process and writing the PPM to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "engine/resources/Bitmap.h"
#include "engine/resources/MemoryFile.h"

namespace
{
namespace fs = std::filesystem;

constexpr unsigned side = 1024;

fs::path Folder()
{
    return fs::temp_directory_path() / ("tarn_bench_bitmap_" + std::to_string(getpid()));
}

fs::path ILBMPath(bool palette)
{
    return Folder() / (palette ? "picture8.iff" : "picture24.iff");
}

// Smooth gradients with flat bands, as painted textures have; 8-plane
// pictures keep to 256 colours.
std::string PPM(bool palette)
{
    std::string text = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            const unsigned band = (x / 64 + y / 64) & 1;
            const unsigned r = band ? 40 : (x * 255 / side), g = (y * 255 / side), b = (x ^ y) & 0xFF;
            text += static_cast<char>(palette ? r & 0xE0 : r);
            text += static_cast<char>(palette ? g & 0xE0 : g);
            text += static_cast<char>(palette ? b & 0xC0 : b);
        }
    }
    return text;
}

// The ILBM file ppmtoilbm makes of the picture; empty when netpbm is missing.
std::string ILBMFile(bool palette)
{
    fs::create_directories(Folder());
    const fs::path ppm = Folder() / "picture.ppm", ilbm = ILBMPath(palette);
    std::ofstream(ppm, std::ios::binary) << PPM(palette);
    const std::string options = palette ? "-maxplanes 8 -fixplanes 8" : "-24force";
    const std::string command =
        "ppmtoilbm -quiet " + options + " '" + ppm.string() + "' > '" + ilbm.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::string();
    std::ifstream in(ilbm, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& File(bool palette)
{
    static const std::string files[2] = {ILBMFile(false), ILBMFile(true)};
    return files[palette ? 1 : 0];
}

// range(0): 0 for 24 planes, 1 for 8 planes with a colour map.
void BitmapLoadILBM(benchmark::State& state)
{
    std::string bytes = File(state.range(0) != 0);
    if (bytes.empty()) {
        state.SkipWithError("ppmtoilbm did not run");
        return;
    }
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
        KcBitmap bitmap;
        if (!bitmap.Load(&file))
            state.SkipWithError("the picture did not load");
        benchmark::DoNotOptimize(bitmap.Data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 3);
}
BENCHMARK(BitmapLoadILBM)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void NetpbmILBMToPPM(benchmark::State& state)
{
    const bool palette = state.range(0) != 0;
    const std::string& bytes = File(palette);
    if (bytes.empty()) {
        state.SkipWithError("ppmtoilbm did not run");
        return;
    }
    const std::string command = "ilbmtoppm '" + ILBMPath(palette).string() + "' > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ilbmtoppm failed");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(side) * side * 3);
}
BENCHMARK(NetpbmILBMToPPM)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Removes the fixture folder once the benchmarks are done.
struct sCleanup
{
    ~sCleanup()
    {
        std::error_code ignored;
        fs::remove_all(Folder(), ignored);
    }
} cleanup;
}  // namespace
