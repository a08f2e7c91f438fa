/*
 * Builds LightWave object files as byte strings. KcLWOSurfaceWriter collects a surface's
 * sub-chunks, whose typed methods all end in RawWithSize, and KcLWOWriter::Surface wraps the
 * result in a chunk. KcLWOWriter's own methods all go through Chunk, and Bytes puts the form
 * header in front last, when the total size is known. The adding methods return the writer itself,
 * so calls can be chained, and their order is the order in the file.
 */
#include "support/LWOWriter.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace
{
std::string Id(const char* id)
{
    // Exactly four bytes are read from the id, so a shorter one breaks the precondition.
    assert(std::strlen(id) == 4);
    return std::string(id, 4);
}

std::string Byte(std::uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}
}  // namespace

std::string KcLWOWriter::BigEndian16(std::uint16_t value)
{
    // The cast keeps the low eight bits: 0x1234 becomes 12 34.
    return Byte(static_cast<std::uint8_t>(value >> 8)) + Byte(static_cast<std::uint8_t>(value));
}

std::string KcLWOWriter::BigEndian32(std::uint32_t value)
{
    return BigEndian16(static_cast<std::uint16_t>(value >> 16)) + BigEndian16(static_cast<std::uint16_t>(value));
}

std::string KcLWOWriter::BigEndianFloat(float value)
{
    // Writes the float's bit pattern, not a converted value: 1.0f becomes 3F 80 00 00.
    return BigEndian32(std::bit_cast<std::uint32_t>(value));
}

std::string KcLWOWriter::LWOString(const std::string& text)
{
    std::string bytes = text + '\0';
    // Keeps the total even: "hull" takes 6 bytes, "abc" 4 and an empty text 2.
    if (text.size() % 2 == 0) {
        bytes += '\0';
    }
    return bytes;
}

KcLWOSurfaceWriter::KcLWOSurfaceWriter(const std::string& name) : m_data(KcLWOWriter::LWOString(name)) {}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::RawWithSize(const char* id, std::uint16_t size, const std::string& data)
{
    m_data += Id(id) + KcLWOWriter::BigEndian16(size) + data;
    // The pad follows the declared size, not the data's length, and is not counted in the size
    // field.
    if (size % 2 != 0) {
        m_data += '\0';
    }
    return *this;
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Raw(const char* id, const std::string& data)
{
    // Checked before the cast, which would turn 65536 into 0.
    assert(data.size() <= 0xFFFF);
    return RawWithSize(id, static_cast<std::uint16_t>(data.size()), data);
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return Bytes4("COLR", red, green, blue, 0);
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Flags(std::uint16_t flags)
{
    return Nat16("FLAG", flags);
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Nat16(const char* id, std::uint16_t value)
{
    return Raw(id, KcLWOWriter::BigEndian16(value));
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Int16(const char* id, std::int16_t value)
{
    // The cast keeps the two's complement bits: -2 is written as FF FE.
    return Nat16(id, static_cast<std::uint16_t>(value));
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Nat16Pair(const char* id, std::uint16_t first, std::uint16_t second)
{
    return Raw(id, KcLWOWriter::BigEndian16(first) + KcLWOWriter::BigEndian16(second));
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Float(const char* id, float value)
{
    return Raw(id, KcLWOWriter::BigEndianFloat(value));
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Floats(const char* id, float x, float y, float z)
{
    return Raw(id, KcLWOWriter::BigEndianFloat(x) + KcLWOWriter::BigEndianFloat(y) + KcLWOWriter::BigEndianFloat(z));
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::Bytes4(const char* id, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                               std::uint8_t d)
{
    return Raw(id, Byte(a) + Byte(b) + Byte(c) + Byte(d));
}

KcLWOSurfaceWriter& KcLWOSurfaceWriter::String(const char* id, const std::string& text)
{
    // The size includes the terminator and any second zero, so it is even and gets no further pad.
    return Raw(id, KcLWOWriter::LWOString(text));
}

KcLWOWriter::KcLWOWriter(const char* form_type) : m_form_type(Id(form_type)) {}

KcLWOWriter& KcLWOWriter::Chunk(const char* id, const std::string& data)
{
    // The size here has 32 bits, unlike a sub-chunk's 16, and leaves out the pad: 3 bytes of data
    // give size 3 and 12 bytes in all.
    m_chunks += Id(id) + BigEndian32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0) {
        m_chunks += '\0';
    }
    return *this;
}

KcLWOWriter& KcLWOWriter::Points(const std::vector<sLWOWriterPoint>& points)
{
    std::string data;
    for (const sLWOWriterPoint& p : points) {
        data += BigEndianFloat(p.x) + BigEndianFloat(p.y) + BigEndianFloat(p.z);
    }
    return Chunk("PNTS", data);
}

KcLWOWriter& KcLWOWriter::SurfaceNames(const std::vector<std::string>& names)
{
    std::string data;
    for (const std::string& name : names) {
        // Names follow one another with no count; their zero bytes separate them.
        data += LWOString(name);
    }
    return Chunk("SRFS", data);
}

KcLWOWriter& KcLWOWriter::Polygons(const std::vector<sLWOWriterPolygon>& polygons)
{
    std::string data;
    for (const sLWOWriterPolygon& polygon : polygons) {
        // A triangle takes 10 bytes: the count, three indices and the surface number. Indices and
        // surface are written as given, with no check against the points or names.
        data += BigEndian16(static_cast<std::uint16_t>(polygon.vertices.size()));
        for (std::uint16_t vertex : polygon.vertices) {
            data += BigEndian16(vertex);
        }
        data += BigEndian16(static_cast<std::uint16_t>(polygon.surface));
    }
    return Chunk("POLS", data);
}

KcLWOWriter& KcLWOWriter::Surface(const KcLWOSurfaceWriter& surface)
{
    return Chunk("SURF", surface.Data());
}

std::string KcLWOWriter::Bytes() const
{
    // The size counts the four bytes of the form type and the chunks with their pads, but not
    // "FORM" or the size field. Without chunks it is 4, in a result of 12 bytes.
    return "FORM" + BigEndian32(static_cast<std::uint32_t>(4 + m_chunks.size())) + m_form_type + m_chunks;
}
