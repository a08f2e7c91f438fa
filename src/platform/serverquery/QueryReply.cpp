#include "platform/serverquery/QueryReply.h"

#include <string_view>

namespace serverquery
{

namespace
{

std::string Cut(std::string_view text)
{
    return std::string(text.substr(0, max_text_length));
}

// Each key starts after a separator and ends at the next; its value runs to
// the separator of the next key or to the end.
bool ReadPairs(std::string_view body, Values& values)
{
    if (body.empty()) {
        return true;
    }
    if (body.front() != '\\') {
        return false;
    }
    std::size_t at = 1;
    while (true) {
        const std::size_t key_end = body.find('\\', at);
        if (key_end == std::string_view::npos || key_end == at) {
            return false;
        }
        const std::size_t value_end = body.find('\\', key_end + 1);
        values.emplace_back(Cut(body.substr(at, key_end - at)),
                            Cut(body.substr(key_end + 1, value_end - (key_end + 1))));
        if (value_end == std::string_view::npos) {
            return true;
        }
        at = value_end + 1;
    }
}
}  // namespace

bool ReadReply(const char* bytes, std::size_t count, Values& values)
{
    values.clear();
    const std::string_view text(bytes, bytes ? count : 0);
    if (!text.ends_with(final_mark) || text.find('\0') != std::string_view::npos) {
        return false;
    }
    if (!ReadPairs(text.substr(0, text.size() - final_mark.size()), values)) {
        values.clear();
        return false;
    }
    return true;
}

}  // namespace serverquery
