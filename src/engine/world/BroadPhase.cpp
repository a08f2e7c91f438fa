#include "engine/world/BroadPhase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/world/Sim.h"

namespace
{
// The world subtracts positions in double precision, rounds the difference to
// single precision and compares it with single-precision sums of radii; a
// relative widening far above those roundings keeps every pair it could
// accept. Below the smallest normal float the rounding is absolute.
constexpr double widening = 1e-5;
constexpr double absolute_widening = std::numeric_limits<float>::min();
// Past this, a sum of two radii and the range could overflow in single
// precision, where the world's box test accepts any distance.
constexpr double largest_extent = 1e37;
// No axis holds more cells than this, so cell numbers fit their integers.
constexpr double most_cells = 0x1p60;
constexpr unsigned key_bits = 21;
constexpr std::uint64_t key_mask = (std::uint64_t{1} << key_bits) - 1;
// Sims reaching more cells than this along an axis are compared with every
// other sim rather than entered in each cell.
constexpr int most_cells_per_axis = 4;

bool ByPair(const KcBroadPhase::sPair& a, const KcBroadPhase::sPair& b)
{
    return a.m_first != b.m_first ? a.m_first < b.m_first : a.m_second < b.m_second;
}

void Corners(const KcBroadPhase::sItem& item, double* low, double* high)
{
    const double p[3] = {item.m_position.x, item.m_position.y, item.m_position.z};
    for (unsigned axis = 0; axis < 3; ++axis) {
        low[axis] = p[axis] - item.m_extent;
        high[axis] = p[axis] + item.m_extent;
    }
}

// The box test of the world, widened: whether two sims may pass it.
bool MayReach(const KcBroadPhase::sItem& a, const KcBroadPhase::sItem& b)
{
    const double reach = a.m_extent + b.m_extent;
    const KcGenericVector<double>& p = a.m_position;
    const KcGenericVector<double>& q = b.m_position;
    return std::abs(p.x - q.x) <= reach && std::abs(p.y - q.y) <= reach && std::abs(p.z - q.z) <= reach;
}

bool IsFinite(const KcGenericVector<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

bool KcBroadPhase::Build(const KcCompactArray<KiSim*>& fixed, const KcArray<KiSim*>& mobile, float range)
{
    m_range = range;
    m_epoch = KiSim::MotionEpoch();
    m_items.clear();
    m_items.reserve(fixed.Count() + mobile.Count());
    std::fill(m_low, m_low + 3, std::numeric_limits<double>::infinity());
    std::fill(m_high, m_high + 3, -std::numeric_limits<double>::infinity());
    m_static_pairs.clear();
    m_mobile_pairs.clear();
    // A range that is not positive widens nothing (the world's box test then
    // uses the radii alone).
    const double half_range = range > 0 ? 0.5 * range : 0.0;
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
    if (!PlaceInCells()) {
        return false;
    }
    FillBuckets();
    PairWithinCells();
    PairLargeItems();
    std::sort(m_static_pairs.begin(), m_static_pairs.end(), ByPair);
    std::sort(m_mobile_pairs.begin(), m_mobile_pairs.end(), ByPair);
    return true;
}

// Sims at a non-finite position never pass the world's box test: they take
// no part.
inline bool KcBroadPhase::Snapshot(const KiSim& sim, unsigned index, bool mobile, double half_range)
{
    const float radius = sim.BoundsRadius();
    const double extent = radius + half_range;
    if (!(radius >= 0) || !(extent <= largest_extent)) {
        return false;
    }
    if (!IsFinite(sim.Position())) {
        return true;
    }
    sItem item;
    item.m_position = sim.Position();
    item.m_extent = extent * (1 + widening) + absolute_widening;
    item.m_index = index;
    item.m_mobile = mobile;
    m_items.push_back(item);
    double low[3];
    double high[3];
    Corners(item, low, high);
    for (unsigned axis = 0; axis < 3; ++axis) {
        m_low[axis] = std::min(m_low[axis], low[axis]);
        m_high[axis] = std::max(m_high[axis], high[axis]);
    }
    return true;
}

// Cells are numbered from the lowest bound along each axis. Rounding never
// turns a larger value into a smaller one, so a bound and the number of its
// cell only grow with the exact bound: two sims whose bounds overlap reach a
// common cell.
bool KcBroadPhase::PlaceInCells()
{
    const double size = CellSize(m_low, m_high);
    if (!std::isfinite(size)) {
        return false;
    }
    PrepareBuckets();
    // Every difference from the lowest bound is at least zero, where
    // truncation rounds down.
    const double scale = 1 / size;
    m_large.clear();
    m_entries.clear();
    for (unsigned i = 0; i < m_items.size(); ++i) {
        sItem& item = m_items[i];
        double l[3];
        double h[3];
        Corners(item, l, h);
        std::int64_t first[3];
        std::int64_t last[3];
        item.m_large = false;
        for (unsigned axis = 0; axis < 3; ++axis) {
            first[axis] = static_cast<std::int64_t>((l[axis] - m_low[axis]) * scale);
            last[axis] = static_cast<std::int64_t>((h[axis] - m_low[axis]) * scale);
            item.m_large |= last[axis] - first[axis] >= most_cells_per_axis;
        }
        if (item.m_large) {
            m_large.push_back(i);
        } else {
            AddEntries(i, first, last);
        }
    }
    return true;
}

// Four times an extent most sims stay within: most reach one or two cells
// along an axis, and a sim is entered in few cells, while a cell still holds
// few sims. Coarser where the world is too wide for cell numbers to stay
// exact; infinite when the bounds overflow.
double KcBroadPhase::CellSize(const double* low, const double* high)
{
    m_extents.clear();
    for (const sItem& item : m_items) {
        m_extents.push_back(item.m_extent);
    }
    double size = 0;
    if (!m_extents.empty()) {
        const auto typical = m_extents.begin() + static_cast<std::ptrdiff_t>(m_extents.size() * 7 / 8);
        std::nth_element(m_extents.begin(), typical, m_extents.end());
        size = 4 * *typical;
    }
    for (unsigned axis = 0; axis < 3; ++axis) {
        size = std::max(size, (high[axis] - low[axis]) / most_cells);
    }
    return size > 0 ? size : 1.0;
}

// Twice as many buckets as items, most of which reach one or two cells:
// buckets hold few cells each.
void KcBroadPhase::PrepareBuckets()
{
    std::size_t buckets = 2;
    m_bucket_shift = 63;
    while (buckets < 2 * m_items.size()) {
        buckets *= 2;
        --m_bucket_shift;
    }
    m_bucket_ends.assign(buckets + 1, 0);
}

// A cell's key keeps the low bits of its number along each axis. Cells a
// multiple of that span apart share a key; the exact test of the sims'
// bounds rejects such pairs, and as the cells an item reaches are contiguous,
// the lowest-cell flags still pick one shared key per pair. The key is kept
// multiplied by an odd constant, which maps distinct keys to distinct
// products and spreads them over the buckets; each entry is counted in its
// bucket as it is made.
inline void KcBroadPhase::AddEntries(unsigned item, const std::int64_t* first, const std::int64_t* last)
{
    const unsigned mobile = m_items[item].m_mobile ? 8 : 0;
    for (std::int64_t x = first[0]; x <= last[0]; ++x) {
        const std::uint64_t key_x = static_cast<std::uint64_t>(x) & key_mask;
        const unsigned lowest_x = mobile | (x == first[0] ? 1 : 0);
        for (std::int64_t y = first[1]; y <= last[1]; ++y) {
            const std::uint64_t key_xy = key_x | (static_cast<std::uint64_t>(y) & key_mask) << key_bits;
            const unsigned lowest_xy = lowest_x | (y == first[1] ? 2 : 0);
            for (std::int64_t z = first[2]; z <= last[2]; ++z) {
                const std::uint64_t key = key_xy | (static_cast<std::uint64_t>(z) & key_mask) << 2 * key_bits;
                const sEntry entry{key * 0x9E3779B97F4A7C15u, item, lowest_xy | (z == first[2] ? 4 : 0)};
                ++m_bucket_ends[Bucket(entry) + 1];
                m_entries.push_back(entry);
            }
        }
    }
}

std::size_t KcBroadPhase::Bucket(const sEntry& entry) const
{
    return static_cast<std::size_t>(entry.m_cell >> m_bucket_shift);
}

// The counted entries are placed in bucket order.
void KcBroadPhase::FillBuckets()
{
    const std::size_t buckets = m_bucket_ends.size() - 1;
    for (std::size_t b = 1; b <= buckets; ++b) {
        m_bucket_ends[b] += m_bucket_ends[b - 1];
    }
    // Each bucket fills from its start; afterwards each start has moved on
    // to where the bucket ends.
    m_bucketed.resize(m_entries.size());
    for (const sEntry& entry : m_entries) {
        m_bucketed[m_bucket_ends[Bucket(entry)]++] = entry;
    }
}

// Two sims may share several cells; only the first of them along every axis,
// the lowest cell of one sim or the other, yields the pair. Pairs of static
// sims are never tested.
void KcBroadPhase::PairWithinCells()
{
    std::size_t start = 0;
    for (std::size_t b = 0; b + 1 < m_bucket_ends.size(); ++b) {
        const std::size_t end = m_bucket_ends[b];
        for (std::size_t i = start; end - i >= 2; ++i) {
            const sEntry& a = m_bucketed[i];
            for (std::size_t k = i + 1; k < end; ++k) {
                const sEntry& c = m_bucketed[k];
                if (a.m_cell == c.m_cell && (a.m_flags | c.m_flags) == 15 &&
                    MayReach(m_items[a.m_item], m_items[c.m_item])) {
                    AddPair(m_items[a.m_item], m_items[c.m_item]);
                }
            }
        }
        start = end;
    }
}

void KcBroadPhase::PairLargeItems()
{
    for (unsigned large : m_large) {
        for (unsigned i = 0; i < m_items.size(); ++i) {
            const sItem& other = m_items[i];
            if ((!other.m_large || i > large) && (other.m_mobile || m_items[large].m_mobile) &&
                MayReach(m_items[large], other)) {
                AddPair(m_items[large], other);
            }
        }
    }
}

void KcBroadPhase::AddPair(const sItem& a, const sItem& b)
{
    if (a.m_mobile && b.m_mobile) {
        m_mobile_pairs.push_back({std::min(a.m_index, b.m_index), std::max(a.m_index, b.m_index)});
    } else {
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
