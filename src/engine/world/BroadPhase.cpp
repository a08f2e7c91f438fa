#include "engine/world/BroadPhase.h"

#include <algorithm>
#include <bit>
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
// Bands along y and z are this many mean extents wide: most boxes reach one
// or two along each axis, and a column of them holds few boxes.
constexpr double band_extents = 6;
// Boxes reaching more bands than this along y or z are compared with every
// other box rather than entered in each column they reach.
constexpr unsigned most_bands = 5;
// Bands are split along z only where each would otherwise hold more boxes
// than this: a split enters a box in twice the buckets, which pays only when
// it spares many comparisons.
constexpr unsigned most_in_band = 48;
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

// How many parts of the wanted size a span holds: at least one, at most the
// given number.
std::size_t Parts(double wanted, std::size_t most)
{
    if (!(wanted >= 1) || most < 1) {
        return 1;
    }
    return wanted < static_cast<double>(most) ? static_cast<std::size_t>(wanted) : most;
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
    if (m_box_count > 0) {
        LayOutColumns();
        if (m_bands_z > 1) {
            PlaceInColumns<4>();
        } else {
            PlaceInColumns<2>();
        }
        SweepColumns();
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

// Columns a few mean extents wide along y and z, each cut along x into about
// two slices per box it holds. No more columns than boxes, and no more slices
// in a column than twice the boxes: the buckets are at most three per box.
void KcBroadPhase::LayOutColumns()
{
    const unsigned count = m_box_count;
    const double width = band_extents * m_total_extent / count;
    m_bands_y = Parts((m_high[1] - m_low[1]) / width, count);
    m_bands_z = Parts((m_high[2] - m_low[2]) / width, count / (m_bands_y * most_in_band));
    m_slices = std::max<std::size_t>(1, 2 * count / (m_bands_y * m_bands_z));
}

// Boxes entered in each column they reach, ordered within it by the slice
// along x their low end falls in: one counting sort on both. A box reaching
// one or two bands along each axis, as most do, is entered without a branch:
// each of the four buckets it may reach takes one or nothing, and what it
// does not reach goes to a spare entry no sweep reads. The buckets run on past
// the last column for that. Wider boxes are entered band by band; boxes
// reaching more than most_bands are left to PairLargeBoxes.
template<unsigned reaches>
void KcBroadPhase::PlaceInColumns()
{
    const unsigned count = m_box_count;
    const unsigned slices = static_cast<unsigned>(m_slices);
    const unsigned bands_z = static_cast<unsigned>(m_bands_z);
    const unsigned step_y = bands_z * slices;
    const unsigned offsets[4] = {0, step_y, slices, step_y + slices};
    const Scale along_x(m_low[0], m_high[0], m_slices);
    const Scale along_y(m_low[1], m_high[1], m_bands_y);
    const Scale along_z(m_low[2], m_high[2], m_bands_z);
    // Each bucket counted one place on, so that the sum up to it is where it
    // starts.
    m_bucket_ends.assign(static_cast<unsigned>(m_bands_y) * step_y + offsets[3] + 1, 0);
    unsigned* const counts = m_bucket_ends.data() + 1;
    if (m_placements.size() < count) {
        m_placements.resize(count);
    }
    sPlacement* const placements = m_placements.data();
    m_wide.clear();
    m_large.clear();
    const sBox* const boxes = m_boxes.data();
    for (unsigned i = 0; i < count; ++i) {
        const sBox& box = boxes[i];
        const sSpans spans = {along_x.Of(box.m_position.x - box.m_extent),
                              along_x.Of(box.m_position.x + box.m_extent),
                              along_y.Of(box.m_position.y - box.m_extent),
                              along_y.Of(box.m_position.y + box.m_extent),
                              reaches > 2 ? along_z.Of(box.m_position.z - box.m_extent) : 0,
                              reaches > 2 ? along_z.Of(box.m_position.z + box.m_extent) : 0};
        const unsigned more_y = spans.m_last_y - spans.m_first_y;
        const unsigned more_z = spans.m_last_z - spans.m_first_z;
        // In locals: the counts could otherwise be the placement's words.
        unsigned first = (spans.m_first_y * bands_z + spans.m_first_z) * slices + spans.m_first_slice;
        unsigned reached = 1 | more_y << 1 | more_z << 2 | (more_y & more_z) << 3;
        if ((more_y | more_z) > 1) {
            first = 0;
            reached = 0;
            if (more_y < most_bands && more_z < most_bands) {
                m_wide.push_back({i, spans});
            } else {
                m_large.push_back(i);
            }
        }
        placements[i] = {first, reached, spans.m_last_slice};
        for (unsigned k = 0; k < reaches; ++k) {
            counts[first + offsets[k]] += reached >> k & 1;
        }
    }
    for (const sWide& wide : m_wide) {
        const sSpans& spans = wide.m_spans;
        for (unsigned y = spans.m_first_y; y <= spans.m_last_y; ++y) {
            for (unsigned z = spans.m_first_z; z <= spans.m_last_z; ++z) {
                ++counts[(y * bands_z + z) * slices + spans.m_first_slice];
            }
        }
    }
    const unsigned total = AccumulateBucketEnds();
    if (m_columned.size() <= total) {
        m_columned.resize(total + 1);
    }
    sColumnEntry* const entries = m_columned.data();
    unsigned* const starts = m_bucket_ends.data();
    // Whether the entry is in the box's lowest band along y (bit 0) and z
    // (bit 1), for each of the four buckets.
    static constexpr unsigned lowest[4] = {3, 2, 1, 0};
    for (unsigned i = 0; i < count; ++i) {
        const sPlacement placement = placements[i];
        for (unsigned k = 0; k < reaches; ++k) {
            unsigned* const start = starts + placement.m_first + offsets[k];
            const unsigned reached = placement.m_reached >> k & 1;
            const unsigned at = *start;
            *start = at + reached;
            entries[reached ? at : total] = {i, placement.m_last_slice, lowest[k]};
        }
    }
    for (const sWide& wide : m_wide) {
        const sSpans& spans = wide.m_spans;
        for (unsigned y = spans.m_first_y; y <= spans.m_last_y; ++y) {
            const unsigned lowest_y = y == spans.m_first_y ? 1 : 0;
            for (unsigned z = spans.m_first_z; z <= spans.m_last_z; ++z) {
                const unsigned flags = lowest_y | (z == spans.m_first_z ? 2 : 0);
                entries[starts[(y * bands_z + z) * slices + spans.m_first_slice]++] = {wide.m_box, spans.m_last_slice,
                                                                                       flags};
            }
        }
    }
}

// Two boxes whose columns meet share a run of bands along each axis, the first
// of them one box's lowest; only in the column first along both is the pair
// tested. Each entry is compared with the entries after it in its column up to
// those starting past the slice its box ends in: slice numbers only grow with
// the value, so every pair whose extents overlap along x is compared once.
// Each bucket's start has moved on to where the bucket ends: a column's
// entries end where its last slice does.
void KcBroadPhase::SweepColumns()
{
    const std::size_t columns = m_bands_y * m_bands_z;
    std::size_t start = 0;
    for (std::size_t column = 0; column < columns; ++column) {
        const unsigned* const slice_ends = m_bucket_ends.data() + column * m_slices;
        const std::size_t end = slice_ends[m_slices - 1];
        if (m_bands_z > 1) {
            SweepColumn<true>(start, end, slice_ends);
        } else {
            SweepColumn<false>(start, end, slice_ends);
        }
        start = end;
    }
}

// The entries starting within a box's slices end where its last slice does:
// each inner loop knows where it ends before it reads an entry. Across columns
// split along z, whether both entries are in their lowest bands along one
// axis but not the other is random: the tests of up to 64 entries then gather
// in a mask without a branch, and the pairs are taken from it after. Across
// bands alone most pairs hold a lowest entry, and a branch skips the rest.
template<bool split>
void KcBroadPhase::SweepColumn(std::size_t start, std::size_t end, const unsigned* slice_ends)
{
    const sColumnEntry* const entries = m_columned.data();
    const sBox* const boxes = m_boxes.data();
    for (std::size_t i = start; i < end; ++i) {
        const sColumnEntry a = entries[i];
        const sBox& box = boxes[a.m_box];
        const std::size_t stop = slice_ends[a.m_last_slice];
        if constexpr (split) {
            for (std::size_t run = i + 1; run < stop; run += 64) {
                const std::size_t run_end = std::min<std::size_t>(stop, run + 64);
                std::uint64_t hits = 0;
                for (std::size_t k = run; k < run_end; ++k) {
                    const sColumnEntry& c = entries[k];
                    const bool hit = ((a.m_lowest | c.m_lowest) == 3) & MayReach(box, boxes[c.m_box]);
                    hits |= std::uint64_t{hit} << (k - run);
                }
                for (; hits != 0; hits &= hits - 1) {
                    AddPairUnlessStatic(a.m_box, entries[run + static_cast<unsigned>(std::countr_zero(hits))].m_box);
                }
            }
        } else {
            for (std::size_t k = i + 1; k < stop; ++k) {
                const sColumnEntry& c = entries[k];
                if ((a.m_lowest | c.m_lowest) == 3 && MayReach(box, boxes[c.m_box])) {
                    AddPairUnlessStatic(a.m_box, c.m_box);
                }
            }
        }
    }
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

void KcBroadPhase::PairLargeBoxes()
{
    if (m_large.empty()) {
        return;
    }
    m_is_large.assign(m_box_count, false);
    for (unsigned large : m_large) {
        m_is_large[large] = true;
    }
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
