#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes LightWave object files (IFF form LWOB) byte by byte, big-endian, with
// no engine code in between, so that tests of the engine's reader and writer
// compare against an independent encoding.

// The data of one SURF chunk: the surface name, then sub-chunks in the order
// they are added. Each sub-chunk is the four-character id, a 16-bit size and
// the data; an odd size gets a zero pad byte after the data.
class KcLWOSurfaceWriter
{
public:
    explicit KcLWOSurfaceWriter(const std::string& name);

    KcLWOSurfaceWriter& Colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);  // COLR
    KcLWOSurfaceWriter& Flags(std::uint16_t flags);  // FLAG

    // Typed sub-chunks under any id (levels, texture values, parameters).
    KcLWOSurfaceWriter& Nat16(const char* id, std::uint16_t value);
    KcLWOSurfaceWriter& Int16(const char* id, std::int16_t value);
    KcLWOSurfaceWriter& Nat16Pair(const char* id, std::uint16_t first, std::uint16_t second);
    KcLWOSurfaceWriter& Float(const char* id, float value);
    KcLWOSurfaceWriter& Floats(const char* id, float x, float y, float z);
    KcLWOSurfaceWriter& Bytes4(const char* id, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    // An LWO string: also for the texture-start sub-chunks (CTEX ...).
    KcLWOSurfaceWriter& String(const char* id, const std::string& text);
    // Data exactly as given, with the size field taken from it.
    KcLWOSurfaceWriter& Raw(const char* id, const std::string& data);
    // Data as given under a size field that need not match it.
    KcLWOSurfaceWriter& RawWithSize(const char* id, std::uint16_t size, const std::string& data);

    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};

struct sLWOWriterPolygon
{
    std::vector<std::uint16_t> vertices;
    std::int16_t surface;
};

struct sLWOWriterPoint
{
    float x, y, z;
};

// The whole form: chunks in the order they are added.
class KcLWOWriter
{
public:
    explicit KcLWOWriter(const char* form_type = "LWOB");

    KcLWOWriter& Points(const std::vector<sLWOWriterPoint>& points);  // PNTS
    KcLWOWriter& SurfaceNames(const std::vector<std::string>& names);  // SRFS
    KcLWOWriter& Polygons(const std::vector<sLWOWriterPolygon>& polygons);  // POLS
    KcLWOWriter& Surface(const KcLWOSurfaceWriter& surface);  // SURF
    // Any chunk; an odd size gets its pad byte.
    KcLWOWriter& Chunk(const char* id, const std::string& data);

    // The form with its size field set.
    std::string Bytes() const;

    // The characters, a zero byte, and another when the length is even.
    static std::string LWOString(const std::string& text);
    static std::string BigEndian16(std::uint16_t value);
    static std::string BigEndian32(std::uint32_t value);
    static std::string BigEndianFloat(float value);

private:
    std::string m_form_type;
    std::string m_chunks;
};
