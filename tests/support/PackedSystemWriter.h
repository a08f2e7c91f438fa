#pragma once

#include <cstring>
#include <string>

#include "game/universe/SolarSystem.h"

// Packed star-system files made in memory, record by record: the centre
// first, every later record below it, a Lagrange point followed by its
// destination line. For programs that cannot run the content's map writer
// for every file they need.
class KcPackedSystemWriter
{
public:
    using Entity = qcSolarSystem::sEntity;

    // The file so far.
    const std::string& Bytes() const { return m_bytes; }

    // A body record of radius 6000 km at the position, below record 0.
    void AddBody(const std::string& name, double x, double y, double z)
    {
        std::string record = Record(Entity::T_Body, name, x, y, z);
        record[Entity::O_BodyType] = 2;
        const float radius = 6e6f;
        std::memcpy(&record[Entity::O_BodyRadius], &radius, sizeof(radius));
        m_bytes += record;
    }
    void AddSun(const std::string& name, double x, double y, double z)
    {
        m_bytes += Record(Entity::T_Sun, name, x, y, z);
    }
    // The line is written as given; "0" names no destination.
    void AddLagrangePoint(const std::string& name, double x, double y, double z, const std::string& line)
    {
        m_bytes += Record(Entity::T_LagrangePoint, name, x, y, z) + line + "\r\n";
    }

private:
    static std::string Record(unsigned type, const std::string& name, double x, double y, double z)
    {
        std::string record(Entity::size, '\0');
        record[Entity::O_Type] = static_cast<char>(type);
        const std::string kept = name.substr(0, Entity::name_size - 1);
        record.replace(Entity::O_Name, kept.size(), kept);
        const double position[3] = {x, y, z};
        std::memcpy(&record[Entity::O_Position], position, sizeof(position));
        const float orientation[4] = {1, 0, 0, 0};
        std::memcpy(&record[Entity::O_Orientation], orientation, sizeof(orientation));
        return record;
    }

    std::string m_bytes;
};
