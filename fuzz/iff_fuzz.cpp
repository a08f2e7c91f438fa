// Reads arbitrary bytes as an IFF form: walks the chunks, reads typed values
// from each and writes what it read into a new form.
#include <cstddef>
#include <cstdint>

#include "engine/resources/IFFFile.h"
#include "engine/resources/MemoryFile.h"

namespace
{
// Reads the chunk's data through every kind of typed value; reads may run
// past the chunk and the file, which must only give zeros.
void CopyChunk(KcIFFFile& in, KcIFFFile& out)
{
    const unsigned size = in.ChunkSize();
    out.WriteChunkStart(in.ChunkID());
    out.WriteNat8(in.ReadNat8());
    out.WriteInt16(in.ReadInt16());
    out.WriteFloat32(in.ReadFloat32());
    out.WriteFloat64(in.ReadFloat64());
    out.WriteNat64(in.ReadNat64());
    out.WriteBool(in.ReadBool());
    out.WriteString(in.ReadString());
    out.WriteNat32(size);
    out.WriteChunkEnd();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    KcMemoryFile input;
    KcMemoryFile output;
    if (!input.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false) ||
        !output.Open(nullptr, KiFile::mode_write, 0, false)) {
        return 0;
    }
    KcIFFFile in(&input);
    KcIFFFile out(&output);
    const bool has_chunks = in.Open(0);
    out.Open(in.Format());
    // Strings may run to the end of the file from every chunk: a bound on
    // the chunks keeps each input quick.
    for (int chunks = 0; has_chunks && chunks < 256; ++chunks) {
        CopyChunk(in, out);
        if (!in.SeekNextChunk()) {
            break;
        }
    }
    in.SeekFirstChunk(KcIFFFile::MakeID("none"));
    in.Close();
    out.Close();
    return 0;
}
