#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/MemoryFile.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/FileArchive.h"
#include "engine/utils/Object.h"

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

// A file archive that exchanges its class map, which only a derived archive
// may do.
class ClassMapArchive : public KcFileArchive
{
public:
    using KcArchive::LoadClassMap;
    using KcArchive::StoreClassMap;
    using KcFileArchive::KcFileArchive;
};

// Stores the pointers and then the class map; the class map's offset goes
// first, so that a loader can read it before the objects.
inline std::string StoreWithClassMap(std::initializer_list<KcObject*> objects)
{
    WrittenFile file;
    {
        ClassMapArchive archive(&file, KcArchive::Store);
        unsigned class_map_at = 0;
        archive << class_map_at;
        for (KcObject* object : objects) {
            archive << object;
        }
        class_map_at = file.Where();
        archive.StoreClassMap();
        file.Seek(0, KiFile::FromStart);
        archive << class_map_at;
    }
    return file.Content();
}

// Loads the class map, then count pointers.
inline std::vector<KcObject*> LoadWithClassMap(const std::string& bytes, unsigned count)
{
    ReadFile source(bytes);
    KiFile& file = source.File();
    ClassMapArchive archive(&file, KcArchive::Load);
    unsigned class_map_at = 0;
    archive << class_map_at;
    const unsigned objects_at = file.Where();
    file.Seek(static_cast<int>(class_map_at), KiFile::FromStart);
    archive.LoadClassMap();
    file.Seek(static_cast<int>(objects_at), KiFile::FromStart);
    std::vector<KcObject*> loaded(count, nullptr);
    for (KcObject*& object : loaded) {
        archive << object;
    }
    return loaded;
}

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

// A 32-bit number as a persistent archive writes it, most significant first.
inline std::string Word(unsigned value)
{
    return Bytes({static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                  static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)});
}

// Object bytes written by hand, laid out as StoreWithClassMap lays them out
// for LoadWithClassMap: the class map's offset, the objects, then a class map
// naming class index i + 1 after names[i].
inline std::string WithClassMap(const std::string& objects, std::initializer_list<const char*> names)
{
    std::string bytes = Word(static_cast<unsigned>(4 + objects.size())) + objects + Word(names.size());
    unsigned index = 0;
    for (const std::string name : names) {
        bytes += Word(++index) + Word(static_cast<unsigned>(name.size() + 1)) + name + std::string(1, '\0');
    }
    return bytes;
}

// What the object's Serialise writes into a persistent archive.
template<class T>
std::string Serialised(T& object)
{
    WrittenFile file;
    KcFileArchive archive(&file, KcArchive::Store);
    object.Serialise(archive);
    return file.Content();
}

// The object's Serialise loading the bytes from a persistent archive.
template<class T>
void Deserialise(T& object, const std::string& bytes)
{
    ReadFile source(bytes);
    KcFileArchive archive(&source.File(), KcArchive::Load);
    object.Serialise(archive);
}
}  // namespace archive_testing
