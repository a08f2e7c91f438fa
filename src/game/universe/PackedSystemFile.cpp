/*
 * Turns the bytes of a packed star system into an array of checked records. QReadPackedSystem
 * grows the array by one and lets ReadRecord fill the new element in place: the fixed-size bytes
 * first, then CheckRecord, then, for a Lagrange point, the text line that follows, which
 * ParseDestinations splits into names. A check that fails goes through Fail, whose false travels
 * back up to QReadPackedSystem, and that empties the array.
 */
#include "game/universe/PackedSystemFile.h"

#include <cstring>

#include "engine/resources/File.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DelimitedField.h"

namespace
{

bool IsKnownType(unsigned type)
{
    return type <= qcSolarSystem::sEntity::T_LagrangePoint ||
           (type >= qcSolarSystem::sEntity::T_AsteroidBelt && type <= qcSolarSystem::sEntity::T_Nebula);
}

// The result is false in every case, so a caller can report and give up in one statement.
bool Fail(eSystemFileError code, unsigned index, const char* what)
{
    KDebugSignalError(code, what, static_cast<int>(index));
    KTrace(1, "Star system file: record %u: %s\n", index, what);
    return false;
}

bool CheckRecord(const qcSolarSystem::sEntity& entity, unsigned index)
{
    if (!IsKnownType(entity.Type())) {
        return Fail(error_system_record_type, index, "unknown record type");
    }
    if (!std::memchr(entity.m_bytes + qcSolarSystem::sEntity::O_Name, 0, qcSolarSystem::sEntity::name_size)) {
        return Fail(error_system_record_name, index, "name without its NUL");
    }
    // With parents before children, one pass in file order can link the records, and no chain of
    // parents can loop.
    if (index > 0 && entity.Word(qcSolarSystem::sEntity::O_ParentIndex) >= index) {
        return Fail(error_system_record_parent, index, "parent is not an earlier record");
    }
    return true;
}

// The line up to its CR LF; false when the file ends first or the line runs
// past its bound.
bool ReadLine(KiFile& file, unsigned index, KcString& line)
{
    char text[QLongestDestinationLine + 2];
    unsigned length = 0;
    while (file.Where() < file.Size()) {
        char c = 0;
        if (!file.Read(&c, 1)) {
            break;
        }
        // Only the pair ends the line; a CR or LF alone stays in the text. For "a;b" and its CR
        // LF, length is 4 when the LF arrives, and the line takes the first 3 characters.
        if (length > 0 && text[length - 1] == '\r' && c == '\n') {
            line = KcString(text, length - 1);
            return true;
        }
        // A line of 4095 characters and its CR bring length to 4096, after which only the closing
        // LF is accepted. This also keeps the write below inside the buffer.
        if (length == QLongestDestinationLine + 1) {
            return Fail(error_system_line_too_long, index, "destination line too long");
        }
        text[length++] = c;
    }
    return Fail(error_system_line_truncated, index, "file ends inside the destination line");
}

void ParseDestinations(KcString line, KcArray<KcString>& destinations)
{
    line.MakeLowerCase();
    if (line == "0" || line == " ") {
        return;
    }
    // Each field takes at least its delimiter off the line.
    while (!line.IsEmpty()) {
        const KcString field = KExtractDelimitedField(line, ";");
        // Doubled or trailing semicolons add no name: "A;;B;" gives "a" and "b".
        if (!field.IsEmpty()) {
            destinations.Add(field);
        }
    }
}

bool ReadRecord(KiFile& file, unsigned index, qcPackedRecord& record)
{
    if (index >= QMostSystemRecords) {
        return Fail(error_system_too_many_records, index, "more records than geography indexes");
    }
    if (file.Size() - file.Where() < qcSolarSystem::sEntity::size ||
        !file.Read(record.m_entity.m_bytes, qcSolarSystem::sEntity::size)) {
        return Fail(error_system_record_truncated, index, "file ends inside the record");
    }
    if (!CheckRecord(record.m_entity, index)) {
        return false;
    }
    if (record.m_entity.Type() != qcSolarSystem::sEntity::T_LagrangePoint) {
        return true;
    }
    KcString line;
    if (!ReadLine(file, index, line)) {
        return false;
    }
    ParseDestinations(line, record.m_destinations);
    return true;
}

}  // namespace

// Room for as many records as the file's bytes can hold, made once.
bool QReadPackedSystem(KiFile& file, KcArray<qcPackedRecord>& records)
{
    records.Clear(true);
    records.SetCapacity((file.Size() - file.Where()) / qcSolarSystem::sEntity::size);
    unsigned points = 0;
    while (file.Where() < file.Size()) {
        const unsigned index = records.Count();
        records.SetSize(index + 1);
        bool read = ReadRecord(file, index, records[index]);
        // A record that failed to read is not counted, nor is its type looked at. The 256th point
        // still passes and the 257th fails.
        points += read && records[index].m_entity.Type() == qcSolarSystem::sEntity::T_LagrangePoint;
        if (read && points > QMostLagrangePoints) {
            read = Fail(error_system_too_many_points, index, "more Lagrange points than a system may join");
        }
        if (!read) {
            records.Clear(true);
            return false;
        }
    }
    if (records.Count() == 0) {
        records.Clear(true);
        return Fail(error_system_file_empty, 0, "no system centre");
    }
    return true;
}

KcString QGeographyTableName(const KcString& path)
{
    const int slash = path.ReverseFind('/');
    // Covers both no slash (a negative index) and a slash only at the start. For "sys/a/b.csv" the
    // last slash is at 5 of 11 characters, so the last 6 are kept and the result is
    // "csv:/text/geog/b.csv".
    if (slash < 1) {
        return KcString();
    }
    return "csv:/text/geog" + path.Right(path.Length() - static_cast<unsigned>(slash));
}
