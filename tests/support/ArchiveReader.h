#pragma once

#include <string>
#include <utility>
#include <vector>

// Decodes the bytes of a file archive with archive_reader.py, a reader that
// shares no code with the engine. items are the script's item names (u32,
// str, value, array:str, map:str:value ...); the result is one line per
// decoded field, then "rest N" for the bytes left over, or the script's error
// text.
std::string DecodeFileArchive(const std::string& bytes, const std::string& items);

// Decodes the stored bytes of multiplayer messages, one after the other, the
// same way: the script's own table of layouts gives for each message a line
// "message 0xID" and one "field value" line per field of the header and the
// message; then "rest N".
std::string DecodeWireMessages(const std::vector<std::pair<unsigned, std::string>>& messages);
