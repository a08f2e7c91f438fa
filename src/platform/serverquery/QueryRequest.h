#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/serverquery/QueryReporting.h"

// The query format itself, apart from sockets: which reply a request names,
// and the answer the reply callbacks write for it.
namespace serverquery
{

enum class Request
{
    Unknown,
    Basic,
    Info,
    Rules,
    Players,
    Status  // all four
};

// The four reply callbacks, in answer order.
struct Replies
{
    ReplyCallback m_callbacks[4] = {};
    void* m_user_data = nullptr;
};

// A request is the whole datagram: a name alone, or a name followed by
// "pad\" and any bytes.
Request ReadRequest(const char* bytes, std::size_t count);
// The name padded to padded_request_length bytes, as the list asks: any
// answer to it is within the bound.
std::string PaddedRequest(std::string_view name);

// Writes the answer to a known request into answer (at least
// max_answer_length bytes): the texts the request names, cut to leave room
// for the end mark, then the end mark. Returns its length, 0 for Unknown.
int WriteAnswer(Request request, const Replies& replies, char* answer);

}  // namespace serverquery
