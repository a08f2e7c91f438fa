#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "game/core/Sim.h"
#include "game/core/Singleton.h"
#include "game/core/WorldCues.h"

#include <cstdint>

// The player's statistics (every client's in a network game): kills per sim
// type, their score, shots and missiles fired and hit, pirated cargo. Credits
// go into the current record of a player; the mission scripts commit it into
// the aggregate record, which the saved game keeps for the local player.
class qcScoreTable : public KcObject, public qcSingleton<qcScoreTable>, public qiWorldCueListener
{
    KM_DECLARE_CLASS(qcScoreTable);

public:
    using qcSingleton::Create;

    // Sim types 12 to 30 are counted.
    static constexpr int first_counted_type = qiSim::T_CargoPod;
    static constexpr int last_counted_type = qiSim::T_Alien;
    static constexpr int counted_type_count = last_counted_type - first_counted_type + 1;
    // Where the statistics' values stand in their lines.
    static constexpr int m_value_tab_width = 300;

    class cStats
    {
    public:
        void ResetStats() { *this = cStats(); }
        // Field by field; the counters as 64-bit sums.
        void Accumulate(const cStats& other);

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

    qcScoreTable();
    ~qcScoreTable() override;
    qcScoreTable(const qcScoreTable&) = delete;
    qcScoreTable& operator=(const qcScoreTable&) = delete;

    // The local player's aggregate record; loading resets it first.
    void Serialise(KcArchive& archive) override;

    void EnableLogging() { m_logging_enabled = true; }
    void DisableLogging() { m_logging_enabled = false; }
    bool LoggingEnabled() const { return m_logging_enabled; }

    // The records of the key the id resolves to, created when missing; the
    // scratch record when it resolves to none.
    cStats& CurrentStatistics(unsigned id);
    cStats& AggregateStatistics(unsigned id);

    // A kill of a sim of the type by the sim with the id; types outside 12 to
    // 30 only create the record.
    void Credit(unsigned id, qiSim::eType type);

    // ---- The world's cues, counted while logging is enabled ----
    void OnShotFired(unsigned shooter, bool missile) override;
    void OnShotHit(unsigned aggressor, bool missile) override;
    void OnKillCredited(unsigned aggressor, unsigned type) override;
    // Pirated cargo: pods and their worth at the cargo type's value.
    void Credit(unsigned id, int cargo_type, unsigned amount);

    // The current record goes into the aggregate; current and restart point
    // start again from zero.
    void FlushScore(unsigned id);
    void SetRestartPoint(unsigned id);
    void GotoRestartPoint(unsigned id);

    // False for a type that is not counted.
    bool SetKillPoints(const KcString& type_name, int points);
    int KillPoints(qiSim::eType type) const;

    // Thresholds come in descending order of points; a higher one than the
    // last is ignored.
    void AddSkillRating(int points, const KcString& rating_key);
    // The text key of the first threshold not above the score.
    KcString Rating(int score) const;

    // The aggregate statistics as a page for the statistics screens; empty
    // when the id resolves to no player.
    KcString HTMLisedStats(unsigned id) const;

    static const KcString& SimTypeLongText(qiSim::eType type);
    // Hits per hundred fired, 0 when nothing was fired; exact for any 64-bit
    // counts, where hits x 100 would overflow.
    static unsigned long long Accuracy(unsigned long long hit, unsigned long long fired);

private:
    static void SerialiseStats(KcArchive& archive, cStats& stats);
    typedef KcMap<unsigned, cStats> StatsMap;

    struct sSkillRating
    {
        int m_points = 0;
        KcString m_key;
    };

    bool ResolveID(const unsigned& id, unsigned& key) const;
    cStats& Statistics(StatsMap& map, unsigned id);

    // The long names of the sim types, looked up by each new table.
    static KcString* SimTypeLongTexts();

    KcArray<sSkillRating> m_skill_ratings;
    KcMap<unsigned, int> m_kill_points;
    bool m_logging_enabled = true;
    StatsMap m_aggregate;
    StatsMap m_current;
    StatsMap m_restart_point;
    cStats m_scratch;
};

template<>
qcScoreTable* qcSingleton<qcScoreTable>::m_p_instance;
