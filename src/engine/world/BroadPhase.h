#pragma once

#include <cstdint>
#include <vector>

#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

class KiSim;

// Finds the collidee pairs of one collision pass whose bounds, widened by the
// potential-collision range, can meet, over a snapshot of every collidee's
// position and bounds radius. Sims are swept along x within columns a few
// mean extents wide along y and, where the columns would otherwise hold many
// sims, along z (the few sims reaching many columns are compared with every
// other sim instead). The pairs come in the order the world's all-pairs loops
// visit them, so that a pass over them makes the same calls in the same
// order; every other pair fails the world's box test and makes none.
class KcBroadPhase
{
public:
    // Indices into the static and mobile lists (static pairs) or into the
    // mobile list twice, first below second (mobile pairs).
    struct sPair
    {
        unsigned m_first;
        unsigned m_second;
    };

    // False when the values allow no columns (a negative or non-finite radius,
    // an infinite range, bounds beyond the double range); the caller then
    // tests every pair.
    bool Build(const KcCompactArray<KiSim*>& fixed, const KcArray<KiSim*>& mobile, float range);
    const std::vector<sPair>& StaticPairs() const { return m_static_pairs; }
    const std::vector<sPair>& MobilePairs() const { return m_mobile_pairs; }
    // Whether no sim has moved or changed its bounds since the snapshot and
    // the range is the same: a callback may have changed any of them.
    bool IsCurrent(float range) const;

    // A collidee's position and bounds, widened, side by side so that a pass
    // reads each sim once and works on these alone.
    struct sBox
    {
        KcGenericVector<double> m_position;
        double m_extent;  // radius plus half the range, widened for rounding
    };

private:
    // The slices along x and the bands along y and z a box reaches.
    struct sSpans
    {
        unsigned m_first_slice;
        unsigned m_last_slice;
        unsigned m_first_y;
        unsigned m_last_y;
        unsigned m_first_z;
        unsigned m_last_z;
    };

    // The first bucket a box may be entered in, which of the four it may
    // reach it does (a bit each), and the slice the box ends in.
    struct sPlacement
    {
        unsigned m_first;
        unsigned m_reached;
        unsigned m_last_slice;
    };

    // A box reaching more than two bands along y or z.
    struct sWide
    {
        unsigned m_box;
        sSpans m_spans;
    };

    // A box in one column it reaches.
    struct sColumnEntry
    {
        unsigned m_box;
        unsigned m_last_slice;
        // Whether this is the box's lowest band along y (bit 0) and along z
        // (bit 1).
        unsigned m_lowest;
    };

    bool SnapshotList(const KcArray<KiSim*>& sims, double half_range);
    bool IsSpreadFinite() const;
    void LayOutColumns();
    // Over the first two of the four buckets a box may reach when no band is
    // split along z.
    template<unsigned reaches>
    void PlaceInColumns();
    unsigned AccumulateBucketEnds();
    void SweepColumns();
    template<bool split>
    void SweepColumn(std::size_t start, std::size_t end, const unsigned* slice_ends);
    void PairLargeBoxes();
    bool IsMobile(unsigned box) const { return box >= m_fixed_boxes; }
    void AddPairUnlessStatic(unsigned a, unsigned b);
    // Pairs of static sims never reach here.
    void AddPair(unsigned a, unsigned b);

    float m_range = 0;
    unsigned m_epoch = 0;
    // At finite positions: static sims, then mobile ones, each list in its
    // own order.
    // The first m_box_count of each are this pass's; the vectors keep their
    // size from pass to pass.
    std::vector<sBox> m_boxes;
    std::vector<unsigned> m_indices;  // each box's sim's index in its own list
    unsigned m_box_count = 0;
    unsigned m_fixed_boxes = 0;
    double m_low[3] = {0, 0, 0};  // the lowest and highest bounds of the boxes
    double m_high[3] = {0, 0, 0};
    double m_total_extent = 0;  // of the boxes
    std::size_t m_bands_y = 1;
    std::size_t m_bands_z = 1;
    std::size_t m_slices = 1;  // in each column
    std::vector<sPlacement> m_placements;  // each box's
    std::vector<sWide> m_wide;
    std::vector<unsigned> m_large;
    std::vector<bool> m_is_large;
    std::vector<unsigned> m_bucket_ends;  // of the slices of each column
    std::vector<sColumnEntry> m_columned;  // by column, then by first slice
    std::vector<sPair> m_static_pairs;
    std::vector<sPair> m_mobile_pairs;
};
