#pragma once

#include "engine/resources/MemoryFile.h"

// A memory image of a whole disk file, read when it is opened by name. It is
// meant for reading; opened for writing, it empties the disk file and starts
// empty itself, and nothing is ever written back.
class KcCachedFile : public KcMemoryFile
{
public:
    KcCachedFile();
    ~KcCachedFile() override;

    bool Close() override;

    using KcMemoryFile::Open;
    virtual bool Open(const KcString& name, unsigned mode);

private:
    bool Load(KiFile& disk, unsigned mode);

    void* m_p_content;
};
