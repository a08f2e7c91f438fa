#pragma once

#include "engine/utils/List.h"
#include "engine/utils/String.h"

class KcArchive;

// One row of a score table: a player's or a bot's name, team and counters.
class KcMultiplayGameInfo
{
public:
    KcMultiplayGameInfo() = default;
    KcMultiplayGameInfo(const KcString& name, const KcString& team, short score, unsigned char flags,
                        unsigned char died);

    bool operator==(const KcMultiplayGameInfo& other) const;

    const KcString& Name() const { return m_name; }
    const KcString& Team() const { return m_team; }
    short Score() const { return m_score; }
    unsigned char Flags() const { return m_flags; }
    unsigned char Died() const { return m_died; }

    void Serialise(KcArchive& archive);

private:
    KcString m_name;
    KcString m_team;
    short m_score = 0;
    unsigned char m_flags = 0;
    unsigned char m_died = 0;
};

// A score table travels as a one-byte row count and the rows. A stored table
// keeps its first 255 rows; a loaded one appends its rows to the list, and
// only when the archive still holds that many rows.
void KSerialiseGameInfoRows(KcArchive& archive, KcList<KcMultiplayGameInfo>& rows);
