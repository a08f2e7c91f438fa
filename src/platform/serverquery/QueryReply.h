#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads a server's answer: backslash-separated keys and values ending with
// the end mark, nothing after it.
namespace serverquery
{

// What ends every answer.
constexpr std::string_view final_mark = "\\final\\";

// Keys and values longer than this are cut to it.
constexpr std::size_t max_text_length = 255;

using Values = std::vector<std::pair<std::string, std::string>>;

// False, with values left empty, when the bytes are not a whole answer:
// every key named and followed by its value (which may be empty), no zero
// byte, the end mark last.
bool ReadReply(const char* bytes, std::size_t count, Values& values);

}  // namespace serverquery
