/*
 * Recognises request datagrams, builds padded ones and writes answers by running the reply
 * callbacks one after another into a single buffer. AppendReply passes on the length used so far,
 * so each text starts where the last ended, and WriteAnswer closes with the end mark.
 */
#include "platform/serverquery/QueryRequest.h"

#include <cstring>
#include <string_view>

#include "platform/serverquery/QueryReply.h"

namespace serverquery
{

namespace
{
constexpr std::string_view pad_mark = "pad\\";

struct RequestName
{
    std::string_view m_text;
    Request m_request;
};

constexpr RequestName request_names[] = {{"\\basic\\", Request::Basic},
                                         {"\\info\\", Request::Info},
                                         {"\\rules\\", Request::Rules},
                                         {"\\players\\", Request::Players},
                                         {"\\status\\", Request::Status}};

// Calls one reply callback into the room left before the end mark; a
// callback that forgets its terminator is cut at its length all the same.
int AppendReply(ReplyCallback callback, void* user_data, char* answer, int used)
{
    // The first callback gets 8192 - 0 - 7 = 8185 bytes, its terminator included.
    const int room = max_answer_length - used - static_cast<int>(final_mark.size());
    if (!callback || room < 1) {
        return used;
    }
    char* text = answer + used;
    // A callback that writes nothing then adds an empty text instead of stale buffer bytes.
    text[0] = '\0';
    callback(text, room, user_data);
    text[room - 1] = '\0';
    return used + static_cast<int>(std::strlen(text));
}
}  // namespace

Request ReadRequest(const char* bytes, std::size_t count)
{
    const std::string_view datagram(bytes, bytes ? count : 0);
    for (const RequestName& name : request_names) {
        if (datagram.starts_with(name.m_text)) {
            const std::string_view rest = datagram.substr(name.m_text.size());
            // Other bytes after the name, even a second request name, make the datagram Unknown.
            return rest.empty() || rest.starts_with(pad_mark) ? name.m_request : Request::Unknown;
        }
    }
    return Request::Unknown;
}

std::string PaddedRequest(std::string_view name)
{
    std::string request(name);
    request += pad_mark;
    // A longer name is kept whole, never cut.
    if (request.size() < static_cast<std::size_t>(padded_request_length)) {
        request.resize(padded_request_length, 'x');
    }
    return request;
}

int WriteAnswer(Request request, const Replies& replies, char* answer)
{
    if (request == Request::Unknown) {
        return 0;
    }
    int used = 0;
    if (request == Request::Status) {
        for (ReplyCallback callback : replies.m_callbacks) {
            used = AppendReply(callback, replies.m_user_data, answer, used);
        }
    } else {
        // Relies on Request listing Basic to Players in callback order: Rules gives 3 - 1 = 2.
        const int index = static_cast<int>(request) - static_cast<int>(Request::Basic);
        used = AppendReply(replies.m_callbacks[index], replies.m_user_data, answer, used);
    }
    // Overwrites the last text's terminator; the answer itself carries none, so use the returned
    // length.
    std::memcpy(answer + used, final_mark.data(), final_mark.size());
    return used + static_cast<int>(final_mark.size());
}

}  // namespace serverquery
