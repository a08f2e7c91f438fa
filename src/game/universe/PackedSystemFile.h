#pragma once

#include "engine/utils/Array.h"
#include "game/universe/SolarSystem.h"

class KiFile;

// Failures of a packed star-system file; the trace names the record.
enum eSystemFileError : unsigned
{
    error_system_file_empty = 0x4B0101,
    error_system_record_type = 0x4B0102,
    error_system_record_parent = 0x4B0103,
    error_system_record_name = 0x4B0104,
    error_system_record_truncated = 0x4B0105,
    error_system_line_truncated = 0x4B0106,
    error_system_line_too_long = 0x4B0107,
    error_system_too_many_records = 0x4B0108,
    error_system_too_many_points = 0x4B0109
};

// One record of a packed star-system file and, for a Lagrange point, the
// destination system names of the line after it, lower-cased, in order.
struct qcPackedRecord
{
    qcSolarSystem::sEntity m_entity;
    KcArray<KcString> m_destinations;
};

// Longest destination line, terminator excluded.
constexpr unsigned QLongestDestinationLine = 4095;
// Geography indexes are signed 16-bit.
constexpr unsigned QMostSystemRecords = 32767;
// The points of a system each lead to every other, so their joins grow with
// the square of their number: far more than any system has, and a system's
// joins stay within half a megabyte.
constexpr unsigned QMostLagrangePoints = 256;

// Reads the whole file from its current position and checks every record
// before handing any out: a known type, a NUL inside the name, a parent that
// is an earlier record (record 0's is not read), the destination line whole
// and not too long, no record cut short, no more Lagrange points than the
// bound. On a failure the error is signalled
// with the record's index, a trace names it, records is left empty and the
// result is false.
bool QReadPackedSystem(KiFile& file, KcArray<qcPackedRecord>& records);

// The text table that goes with a system file: "csv:/text/geog" and the
// path from its last '/'; empty when no '/' follows the first character.
KcString QGeographyTableName(const KcString& path);
