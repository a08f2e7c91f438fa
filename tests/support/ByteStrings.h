#pragma once

// Byte strings that the file readers' tests build their fixtures from: numbers
// in either byte order, and the chunks and forms of IFF files.

#include <initializer_list>
#include <string>

inline std::string KBytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

inline std::string KBig16(unsigned v)
{
    return KBytes({int(v >> 8 & 0xFF), int(v & 0xFF)});
}

inline std::string KBig32(unsigned v)
{
    return KBig16(v >> 16) + KBig16(v & 0xFFFF);
}

inline std::string KLittle16(unsigned v)
{
    return KBytes({int(v & 0xFF), int(v >> 8 & 0xFF)});
}

inline std::string KLittle32(unsigned v)
{
    return KLittle16(v & 0xFFFF) + KLittle16(v >> 16);
}

// A chunk that states the given size, padded to an even length.
inline std::string KIFFChunk(const std::string& id, const std::string& data, unsigned stated_size)
{
    return id + KBig32(stated_size) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

inline std::string KIFFChunk(const std::string& id, const std::string& data)
{
    return KIFFChunk(id, data, static_cast<unsigned>(data.size()));
}

inline std::string KIFFForm(const std::string& type, const std::string& chunks)
{
    return "FORM" + KBig32(static_cast<unsigned>(chunks.size() + 4)) + type + chunks;
}
