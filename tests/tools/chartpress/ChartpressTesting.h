#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

// Geography databases written line by line, run through the map packer in a
// folder of their own, and the packed map read back chunk by chunk with a
// reader of its own (not the engine's).
namespace chartpress_testing
{
using tColumns = std::map<int, std::string>;

// Common columns, then count columns of "0" with the given ones replaced
// (numbered from 1 after the common ones), each followed by a TAB.
inline std::string Line(int index, int parent, int type, const std::string& name, unsigned count,
                        const tColumns& columns)
{
    std::string line =
        std::to_string(index) + "\t" + std::to_string(parent) + "\t" + std::to_string(type) + "\tlabel\t" + name + "\t";
    for (unsigned i = 1; i <= count; ++i) {
        const auto found = columns.find(int(i));
        line += (found == columns.end() ? std::string("0") : found->second) + "\t";
    }
    return line + "\r\n";
}
inline std::string Body(int index, int parent, const std::string& name, const tColumns& columns)
{
    return Line(index, parent, 0, name, 34, columns);
}
// The system's centre, the body everything else orbits.
inline const std::string centre = Body(0, 0, "Centre", {});
// Orbiting unless the columns say otherwise (column 57 is the orbit flag).
inline std::string Station(int index, int parent, const std::string& name, tColumns columns)
{
    columns.emplace(57, "1");
    columns.emplace(1, "1");
    columns.emplace(3, "2");
    return Line(index, parent, 1, name, 102, columns);
}
inline std::string Lagrange(int index, int parent, const std::string& name, const std::string& destination)
{
    return Line(index, parent, 2, name, 3, {{3, destination}});
}

struct sChunk
{
    std::string m_id;
    std::string m_data;
    std::string m_name;
    double m_position[3] = {};
    float m_orientation[4] = {};
    unsigned m_parent = 0;
    // Where the kind's fields start in the data.
    size_t m_fields = 0;

    std::uint8_t Byte(size_t offset) const { return std::uint8_t(m_data.at(m_fields + offset)); }
    float Float(size_t offset) const;
    double Distance(const sChunk& other) const;
};

struct sMap
{
    std::uint32_t m_form_size = 0;
    std::string m_type;
    std::vector<sChunk> m_chunks;
    const sChunk* Find(const std::string& name) const;
};

// False (with a test failure) when the bytes are no well-formed form.
bool ReadMap(const std::string& bytes, sMap& map);

struct sRun
{
    int m_status = -1;
    std::vector<std::string> m_lines;
    bool Printed(const std::string& line) const;
    std::string Text() const;
};

class ChartpressTest : public ::testing::Test
{
protected:
    ChartpressTest();

    // The game's planet settings with one entry in each list unless given.
    void WritePlanets(const std::string& settings) const;
    sRun Run(const std::vector<std::string>& arguments) const;
    // Writes the database as "db.txt" and packs it into "out.map".
    sRun Pack(const std::string& database, sMap& map) const;

    KcTempFolder m_folder;
};
}  // namespace chartpress_testing
