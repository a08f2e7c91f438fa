#include "engine/world/BroadPhase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/world/Sim.h"

namespace
{
// The world subtracts positions in double precision, rounds the difference to
// single precision and compares it with single-precision sums of radii; a
// relative widening far above those roundings keeps every pair it could
// accept.
constexpr double widening = 1e-5;

bool ByPair(const KcBroadPhase::sPair& a, const KcBroadPhase::sPair& b)
{
    return a.m_first != b.m_first ? a.m_first < b.m_first : a.m_second < b.m_second;
}
}  // namespace

bool KcBroadPhase::Build(const KcCompactArray<KiSim*>& fixed, const KcArray<KiSim*>& mobile, float range)
{
    m_range = range;
    m_epoch = KiSim::MotionEpoch();
    m_items.clear();
    m_static_pairs.clear();
    m_mobile_pairs.clear();
    // A range that is not positive widens nothing (the world's box test then
    // uses the radii alone).
    const double half_range = range > 0 ? 0.5 * range : 0.0;
    if (!std::isfinite(half_range)) {
        return false;
    }
    for (unsigned i = 0; i < fixed.Count(); ++i) {
        if (!Snapshot(*fixed[i], i, false, half_range)) {
            return false;
        }
    }
    for (unsigned j = 0; j < mobile.Count(); ++j) {
        if (!Snapshot(*mobile[j], j, true, half_range)) {
            return false;
        }
    }
    Sweep();
    std::sort(m_static_pairs.begin(), m_static_pairs.end(), ByPair);
    std::sort(m_mobile_pairs.begin(), m_mobile_pairs.end(), ByPair);
    return true;
}

bool KcBroadPhase::Snapshot(const KiSim& sim, unsigned index, bool mobile, double half_range)
{
    const float radius = sim.BoundsRadius();
    if (!(radius >= 0) || !std::isfinite(radius)) {
        return false;
    }
    sItem item;
    item.m_position = sim.Position();
    item.m_extent = (radius + half_range) * (1 + widening);
    item.m_low = item.m_position.x - item.m_extent;
    item.m_index = index;
    item.m_mobile = mobile;
    m_items.push_back(item);
    return true;
}

// Sims at a non-finite position never pass the world's box test, and would
// break the ordering: they take no part.
void KcBroadPhase::Sweep()
{
    m_order.clear();
    for (const sItem& item : m_items) {
        const KcGenericVector<double>& p = item.m_position;
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
            m_order.push_back(&item);
        }
    }
    std::sort(m_order.begin(), m_order.end(), [](const sItem* a, const sItem* b) { return a->m_low < b->m_low; });
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const sItem& a = *m_order[i];
        const double high = a.m_position.x + a.m_extent;
        for (std::size_t k = i + 1; k < m_order.size() && m_order[k]->m_low <= high; ++k) {
            const sItem& b = *m_order[k];
            const double reach = a.m_extent + b.m_extent;
            if (std::abs(a.m_position.y - b.m_position.y) <= reach &&
                std::abs(a.m_position.z - b.m_position.z) <= reach) {
                AddPair(a, b);
            }
        }
    }
}

void KcBroadPhase::AddPair(const sItem& a, const sItem& b)
{
    if (a.m_mobile && b.m_mobile) {
        m_mobile_pairs.push_back({std::min(a.m_index, b.m_index), std::max(a.m_index, b.m_index)});
    } else if (a.m_mobile != b.m_mobile) {
        const sItem& fixed = a.m_mobile ? b : a;
        const sItem& moving = a.m_mobile ? a : b;
        m_static_pairs.push_back({fixed.m_index, moving.m_index});
    }
}

// Bit for bit, so that a NaN range compares equal to itself.
bool KcBroadPhase::IsCurrent(float range) const
{
    return KiSim::MotionEpoch() == m_epoch && std::memcmp(&range, &m_range, sizeof range) == 0;
}
