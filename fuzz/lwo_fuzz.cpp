// Loads arbitrary bytes as a LightWave object, checks that every polygon only
// names points that exist, and saves the object and loads it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "MemoryInput.h"
#include "engine/resources/LWO.h"

namespace
{
void CheckPolygons(KcLWO& lwo)
{
    const KcArray<KcLWO::sPolygon>& polygons = lwo.Polygons();
    const unsigned points = lwo.Points().Count();
    for (unsigned i = 0; i < polygons.Count(); ++i) {
        const KcLWO::sPolygon& polygon = polygons[i];
        if (polygon.m_vertex_count != polygon.m_vertices.Count()) {
            std::abort();
        }
        for (unsigned v = 0; v < polygon.m_vertices.Count(); ++v) {
            if (polygon.m_vertices[v] >= points) {
                std::abort();
            }
        }
    }
}

// A written memory file whose content can be read back.
class cSavedFile : public KcMemoryFile
{
public:
    unsigned char* Bytes() const { return const_cast<unsigned char*>(Buffer()); }
};

void LoadAgain(const cSavedFile& saved)
{
    KcMemoryFile input;
    if (!input.Open(saved.Bytes(), KiFile::mode_read, saved.Size(), false)) {
        return;
    }
    KcLWO lwo;
    lwo.LoadLWO(input);
    CheckPolygons(lwo);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    KcLWO lwo;
    if (!lwo.LoadLWO(input)) {
        return 0;
    }
    CheckPolygons(lwo);
    cSavedFile output;
    if (output.Open(nullptr, KiFile::mode_write, 0, false) && lwo.SaveLWO(output)) {
        LoadAgain(output);
    }
    return 0;
}
