/*
 * Sets up a folder with the settings the map packer reads, runs the packer there and parses the
 * map it writes. The constructor writes the default settings, which a test may replace through
 * WritePlanets; Pack then writes the database, calls Run and, on status 0, hands the output to
 * ReadMap. ReadMap cuts the form into chunks, and ReadHeader decodes each header and sets
 * m_fields, on which the field readers depend. Numbers in the map are big-endian.
 */
#include "ChartpressTesting.h"

#include <cmath>
#include <cstring>

namespace chartpress_testing
{
namespace
{
// Each byte goes through uint8_t first, since a signed char such as 0xFF would otherwise fill the
// higher bits with ones. The caller must make sure that four bytes follow at.
std::uint32_t BigEndian(const std::string& bytes, size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

std::uint64_t BigEndian64(const std::string& bytes, size_t at)
{
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return std::uint64_t(BigEndian(bytes, at)) << 32 | BigEndian(bytes, at + 4);
}

// Decodes a name ended by a zero byte, three doubles, four floats and a two-byte parent. Returns
// false, with the chunk's other members unset, if the data is too short for these.
bool ReadHeader(sChunk& chunk)
{
    const std::string& d = chunk.m_data;
    const size_t end = d.find('\0');
    // For "Ab" the header needs 2 + 1 + 24 + 16 + 2 = 45 bytes. Data of just that length passes,
    // as for a kind without fields, and m_fields then equals the data's size.
    if (end == std::string::npos || end + 1 + 24 + 16 + 2 > d.size()) {
        return false;
    }
    chunk.m_name = d.substr(0, end);
    size_t at = end + 1;
    for (double& p : chunk.m_position) {
        const std::uint64_t bits = BigEndian64(d, at);
        // Copying the bits turns the integer into a double without breaking the aliasing rules.
        std::memcpy(&p, &bits, 8);
        at += 8;
    }
    for (float& q : chunk.m_orientation) {
        const std::uint32_t bits = BigEndian(d, at);
        std::memcpy(&q, &bits, 4);
        at += 4;
    }
    chunk.m_parent = unsigned(std::uint8_t(d[at])) << 8 | std::uint8_t(d[at + 1]);
    chunk.m_fields = at + 2;
    return true;
}
}  // namespace

// The offset counts from m_fields, as in Byte, and must leave four bytes in the data.
float sChunk::Float(size_t offset) const
{
    const std::uint32_t bits = BigEndian(m_data, m_fields + offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double sChunk::Distance(const sChunk& other) const
{
    const double x = m_position[0] - other.m_position[0], y = m_position[1] - other.m_position[1],
                 z = m_position[2] - other.m_position[2];
    return std::sqrt(x * x + y * y + z * z);
}

// With duplicate names the first chunk wins. The pointer leads into m_chunks, so it holds only
// until that vector changes.
const sChunk* sMap::Find(const std::string& name) const
{
    for (const sChunk& chunk : m_chunks) {
        if (chunk.m_name == name) {
            return &chunk;
        }
    }
    return nullptr;
}

// Appends to the map's chunks without clearing them. On failure the chunks read so far stay in the
// map.
bool ReadMap(const std::string& bytes, sMap& map)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "FORM") != 0) {
        ADD_FAILURE() << "no form header";
        return false;
    }
    // Only stored here; comparing it with the file's length is left to the tests.
    map.m_form_size = BigEndian(bytes, 4);
    map.m_type = bytes.substr(8, 4);
    for (size_t at = 12; at < bytes.size();) {
        if (at + 8 > bytes.size()) {
            ADD_FAILURE() << "chunk header cut at " << at;
            return false;
        }
        sChunk chunk;
        chunk.m_id = bytes.substr(at, 4);
        const std::uint32_t size = BigEndian(bytes, at + 4);
        if (at + 8 + size > bytes.size()) {
            ADD_FAILURE() << "chunk data cut at " << at;
            return false;
        }
        chunk.m_data = bytes.substr(at + 8, size);
        if (!ReadHeader(chunk)) {
            ADD_FAILURE() << "bad header in chunk " << map.m_chunks.size();
            return false;
        }
        map.m_chunks.push_back(chunk);
        // An odd chunk is followed by a pad byte that its size does not count: 45 bytes of data
        // move at on by 8 + 45 + 1 = 54.
        at += 8 + size + (size & 1);
    }
    return true;
}

// Compares whole lines, so a line with anything before or after the text does not match; search
// Text() for a part.
bool sRun::Printed(const std::string& line) const
{
    for (const std::string& l : m_lines) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

std::string sRun::Text() const
{
    std::string text;
    for (const std::string& l : m_lines) {
        text += l + "\n";
    }
    return text;
}

ChartpressTest::ChartpressTest()
{
    m_folder.Write("tarn.ini", "[KcResourceManager]\r\nsearch_paths[0] = resource\r\n");
    m_folder.Write("resource/station_creation.ini",
                   "[Stations]\r\nScene[0]=ini:/sims/stations/navy_yard\r\nScene[1]=ini:/sims/stations/outpost\r\n"
                   "Scene[2]=ini:/sims/stations/mine\r\n");
    WritePlanets("");
}

void ChartpressTest::WritePlanets(const std::string& settings) const
{
    // The given settings land after the lists in the same [Planets] section, so each must be a
    // full "key=value" line ending in "\r\n".
    m_folder.Write("resource/planets.ini", "[Planets]\r\n"
                                           "rocky_planet_textures[]=texture:/images/planets/rock_a\r\n"
                                           "rocky_planet_textures[]=texture:/images/planets/rock_b\r\n"
                                           "gassy_planet_textures[]=texture:/images/planets/gas_a\r\n"
                                           "gassy_planet_textures[]=texture:/images/planets/gas_b\r\n"
                                           "atmosphere_planet_textures[]=texture:/images/planets/air_a\r\n"
                                           "colours[]=(255,0,128)\r\ncolours[]=(51,102,204)\r\n" +
                                               settings);
}

sRun ChartpressTest::Run(const std::vector<std::string>& arguments) const
{
    // The child runs in the test's folder, which is why plain file names do as arguments.
    KcChildProcess child(TARN_CHARTPRESS, arguments, m_folder.Path().string());
    sRun run;
    std::string line;
    while (child.ReadLine(line, 60000)) {
        // Drops the '\r' of a CRLF ending, so expected lines are written without it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        run.m_lines.push_back(line);
    }
    run.m_status = child.Wait(60000);
    return run;
}

sRun ChartpressTest::Pack(const std::string& database, sMap& map) const
{
    m_folder.Write("db.txt", database);
    const sRun run = Run({"db.txt", "out.map"});
    // After a failed run the map stays as it was passed in, so tests assert the status before they
    // use it.
    if (run.m_status == 0) {
        EXPECT_TRUE(ReadMap(m_folder.ReadBytes("out.map"), map)) << run.Text();
    }
    return run;
}
}  // namespace chartpress_testing
