#pragma once

#include "engine/utils/Archive.h"

class KiFile;

// A persistent archive over an open file that its owner opens and closes:
// every number goes most significant byte first (saved games, caches).
class KcFileArchive : public KcArchive
{
public:
    // The file stays the caller's; a null file moves nothing.
    KcFileArchive(KiFile* file, KcArchive::eMode mode);

    void SerialiseBytes(void* data, unsigned bytes) override;
    // What the file holds after its current position; nothing without a file
    // or while storing.
    std::uint64_t BitsLeft() const override;

    // True without a file, false while storing, else the file's end state.
    bool IsEof() const;
    KiFile* File() const { return m_p_file; }

private:
    KiFile* m_p_file;
};
