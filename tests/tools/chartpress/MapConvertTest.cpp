/*
 * Runs the conversion script on packed maps and on hand-built broken forms. The first test takes a
 * database through Pack and Convert and reads the resulting little-endian records back with
 * ReadRecords; the second builds forms with WriteForm and Header and expects a refusal without
 * output. All files live in the fixture's folder under fixed names, so each conversion must be
 * checked before the next form is written.
 */
#include "ChartpressTesting.h"

#include <cstring>

using namespace chartpress_testing;

namespace
{
// A record is the kind (1 byte), the name (263), position and orientation (24 + 16), the parent at
// 304 and, from 308, a union of 52 bytes that depends on the kind.
constexpr size_t record_size = 360;
constexpr size_t name_size = 263;

// One of the game's star system records, read little-endian.
struct sRecord
{
    int m_kind = -1;
    std::string m_name;
    unsigned m_parent = 0;
    std::string m_union;
    std::string m_line;

    // Offsets count from the start of the union. The bytes are copied as they stand, which suits a
    // little-endian host.
    float Float(size_t at) const
    {
        float f;
        std::memcpy(&f, m_union.data() + at, 4);
        return f;
    }
    int Byte(size_t at) const { return std::uint8_t(m_union.at(at)); }
};

// Records follow each other without a count, so reading goes on until less than a whole record is
// left.
std::vector<sRecord> ReadRecords(const std::string& bytes)
{
    std::vector<sRecord> records;
    for (size_t at = 0; at + record_size <= bytes.size();) {
        sRecord r;
        r.m_kind = std::uint8_t(bytes[at]);
        // Going through c_str() cuts the fixed-size field at its first zero byte and so drops the
        // padding.
        r.m_name = bytes.substr(at + 1, name_size).c_str();
        const size_t parent = at + 1 + name_size + 24 + 16;
        r.m_parent = std::uint8_t(bytes[parent]) | unsigned(std::uint8_t(bytes[parent + 1])) << 8;
        r.m_union = bytes.substr(parent + 4, record_size - (parent + 4 - at));
        at += record_size;
        // A record of kind 2 is followed by a text line ending in CRLF. It has to be stepped over,
        // or the next record would be read from the wrong place.
        if (r.m_kind == 2) {
            const size_t end = bytes.find("\r\n", at);
            r.m_line = bytes.substr(at, end - at);
            at = end + 2;
        }
        records.push_back(r);
    }
    return records;
}

class MapConvertTest : public ChartpressTest
{
protected:
    // Returns the script's exit status. Its output is read to the end but not kept, hence the
    // empty loop.
    int Convert(const std::string& form) const
    {
        KcChildProcess child("/usr/bin/env", {"python3", TARN_MAPCONVERT, form, "records.map", "records.csv"},
                             m_folder.Path().string());
        std::string line;
        while (child.ReadLine(line, 30000)) {
        }
        return child.Wait(30000);
    }
    // A form of the given chunks: identifier and data each.
    void WriteForm(const std::vector<std::pair<std::string, std::string>>& chunks) const
    {
        std::string body = "MAP ";
        for (const auto& [id, data] : chunks) {
            const std::uint32_t n = std::uint32_t(data.size());
            // Sizes are written high byte first, each cast keeping the low 8 bits. The size is
            // taken before padding, so the pad byte is not counted.
            body += id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + data;
            if (n & 1) {
                body += '\0';
            }
        }
        // Counts the "MAP " type and all chunks with their padding, but not "FORM" or the size
        // itself.
        const std::uint32_t n = std::uint32_t(body.size());
        m_folder.Write("hostile.iff", "FORM" + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body);
    }
    // Builds the header that ReadHeader in ChartpressTesting.cpp decodes: the 40 zero bytes are
    // the position (24) and the orientation (16), and the parent follows high byte first.
    static std::string Header(const std::string& name, unsigned parent)
    {
        return name + '\0' + std::string(40, '\0') + std::string{char(parent >> 8), char(parent)};
    }
};

TEST_F(MapConvertTest, PackedMapsBecomeTheGamesRecords)
{
    sMap map;
    const sRun run = Pack(
        Body(0, 0, "Sol", {{1, "1"}, {2, "700000"}, {31, "Star G0_V"}}) +
            Body(1, 0, "Earth", {{1, "2"}, {2, "6000"}, {3, "1"}, {11, "4"}, {16, "N2 78;O2 21;Ar 1"}, {33, "30"}}) +
            Station(2, 1, "Surface", {{57, "0"}}) +
            Station(3, 1, "Port", {{1, "124"}, {3, "11"}, {4, "7"}, {7, "201"}, {2, "201"}}) +
            Lagrange(4, 1, "Gate", "KESTREL") + Body(5, 0, "Belt", {{1, "7"}, {2, "1000"}, {3, "4"}, {33, "5"}}),
        map);
    ASSERT_EQ(run.m_status, 0) << run.Text();
    ASSERT_EQ(Convert("out.map"), 0);
    const std::vector<sRecord> records = ReadRecords(m_folder.ReadBytes("records.map"));
    // Six entities give five records, as Surface is dropped; Port, Gate and Belt each move down by
    // one.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].m_kind, 5);
    EXPECT_EQ(records[0].Byte(0), 4);
    // The radius of 700000 in the database is 7e8 in the record.
    EXPECT_FLOAT_EQ(records[0].Float(4), 7e8f);
    EXPECT_EQ(records[1].m_kind, 0);
    EXPECT_EQ(records[1].m_name, "Earth");
    EXPECT_EQ(records[1].Byte(8), 2);
    // The atmosphere tint, as floats on 0..255.
    EXPECT_FLOAT_EQ(records[1].Float(36), 153.0f);
    EXPECT_FLOAT_EQ(records[1].Float(40), 76.0f);
    EXPECT_EQ(records[2].m_name, "Port");
    EXPECT_EQ(records[2].m_parent, 1u);
    // The last of these bytes is the population of 201 in units of 200, rounded up to 2.
    EXPECT_EQ((std::vector<int>{records[2].Byte(0), records[2].Byte(1), records[2].Byte(2), records[2].Byte(3)}),
              (std::vector<int>{1, 7, 15, 2}));
    EXPECT_EQ(records[3].m_kind, 2);
    EXPECT_EQ(records[3].m_line, "KESTREL");
    EXPECT_EQ(records[4].m_kind, 4);
    EXPECT_EQ(m_folder.ReadBytes("records.csv").substr(0, 9), "Sol,Sol\r\n");
}

TEST_F(MapConvertTest, HostileFormsAreRefused)
{
    // In order: an unknown identifier after a BODY; a name of 263 characters, which leaves no room
    // for the zero byte in the record's name field; a second chunk that names itself, index 1, as
    // its parent; a destination of 4096 characters; a BODY with only 3 bytes of fields; and data
    // without the zero byte that ends a name.
    const std::vector<std::vector<std::pair<std::string, std::string>>> forms = {
        {{"BODY", Header("a", 0) + std::string(20, '\0')}, {"WHAT", Header("b", 0)}},
        {{"GUNS", Header(std::string(263, 'n'), 0)}},
        {{"GUNS", Header("a", 0)}, {"GUNS", Header("b", 1)}},
        {{"GUNS", Header("a", 0)}, {"LAGR", Header("b", 0) + std::string(4096, 'x') + '\0'}},
        {{"BODY", Header("a", 0) + std::string(3, '\0')}},
        {{"GUNS", "no end"}},
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        WriteForm(forms[i]);
        EXPECT_NE(Convert("hostile.iff"), 0) << i;
        // Nothing else in this test writes "records.map", so finding it would mean that a refused
        // form had still left output behind.
        EXPECT_FALSE(m_folder.Exists("records.map")) << i;
    }
    m_folder.Write("hostile.iff", "FORM\0\0\0\4MAP");
    EXPECT_NE(Convert("hostile.iff"), 0);
}
}  // namespace
