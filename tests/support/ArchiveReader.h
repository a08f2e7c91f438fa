#pragma once

#include <string>

// Decodes the bytes of a file archive with archive_reader.py, a reader that
// shares no code with the engine. items are the script's item names (u32,
// str, value, array:str, map:str:value ...); the result is one line per
// decoded field, then "rest N" for the bytes left over, or the script's error
// text.
std::string DecodeFileArchive(const std::string& bytes, const std::string& items);
