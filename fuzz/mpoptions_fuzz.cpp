// Reads arbitrary bytes as the multiplayer options file, writes what was read
// and reads that again: whatever the bytes, the second reading gives the
// options the first one did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MemoryInput.h"
#include "packages/qmultiplay/MultiplayerOptions.h"

namespace
{
// A memory file whose written bytes can be read back.
class cWrittenFile : public KcMemoryFile
{
public:
    const unsigned char* Bytes() const { return Buffer(); }
};

bool Same(const sMultiplayerOptions& a, const sMultiplayerOptions& b)
{
    return a.m_name == b.m_name && a.m_ship == b.m_ship && a.m_host_session == b.m_host_session &&
           a.m_server_address == b.m_server_address && a.m_server_name == b.m_server_name &&
           a.m_server_package == b.m_server_package && a.m_server_map == b.m_server_map &&
           a.m_server_frag_limit == b.m_server_frag_limit && a.m_server_time_limit == b.m_server_time_limit &&
           a.m_server_ai_bots == b.m_server_ai_bots && a.m_server_ai_bots_count == b.m_server_ai_bots_count &&
           std::memcmp(&a.m_server_ai_bots_skill, &b.m_server_ai_bots_skill, sizeof(float)) == 0 &&
           a.m_server_arcade_mode == b.m_server_arcade_mode;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile input;
    if (!KOpenFuzzInput(input, data, size)) {
        return 0;
    }
    sMultiplayerOptions read;
    read.Read(input);
    cWrittenFile stored;
    if (!stored.Open(nullptr, KiFile::mode_write, 0, false) || !read.Write(stored)) {
        std::abort();
    }
    std::vector<unsigned char> bytes(stored.Bytes(), stored.Bytes() + stored.Size());
    KcMemoryFile again_input;
    if (!again_input.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false)) {
        std::abort();
    }
    sMultiplayerOptions again;
    again.Read(again_input);
    if (!Same(read, again)) {
        std::abort();
    }
    return 0;
}
