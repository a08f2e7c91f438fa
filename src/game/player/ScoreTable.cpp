#include "game/player/ScoreTable.h"

#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/utils/Archive.h"

KM_DEFINE_CLASS(qcScoreTable, KcObject);

namespace
{
// The local player's key.
constexpr unsigned local_key = 0;

KcServer* ServerInThisProcess()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    const KcServerResolver* resolver = KcServerResolver::Instance();
    if (!device || !device->IsServerSession() || !resolver) {
        return nullptr;
    }
    return resolver->Server();
}
}  // namespace

bool qcScoreTable::ResolveID(const unsigned& id, unsigned& key) const
{
    // A server keeps one row per client.
    if (const KcServer* server = ServerInThisProcess()) {
        key = static_cast<unsigned>(server->ClientIndexFromID(id));
        return true;
    }
    key = local_key;
    return true;
}

qcScoreTable::cStats& qcScoreTable::Statistics(StatsMap& map, unsigned id)
{
    unsigned key = 0;
    return ResolveID(id, key) ? map[key] : m_scratch;
}

qcScoreTable::cStats& qcScoreTable::CurrentStatistics(unsigned id)
{
    return Statistics(m_current, id);
}

qcScoreTable::cStats& qcScoreTable::AggregateStatistics(unsigned id)
{
    return Statistics(m_aggregate, id);
}

void qcScoreTable::Credit(unsigned id, int type)
{
    unsigned key = 0;
    if (!ResolveID(id, key)) {
        return;
    }
    cStats& stats = m_current[key];
    if (type < first_counted_type || type > last_counted_type) {
        return;
    }
    ++stats.m_kills[type - first_counted_type];
    ++stats.m_kill_count;
}

void qcScoreTable::Serialise(KcArchive& archive)
{
    cStats& stats = m_aggregate[local_key];
    if (archive.IsLoading()) {
        stats.ResetStats();
    }
    for (uint32_t& kills : stats.m_kills) {
        archive << kills;
    }
    archive << stats.m_kill_count << stats.m_score;
    archive << stats.m_shots_fired << stats.m_shots_hit << stats.m_missiles_fired << stats.m_missiles_hit;
    archive << stats.m_pods_pirated << stats.m_pirated_value;
}
