#pragma once

#include "engine/resources/MemoryFile.h"

// A read-only memory file holding the unpacked content of an LZO file, which
// is the unpacked length (32-bit little-endian) followed by one LZO1X-1
// block of the whole content. It can also write its content in that form.
class KcLZOFile : public KcMemoryFile
{
public:
    // Lengths above either limit are refused before anything is allocated:
    // the largest content a file may claim (a ZIP member's too), and how far
    // one packed byte can unpack at most (an LZO1X length run adds 255 bytes
    // per byte).
    static constexpr unsigned max_unpacked_size = 256u << 20;
    static constexpr unsigned max_unpack_ratio = 256;

    KcLZOFile();
    // Starts as a read-only copy of the source's content and position, in a
    // buffer of its own, so that neither file frees what the other reads.
    explicit KcLZOFile(const KcMemoryFile& source);

    // Unpacks data (an LZO file's bytes) and opens over the content for
    // reading whatever mode says. With owns true, data (from
    // KcMemory::Allocate) is freed before this returns, on every path.
    bool Open(void* data, unsigned mode, unsigned size, bool owns) override;
    // Loads and unpacks the disk file name, with the disk file's checks.
    virtual bool Open(const KcString& name, unsigned mode);
    // Reads the whole of file, which stands at its start, and unpacks it.
    bool Open(KiFile* file);

    // Writes the content to the disk file name in the LZO form. Refused
    // (nothing written) when packing saves no space.
    bool Compress(const KcString& name) const;

private:
    bool Unpack(const unsigned char* data, unsigned size);
    void OpenCopy(const unsigned char* content, unsigned size, unsigned position);
};
