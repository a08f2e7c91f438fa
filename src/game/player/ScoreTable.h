#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

#include <cstdint>

// The player's statistics (every client's in a network game): kills per sim
// type, their score, shots and missiles fired and hit, pirated cargo. Credits
// go into the current record of a player; the saved game keeps the local
// player's aggregate record.
class qcScoreTable : public KcObject, public qcSingleton<qcScoreTable>
{
    KM_DECLARE_CLASS(qcScoreTable);

public:
    using qcSingleton::Create;

    // Sim types 12 to 30 are counted.
    static constexpr int first_counted_type = 12;
    static constexpr int last_counted_type = 30;
    static constexpr int counted_type_count = last_counted_type - first_counted_type + 1;

    class cStats
    {
    public:
        void ResetStats() { *this = cStats(); }

        uint32_t m_kills[counted_type_count] = {};
        int m_score = 0;
        int m_kill_count = 0;
        unsigned long long m_shots_fired = 0;
        unsigned long long m_shots_hit = 0;
        unsigned long long m_missiles_fired = 0;
        unsigned long long m_missiles_hit = 0;
        uint32_t m_pods_pirated = 0;
        uint32_t m_pirated_value = 0;
    };

    // The local player's aggregate record; loading resets it first.
    void Serialise(KcArchive& archive) override;

    void EnableLogging() { m_logging_enabled = true; }
    void DisableLogging() { m_logging_enabled = false; }
    bool LoggingEnabled() const { return m_logging_enabled; }

    // A kill of a sim of the type (a qiSim::eType) by the sim with the id;
    // types outside 12 to 30 only create the record.
    void Credit(unsigned id, int type);

    // The records of the key the id resolves to, created when missing; the
    // scratch record when it resolves to none.
    cStats& CurrentStatistics(unsigned id);
    cStats& AggregateStatistics(unsigned id);

private:
    typedef KcMap<unsigned, cStats> StatsMap;

    bool ResolveID(const unsigned& id, unsigned& key) const;
    cStats& Statistics(StatsMap& map, unsigned id);

    bool m_logging_enabled = true;
    StatsMap m_aggregate;
    StatsMap m_current;
    cStats m_scratch;
};
