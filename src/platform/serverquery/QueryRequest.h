#pragma once

#include <cstddef>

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

// A request is the whole datagram and nothing else.
Request ReadRequest(const char* bytes, std::size_t count);

// Writes the answer to a known request into answer (at least
// max_answer_length bytes): the texts the request names, cut to leave room
// for the end mark, then the end mark. Returns its length, 0 for Unknown.
int WriteAnswer(Request request, const Replies& replies, char* answer);

}  // namespace serverquery
