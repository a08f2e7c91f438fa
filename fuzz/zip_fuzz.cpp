// Opens arbitrary bytes as a ZIP archive, lists and matches its names and
// reads every member, then looks up a few names that are not there.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/resources/MemoryFile.h"
#include "engine/resources/ZipFile.h"
#include "engine/utils/Memory.h"

namespace
{
void ReadMember(KcZipFile& zip, const KcString& name)
{
    KiFile* member = zip.CreateFile(name);
    if (!member) {
        return;
    }
    unsigned char chunk[256];
    while (member->Read(chunk, sizeof(chunk))) {
    }
    delete member;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20) {
        return 0;
    }
    // The archive deletes its file, and the file frees its copy of the bytes.
    void* copy = KcMemory::Allocate(size ? size : 1);
    if (!copy) {
        return 0;
    }
    std::memcpy(copy, data, size);
    KcMemoryFile* file = new KcMemoryFile;
    if (!file->Open(copy, KiFile::mode_read, static_cast<unsigned>(size), true)) {
        KcMemory::Deallocate(copy);
        delete file;
        return 0;
    }
    KcZipFile zip(file);
    if (!zip.OpenZip()) {
        return 0;
    }
    const KcList<KcString> names = zip.Files();
    for (auto* node = names.Head(); node; node = KcList<KcString>::Next(node)) {
        ReadMember(zip, node->m_value);
    }
    zip.FindFiles("*.ini");
    zip.FindFiles("a?*b");
    ReadMember(zip, "no such member");
    zip.CloseZip();
    if (zip.OpenZip() && names.Head()) {
        ReadMember(zip, names.Head()->m_value);
    }
    return 0;
}
