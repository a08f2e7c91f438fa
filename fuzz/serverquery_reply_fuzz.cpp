// Reads arbitrary bytes as a server's answer to a status request, then looks
// up the values a server browser reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/serverquery/QueryReply.h"
#include "platform/serverquery/ServerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    serverquery::ServerRecord server;
    if (!serverquery::ReadReply(reinterpret_cast<const char*>(data), size, server.m_values)) {
        if (!server.m_values.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const auto& [key, value] : server.m_values) {
        if (key.empty() || key.size() > serverquery::max_text_length || value.size() > serverquery::max_text_length) {
            std::abort();
        }
    }
    for (const char* key : {"hostport", "numplayers", "maxplayers"}) {
        serverquery::IntValue(server, key, 0);
    }
    for (const char* key : {"hostname", "mapname", "gametype"}) {
        serverquery::StringValue(server, key, "");
    }
    return 0;
}
