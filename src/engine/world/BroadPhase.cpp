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
// How many sims ahead the snapshot asks for a sim's memory.
constexpr unsigned prefetch_distance = 8;

// Numbers the equal parts of a span, from zero at its low end; a number only
// grows with the value. A span too narrow to divide is one part.
class Scale
{
public:
    Scale(double low, double high, std::size_t parts) : m_low(low), m_last(static_cast<std::int64_t>(parts) - 1)
    {
        const double spread = high - low;
        m_scale = spread > 0 ? static_cast<double>(parts) / spread : 0;
        if (!std::isfinite(m_scale)) {
            m_scale = 0;
        }
    }

    // Through a signed integer, which the processor converts to directly.
    unsigned Of(double value) const
    {
        return static_cast<unsigned>(std::min(static_cast<std::int64_t>((value - m_low) * m_scale), m_last));
    }

private:
    double m_low;
    std::int64_t m_last;
    double m_scale;
};

double Low(const KcBroadPhase::sBox& box)
{
    return box.m_position.x - box.m_extent;
}

void Corners(const KcBroadPhase::sBox& box, double* low, double* high)
{
    const double p[3] = {box.m_position.x, box.m_position.y, box.m_position.z};
    for (unsigned axis = 0; axis < 3; ++axis) {
        low[axis] = p[axis] - box.m_extent;
        high[axis] = p[axis] + box.m_extent;
    }
}

// The box test of the world, widened: whether two sims may pass it.
bool MayReach(const KcBroadPhase::sBox& a, const KcBroadPhase::sBox& b)
{
    const double reach = a.m_extent + b.m_extent;
    const KcGenericVector<double>& p = a.m_position;
    const KcGenericVector<double>& q = b.m_position;
    // Without branches: most candidates fail on one axis or another, at
    // random.
    return (std::abs(p.x - q.x) <= reach) & (std::abs(p.y - q.y) <= reach) & (std::abs(p.z - q.z) <= reach);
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
    m_box_count = 0;
    m_static_pairs.clear();
    m_mobile_pairs.clear();
    std::fill(m_low, m_low + 3, std::numeric_limits<double>::infinity());
    std::fill(m_high, m_high + 3, -std::numeric_limits<double>::infinity());
    m_total_extent = 0;
    // A range that is not positive widens nothing (the world's box test then
    // uses the radii alone).
    const double half_range = range > 0 ? 0.5 * range : 0.0;
    if (!SnapshotList(fixed, half_range)) {
        return false;
    }
    m_fixed_boxes = m_box_count;
    if (!SnapshotList(mobile, half_range)) {
        return false;
    }
    if (!IsSpreadFinite()) {
        return false;
    }
    if (m_box_count <= most_swept) {
        SweepBands();
    } else {
        PlaceInCells();
        FillBuckets();
        PairWithinCells();
        PairLargeBoxes();
    }
    const auto by_pair = [](const sPair& a, const sPair& b) {
        return a.m_first != b.m_first ? a.m_first < b.m_first : a.m_second < b.m_second;
    };
    std::sort(m_static_pairs.begin(), m_static_pairs.end(), by_pair);
    std::sort(m_mobile_pairs.begin(), m_mobile_pairs.end(), by_pair);
    return true;
}

// Sims at a non-finite position never pass the world's box test: they take
// no part. The boxes go through plain pointers into vectors that only grow,
// and the bounds gather in locals, which those stores cannot touch.
bool KcBroadPhase::SnapshotList(const KcArray<KiSim*>& sims, double half_range)
{
    const unsigned count = sims.Count();
    if (m_boxes.size() < m_box_count + count) {
        m_boxes.resize(m_box_count + count);
        m_indices.resize(m_box_count + count);
    }
    sBox* const boxes = m_boxes.data() + m_box_count;
    unsigned* const indices = m_indices.data() + m_box_count;
    double low_x = m_low[0];
    double low_y = m_low[1];
    double low_z = m_low[2];
    double high_x = m_high[0];
    double high_y = m_high[1];
    double high_z = m_high[2];
    double total = m_total_extent;
    unsigned taken = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (i + prefetch_distance < count) {
            sims[i + prefetch_distance]->Prefetch();
        }
        const KiSim& sim = *sims[i];
        const float radius = sim.BoundsRadius();
        const double reach = radius + half_range;
        if (!(radius >= 0) || !(reach <= largest_extent)) {
            return false;
        }
        const KcGenericVector<double>& p = sim.Position();
        if (!IsFinite(p)) {
            continue;
        }
        const double extent = reach * (1 + widening) + absolute_widening;
        boxes[taken] = {p, extent};
        indices[taken] = i;
        ++taken;
        total += extent;
        low_x = std::min(low_x, p.x - extent);
        low_y = std::min(low_y, p.y - extent);
        low_z = std::min(low_z, p.z - extent);
        high_x = std::max(high_x, p.x + extent);
        high_y = std::max(high_y, p.y + extent);
        high_z = std::max(high_z, p.z + extent);
    }
    m_box_count += taken;
    const double lows[3] = {low_x, low_y, low_z};
    const double highs[3] = {high_x, high_y, high_z};
    std::copy(lows, lows + 3, m_low);
    std::copy(highs, highs + 3, m_high);
    m_total_extent = total;
    return true;
}

// Bounds whose spread overflows leave no cell size, nor differences the
// world could use. With no boxes every spread is negative.
bool KcBroadPhase::IsSpreadFinite() const
{
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (!(m_high[axis] - m_low[axis] < std::numeric_limits<double>::infinity())) {
            return false;
        }
    }
    return true;
}

// Boxes entered in each band along y they reach, bands about six mean
// extents high, and within a band ordered by the slice along x their low end
// falls in: one counting sort on both. Two boxes whose bands meet share a run
// of bands, the first of them one box's lowest; only there is the pair tested.
// Each entry is compared with the entries after it in its band up to those
// starting past the slice its box ends in: slice numbers only grow with the
// value, so every pair whose extents overlap along x is compared once.
void KcBroadPhase::SweepBands()
{
    const std::size_t count = m_box_count;
    if (count == 0) {
        return;
    }
    const double mean_extent = m_total_extent / static_cast<double>(count);
    const double wanted = (m_high[1] - m_low[1]) / (6 * mean_extent);
    const std::size_t bands = wanted < 1 ? 1 : wanted < count ? static_cast<std::size_t>(wanted) : count;
    // Two slices per box in each band: finer slices would spare a few needless
    // comparisons, but cost more to count than those comparisons do.
    const std::size_t slices = std::max<std::size_t>(1, 2 * count / bands);
    const Scale along_x(m_low[0], m_high[0], slices);
    const Scale along_y(m_low[1], m_high[1], bands);
    m_bucket_ends.assign(bands * slices + 1, 0);
    m_spans.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        const sBox& box = m_boxes[i];
        const sSpans spans = {along_x.Of(Low(box)), along_x.Of(box.m_position.x + box.m_extent),
                              along_y.Of(box.m_position.y - box.m_extent), along_y.Of(box.m_position.y + box.m_extent)};
        m_spans[i] = spans;
        for (unsigned band = spans.m_first_band; band <= spans.m_last_band; ++band) {
            ++m_bucket_ends[band * slices + spans.m_first_slice + 1];
        }
    }
    m_banded.resize(AccumulateBucketEnds());
    for (unsigned i = 0; i < count; ++i) {
        const sSpans spans = m_spans[i];
        for (unsigned band = spans.m_first_band; band <= spans.m_last_band; ++band) {
            m_banded[m_bucket_ends[band * slices + spans.m_first_slice]++] = {i, spans.m_first_slice,
                                                                              band == spans.m_first_band};
        }
    }
    // Each bucket's start has moved on to where the bucket ends: a band's
    // entries end where its last slice does.
    std::size_t start = 0;
    for (std::size_t band = 0; band < bands; ++band) {
        const unsigned* const slice_ends = m_bucket_ends.data() + band * slices;
        const std::size_t end = slice_ends[slices - 1];
        SweepBand(start, end, slice_ends);
        start = end;
    }
}

// The entries starting within a box's slices end where its last slice does:
// each inner loop knows where it ends before it reads an entry.
void KcBroadPhase::SweepBand(std::size_t start, std::size_t end, const unsigned* slice_ends)
{
    const sBandEntry* const entries = m_banded.data();
    for (std::size_t i = start; i < end; ++i) {
        const sBandEntry& a = entries[i];
        const sBox& box = m_boxes[a.m_box];
        const std::size_t stop = slice_ends[m_spans[a.m_box].m_last_slice];
        for (std::size_t k = i + 1; k < stop; ++k) {
            const sBandEntry& c = entries[k];
            if ((a.m_lowest || c.m_lowest) && MayReach(box, m_boxes[c.m_box])) {
                AddPairUnlessStatic(a.m_box, c.m_box);
            }
        }
    }
}

// Cells are numbered from the lowest bound along each axis. Rounding never
// turns a larger value into a smaller one, so a bound and the number of its
// cell only grow with the exact bound: two sims whose bounds overlap reach a
// common cell.
void KcBroadPhase::PlaceInCells()
{
    const double size = CellSize();
    PrepareBuckets();
    // Every difference from the lowest bound is at least zero, where
    // truncation rounds down.
    const double scale = 1 / size;
    m_large.clear();
    m_is_large.assign(m_box_count, false);
    m_entries.clear();
    for (unsigned i = 0; i < m_box_count; ++i) {
        double l[3];
        double h[3];
        Corners(m_boxes[i], l, h);
        std::int64_t first[3];
        std::int64_t last[3];
        bool large = false;
        for (unsigned axis = 0; axis < 3; ++axis) {
            first[axis] = static_cast<std::int64_t>((l[axis] - m_low[axis]) * scale);
            last[axis] = static_cast<std::int64_t>((h[axis] - m_low[axis]) * scale);
            large |= last[axis] - first[axis] >= most_cells_per_axis;
        }
        if (large) {
            m_large.push_back(i);
            m_is_large[i] = true;
        } else {
            AddEntries(i, first, last);
        }
    }
}

// Four times an extent most sims stay within: most reach one or two cells
// along an axis, and a sim is entered in few cells, while a cell still holds
// few sims. Coarser where the world is too wide for cell numbers to stay
// exact.
double KcBroadPhase::CellSize()
{
    m_extents.clear();
    for (unsigned i = 0; i < m_box_count; ++i) {
        m_extents.push_back(m_boxes[i].m_extent);
    }
    double size = 0;
    if (!m_extents.empty()) {
        const auto typical = m_extents.begin() + static_cast<std::ptrdiff_t>(m_extents.size() * 7 / 8);
        std::nth_element(m_extents.begin(), typical, m_extents.end());
        size = 4 * *typical;
    }
    for (unsigned axis = 0; axis < 3; ++axis) {
        size = std::max(size, (m_high[axis] - m_low[axis]) / most_cells);
    }
    return size > 0 ? size : 1.0;
}

// Twice as many buckets as boxes, most of which reach one or two cells:
// buckets hold few cells each.
void KcBroadPhase::PrepareBuckets()
{
    std::size_t buckets = 2;
    m_bucket_shift = 63;
    while (buckets < 2 * m_box_count) {
        buckets *= 2;
        --m_bucket_shift;
    }
    m_bucket_ends.assign(buckets + 1, 0);
}

// A cell's key keeps the low bits of its number along each axis. Cells a
// multiple of that span apart share a key; the exact test of the sims'
// bounds rejects such pairs, and as the cells a box reaches are contiguous,
// the lowest-cell flags still pick one shared key per pair. The key is kept
// multiplied by an odd constant, which maps distinct keys to distinct
// products and spreads them over the buckets; each entry is counted in its
// bucket as it is made.
inline void KcBroadPhase::AddEntries(unsigned box, const std::int64_t* first, const std::int64_t* last)
{
    const unsigned mobile = IsMobile(box) ? 8 : 0;
    for (std::int64_t x = first[0]; x <= last[0]; ++x) {
        const std::uint64_t key_x = static_cast<std::uint64_t>(x) & key_mask;
        const unsigned lowest_x = mobile | (x == first[0] ? 1 : 0);
        for (std::int64_t y = first[1]; y <= last[1]; ++y) {
            const std::uint64_t key_xy = key_x | (static_cast<std::uint64_t>(y) & key_mask) << key_bits;
            const unsigned lowest_xy = lowest_x | (y == first[1] ? 2 : 0);
            for (std::int64_t z = first[2]; z <= last[2]; ++z) {
                const std::uint64_t key = key_xy | (static_cast<std::uint64_t>(z) & key_mask) << 2 * key_bits;
                const sEntry entry{key * 0x9E3779B97F4A7C15u, box, lowest_xy | (z == first[2] ? 4 : 0)};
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

// Each bucket's count, held one place on, becomes where the bucket starts; the
// sum is kept in a register rather than read back from the last store.
unsigned KcBroadPhase::AccumulateBucketEnds()
{
    unsigned sum = 0;
    for (unsigned& end : m_bucket_ends) {
        sum += end;
        end = sum;
    }
    return sum;
}

// The counted entries are placed in bucket order.
void KcBroadPhase::FillBuckets()
{
    AccumulateBucketEnds();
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
                    MayReach(m_boxes[a.m_box], m_boxes[c.m_box])) {
                    AddPair(a.m_box, c.m_box);
                }
            }
        }
        start = end;
    }
}

void KcBroadPhase::PairLargeBoxes()
{
    for (unsigned large : m_large) {
        for (unsigned i = 0; i < m_box_count; ++i) {
            if ((!m_is_large[i] || i > large) && MayReach(m_boxes[large], m_boxes[i])) {
                AddPairUnlessStatic(large, i);
            }
        }
    }
}

void KcBroadPhase::AddPairUnlessStatic(unsigned a, unsigned b)
{
    if (IsMobile(a) || IsMobile(b)) {
        AddPair(a, b);
    }
}

// Static boxes come first and each list keeps its order, so the lower box
// holds the first index of the pair.
void KcBroadPhase::AddPair(unsigned a, unsigned b)
{
    const unsigned first = std::min(a, b);
    const unsigned second = std::max(a, b);
    std::vector<sPair>& pairs = IsMobile(first) ? m_mobile_pairs : m_static_pairs;
    pairs.push_back({m_indices[first], m_indices[second]});
}

// Bit for bit, so that a NaN range compares equal to itself.
bool KcBroadPhase::IsCurrent(float range) const
{
    return KiSim::MotionEpoch() == m_epoch && std::memcmp(&range, &m_range, sizeof range) == 0;
}
