// Reads arbitrary bytes as a query request, and writes the answer to every
// request with reply callbacks that write the same bytes: the answer always
// fits one datagram and ends with its end mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/serverquery/QueryRequest.h"

namespace
{
struct Bytes
{
    const uint8_t* m_data;
    size_t m_size;
};

void CopyBytes(char* buffer, int length, void* user_data)
{
    const Bytes& bytes = *static_cast<const Bytes*>(user_data);
    std::memcpy(buffer, bytes.m_data, bytes.m_size < static_cast<size_t>(length) ? bytes.m_size : length);
}

void CheckAnswer(serverquery::Request request, const Bytes& bytes)
{
    static char answer[serverquery::max_answer_length];
    serverquery::Replies replies{{CopyBytes, CopyBytes, CopyBytes, CopyBytes}, const_cast<Bytes*>(&bytes)};
    const int length = serverquery::WriteAnswer(request, replies, answer);
    constexpr std::string_view final_mark = "\\final\\";
    if (length > serverquery::max_answer_length ||
        (length > 0 && std::string_view(answer, static_cast<size_t>(length)).substr(length - 7) != final_mark)) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes bytes{data, size};
    CheckAnswer(serverquery::ReadRequest(reinterpret_cast<const char*>(data), size), bytes);
    CheckAnswer(static_cast<serverquery::Request>(size % 6), bytes);
    return 0;
}
