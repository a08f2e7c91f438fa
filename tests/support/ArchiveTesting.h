#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/resources/MemoryFile.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/FileArchive.h"

namespace archive_testing
{
// A memory file opened for writing whose content can be read back.
class WrittenFile : public KcMemoryFile
{
public:
    WrittenFile() { Open(nullptr, KiFile::mode_write, 0, false); }
    std::string Content() const { return std::string(reinterpret_cast<const char*>(Buffer()), Size()); }
};

// A memory file opened for reading over bytes that it keeps alive.
class ReadFile
{
public:
    explicit ReadFile(std::string bytes) : m_bytes(std::move(bytes))
    {
        m_file.Open(m_bytes.data(), KiFile::mode_read, static_cast<unsigned>(m_bytes.size()), false);
    }
    KcMemoryFile& File() { return m_file; }

private:
    std::string m_bytes;
    KcMemoryFile m_file;
};

// Through the value's own Serialise where it has one, else its operator.
template<class T>
void Transfer(KcArchive& archive, T& value)
{
    if constexpr (requires { value.Serialise(archive); }) {
        value.Serialise(archive);
    } else {
        archive << value;
    }
}

// The bytes that store(archive) writes through a storing file archive; the
// archive is gone (and has signalled whatever it signals) by the return.
template<class F>
std::string FileBytes(F&& store)
{
    WrittenFile file;
    {
        KcFileArchive archive(&file, KcArchive::Store);
        store(archive);
    }
    return file.Content();
}

// Stores value through a file archive and loads it back into loaded.
template<class T>
void FileRoundTrip(T& value, T& loaded)
{
    ReadFile source(FileBytes([&](KcArchive& archive) { Transfer(archive, value); }));
    KcFileArchive archive(&source.File(), KcArchive::Load);
    Transfer(archive, loaded);
}

// The same through a bit archive.
template<class T>
void BitRoundTrip(T& value, T& loaded)
{
    KcBitArchive out(KcArchive::Store);
    Transfer(out, value);
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    Transfer(in, loaded);
}

// Clears the last error first, so that only what the call signals is seen.
template<class F>
unsigned SignalledBy(F&& call)
{
    KDebugLastError();
    call();
    return KDebugLastError();
}

inline std::string Bytes(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace archive_testing
