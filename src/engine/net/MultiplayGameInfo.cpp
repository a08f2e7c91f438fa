/*
 * Stores and loads score tables, row by row, for the messages that carry them.
 * KSerialiseGameInfoRows writes a one-byte count and lets each row serialise itself; on loading it
 * checks the count against the bits left before it reads a row.
 */
#include "engine/net/MultiplayGameInfo.h"

#include <algorithm>

#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"

namespace
{
// Two empty strings and the three counters.
constexpr unsigned smallest_row_bits = (4 + 4 + 2 + 1 + 1) * 8;
// The most a one-byte count can hold; a larger limit would need a wider count in both branches
// below.
constexpr unsigned largest_row_count = 255;
}  // namespace

KcMultiplayGameInfo::KcMultiplayGameInfo(const KcString& name, const KcString& team, short score, unsigned char flags,
                                         unsigned char died)
    : m_name(name), m_team(team), m_score(score), m_flags(flags), m_died(died)
{}

bool KcMultiplayGameInfo::operator==(const KcMultiplayGameInfo& other) const
{
    return m_name == other.m_name && m_score == other.m_score && m_flags == other.m_flags && m_died == other.m_died &&
           m_team == other.m_team;
}

void KcMultiplayGameInfo::Serialise(KcArchive& archive)
{
    // smallest_row_bits adds up these five fields, so a field added or removed here changes that
    // sum too.
    archive << m_name << m_team << m_score << m_flags << m_died;
}

void KSerialiseGameInfoRows(KcArchive& archive, KcList<KcMultiplayGameInfo>& rows)
{
    if (archive.IsStoring()) {
        if (rows.Count() > largest_row_count)
            KTrace(1, "A score table of %u rows keeps its first %u\n", rows.Count(), largest_row_count);
        // The limit is applied before the cast: 300 rows give 255, where the cast alone would
        // leave 300 - 256 = 44.
        unsigned char count = static_cast<unsigned char>(std::min(rows.Count(), largest_row_count));
        archive << count;
        auto* node = rows.Head();
        for (unsigned i = 0; i < count; ++i, node = KcList<KcMultiplayGameInfo>::Next(node))
            KcList<KcMultiplayGameInfo>::Value(node).Serialise(archive);
        return;
    }
    unsigned char count = 0;
    archive << count;
    // A row takes at least 12 bytes, or 96 bits, so a count of 10 claims at least 960 bits. A
    // refused count leaves the list as it was.
    if (!archive.IsCountPlausible(count, smallest_row_bits, largest_row_count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        KcMultiplayGameInfo row;
        row.Serialise(archive);
        rows.AddTail(row);
    }
}
