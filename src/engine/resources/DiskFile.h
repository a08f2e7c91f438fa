#pragma once

#include "engine/resources/File.h"

class kiDiskFileImpl;

// A file on disk, over the native disk-file object. Names may be given
// Windows-style; the native layer resolves them.
class KcDiskFile : public KiFile
{
public:
    KcDiskFile();
    ~KcDiskFile() override;

    bool Close() override;
    bool Read(void* buffer, unsigned count) override;
    bool Write(const void* buffer, unsigned count) override;
    bool Seek(int offset, Position origin) override;
    unsigned Where() const override;
    unsigned Size() const override;

    // The whole mode word goes to the native object, which gives the bits
    // above append their meaning.
    virtual bool Open(const KcString& name, unsigned mode);

private:
    void DeleteNative();

    unsigned m_size;
    unsigned m_position;
    kiDiskFileImpl* m_p_native;
};
