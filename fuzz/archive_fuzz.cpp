// Loads arbitrary bytes through a file archive over a memory file and through
// a bit archive, as every kind of value: numbers, strings, values, arrays,
// maps, an INI table, a message header and object pointers, both without a
// class map and through an archive that loads one. What loads is stored
// again.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/FileArchive.h"
#include "engine/utils/Message.h"

namespace
{
// Objects that loading creates; the harness deletes them all after each input.
class Tracked
{
public:
    Tracked() { Live().insert(this); }
    virtual ~Tracked() { Live().erase(this); }

    static std::set<Tracked*>& Live()
    {
        static std::set<Tracked*> live;
        return live;
    }

    static void DeleteAll()
    {
        while (!Live().empty()) {
            delete *Live().begin();
        }
    }
};

class FuzzNode : public KcObject, public Tracked
{
    KM_DECLARE_CLASS(FuzzNode);

    void Serialise(KcArchive& archive) override
    {
        KcObject::Serialise(archive);
        archive << m_value << m_p_next << m_p_node;
    }

    KcValue m_value;
    KcObject* m_p_next = nullptr;
    FuzzNode* m_p_node = nullptr;
};

class FuzzLeaf : public KcObject, public Tracked
{
    KM_DECLARE_CLASS(FuzzLeaf);
};
}  // namespace

KM_DEFINE_CLASS(FuzzNode, KcObject);
KM_DEFINE_CLASS(FuzzLeaf, KcObject);

namespace
{
class ClassMapArchive : public KcFileArchive
{
public:
    using KcArchive::LoadClassMap;
    using KcFileArchive::KcFileArchive;
};

// Everything that loads, in one order, so that any archive can be stored
// into too.
struct Loaded
{
    unsigned char byte = 0;
    short word = 0;
    long long number = 0;
    double real = 0.0;
    bool flag = false;
    KcString text;
    KcValue value;
    KcArray<int> numbers;
    KcArray<KcString> texts;
    KcArray<KcValue> values;
    KcMap<KcString, KcValue> properties;
    KcMap<unsigned, KcArray<KcString>> table;
    KcINIFile ini;
    KcObject* object = nullptr;

    void Serialise(KcArchive& archive)
    {
        archive << byte << word << number << real << flag << text << value;
        archive << numbers << texts << values << properties << table;
        ini.Serialise(archive);
        archive << object;
    }
};

void StoreAgain(Loaded& loaded)
{
    KcMemoryFile file;
    if (file.Open(nullptr, KiFile::mode_write, 0, false)) {
        KcFileArchive archive(&file, KcArchive::Store);
        loaded.Serialise(archive);
    }
}

void LoadFromFile(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (!file.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
        return;
    }
    KcFileArchive archive(&file, KcArchive::Load);
    Loaded loaded;
    loaded.Serialise(archive);
    StoreAgain(loaded);
}

// The first byte trims up to seven bits off the end, and picks the widths of
// raw bit reads after the values.
void LoadFromBits(const uint8_t* data, size_t size)
{
    const unsigned bits = static_cast<unsigned>(size * 8) - (data[0] & 7);
    KcBitArchive archive(KcArchive::Load);
    archive.SetBits(data, bits);
    KmBase message;
    message.Serialise(archive);
    Loaded loaded;
    loaded.Serialise(archive);
    archive.Reset();
    unsigned char buffer[9];
    for (unsigned width = 1 + data[0] % 72; archive.BitsLeft() > 0; width = width % 72 + 1) {
        archive.LoadBits(buffer, width);
        archive.LoadBit();
    }
    KcBitArchive out(KcArchive::Store);
    loaded.Serialise(out);
    message.Serialise(out);
}

// A class map from the input, then nothing else: the map may name any class
// the engine registers.
void LoadClassMapFromInput(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (file.Open(const_cast<uint8_t*>(data), KiFile::mode_read, static_cast<unsigned>(size), false)) {
        ClassMapArchive archive(&file, KcArchive::Load);
        archive.LoadClassMap();
    }
}

void Append32(std::string& bytes, unsigned value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>(value >> shift);
    }
}

// Class index 1 is FuzzNode, 2 FuzzLeaf; the input is a run of object
// pointers.
void LoadObjects(const uint8_t* data, size_t size)
{
    std::string bytes;
    Append32(bytes, 2);
    const char* names[] = {"FuzzNode", "FuzzLeaf"};
    for (unsigned index = 1; index <= 2; ++index) {
        const std::string name = names[index - 1];
        Append32(bytes, index);
        Append32(bytes, static_cast<unsigned>(name.size() + 1));
        bytes += name;
        bytes += '\0';
    }
    bytes.append(reinterpret_cast<const char*>(data), size);
    KcMemoryFile file;
    if (file.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false)) {
        ClassMapArchive archive(&file, KcArchive::Load);
        archive.LoadClassMap();
        FuzzNode* node = nullptr;
        for (int i = 0; i < 8 && archive.BitsLeft() > 0; ++i) {
            KcObject* object = nullptr;
            archive << object << node;
        }
    }
    Tracked::DeleteAll();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Up to 1 MiB: object graphs nest once per eight bytes, well past the
    // archive's nesting bound.
    if (size == 0 || size > 1u << 20) {
        return 0;
    }
    LoadFromFile(data, size);
    LoadFromBits(data, size);
    LoadClassMapFromInput(data, size);
    LoadObjects(data, size);
    return 0;
}
