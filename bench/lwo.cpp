/*
 * Times the loading and saving of an LWO object held in memory. A grid of quads with four textured
 * surfaces is built through the object's own lists, then written to a memory file. Loading reads
 * those saved bytes back into a new object in every iteration, so it depends on the saver's
 * output; saving writes the same source object to a new file each time.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "engine/resources/LWO.h"
#include "engine/resources/MemoryFile.h"

namespace
{
// A written memory file whose content can be read back.
class cSavedFile : public KcMemoryFile
{
public:
    // Drops the const of Buffer() so that the pointer can be passed to another file's Open(). The
    // saved file must outlive its readers.
    unsigned char* Bytes() const { return const_cast<unsigned char*>(Buffer()); }
};

// Packs four characters with the first in the highest byte, so "COLR" gives 0x434F4C52. Going
// through uint8_t keeps a negative char from spreading its sign over the other bytes.
std::uint32_t SubChunkID(const char* id)
{
    return std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16 |
           std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint32_t(std::uint8_t(id[3]));
}

// A grid of quads with a few textured surfaces, built in memory and saved.
void BuildGrid(KcLWO& lwo, unsigned side)
{
    for (unsigned y = 0; y <= side; ++y) {
        for (unsigned x = 0; x <= side; ++x) {
            lwo.Points().Add(KcGenericVector<float>(float(x), float(y), float((x * y) % 7)));
        }
    }
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            // Points lie row by row, side + 1 to a row. With side 16, the quad at x = 2, y = 1
            // starts at 1 * 17 + 2 = 19 and has the corners 19, 20, 37 and 36. The indices are 16
            // bits wide, so side may be at most 255.
            const auto corner = static_cast<std::uint16_t>(y * (side + 1) + x);
            KcLWO::sPolygon quad;
            quad.m_vertices.Add(corner);
            quad.m_vertices.Add(static_cast<std::uint16_t>(corner + 1));
            quad.m_vertices.Add(static_cast<std::uint16_t>(corner + side + 2));
            quad.m_vertices.Add(static_cast<std::uint16_t>(corner + side + 1));
            quad.m_vertex_count = 4;
            // Surface numbers count from 1 and run through 1 to 4, one for each surface added
            // below.
            quad.m_surface = static_cast<std::int16_t>(1 + (x + y) % 4);
            lwo.Polygons().Add(quad);
        }
    }
    // The sizes of the text entries follow from the strings set below: "image.iff" takes 9
    // characters and a terminator, 10 bytes; "Planar Image Map" takes 17 with its terminator,
    // padded to an even 18.
    const std::pair<const char*, std::uint16_t> entries[] = {{"COLR", 4},  {"FLAG", 2},  {"VDIF", 4},
                                                             {"CTEX", 18}, {"TCTR", 12}, {"TIMG", 10}};
    for (unsigned s = 0; s < 4; ++s) {
        KcLWO::sSurface surface;
        surface.m_name.Format("Surface%u", s);
        KcLWO::sTexture texture;
        texture.m_kind = "Planar Image Map";
        texture.m_image = "image.iff";
        surface.m_textures.Add(texture);
        for (const auto& entry : entries) {
            KcLWO::sSubChunk header;
            header.m_id = SubChunkID(entry.first);
            header.m_size = entry.second;
            surface.m_sub_chunks.Add(header);
        }
        lwo.SurfaceNames().Add(surface.m_name);
        lwo.Surfaces().Add(surface);
    }
}

void Load(benchmark::State& state)
{
    KcLWO source;
    BuildGrid(source, static_cast<unsigned>(state.range(0)));
    cSavedFile saved;
    saved.Open(nullptr, KiFile::mode_write, 0, false);
    source.SaveLWO(saved);
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(saved.Bytes(), KiFile::mode_read, saved.Size(), false);
        KcLWO lwo;
        lwo.LoadLWO(file);
        benchmark::DoNotOptimize(lwo.Polygons().Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * saved.Size()));
}
BENCHMARK(Load)->Arg(16)->Arg(128);

void Save(benchmark::State& state)
{
    KcLWO source;
    BuildGrid(source, static_cast<unsigned>(state.range(0)));
    unsigned size = 0;
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(nullptr, KiFile::mode_write, 0, false);
        source.SaveLWO(file);
        // The source does not change between iterations, so the last size stands for all of them
        // in the byte count.
        size = file.Size();
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(Save)->Arg(16)->Arg(128);
}  // namespace
