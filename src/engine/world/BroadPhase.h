#pragma once

#include <cstdint>
#include <vector>

#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

class KiSim;

// Finds the collidee pairs of one collision pass whose bounds, widened by the
// potential-collision range, can meet, over a snapshot of every collidee's
// position and bounds radius. Few sims are swept along x within bands along
// y; more are entered in a uniform grid hashed so that only occupied cells
// cost anything (the few sims far larger than a cell are then compared with
// every other sim). The pairs come in the order the world's all-pairs loops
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

    // Up to this many sims the sweep costs less than the grid; its share of
    // needless comparisons grows with the count.
    static constexpr unsigned most_swept = 700;

    // False when the values allow no grid (a negative or non-finite radius,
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
    // One cell a box reaches. The flags hold whether the cell is the box's
    // lowest along each axis (bits 0 to 2) and whether the box is mobile
    // (bit 3).
    struct sEntry
    {
        std::uint64_t m_cell;  // the cell's key, scrambled
        unsigned m_box;
        unsigned m_flags;
    };

    // The slices along x and the bands along y a box reaches.
    struct sSpans
    {
        unsigned m_first_slice;
        unsigned m_last_slice;
        unsigned m_first_band;
        unsigned m_last_band;
    };

    // A box in one band it reaches.
    struct sBandEntry
    {
        unsigned m_box;
        unsigned m_first_slice;
        bool m_lowest;  // whether this is the box's lowest band
    };

    bool SnapshotList(const KcArray<KiSim*>& sims, double half_range);
    bool IsSpreadFinite() const;
    void SweepBands();
    void SweepBand(std::size_t start, std::size_t end, const unsigned* slice_ends);
    void PlaceInCells();
    double CellSize();
    void PrepareBuckets();
    void AddEntries(unsigned box, const std::int64_t* first, const std::int64_t* last);
    unsigned AccumulateBucketEnds();
    void FillBuckets();
    std::size_t Bucket(const sEntry& entry) const;
    void PairWithinCells();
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
    std::vector<sSpans> m_spans;  // each box's
    std::vector<sBandEntry> m_banded;  // by band, then by first slice
    double m_total_extent = 0;  // of the boxes
    std::vector<unsigned> m_large;
    std::vector<bool> m_is_large;
    std::vector<double> m_extents;  // scratch for choosing the cell size
    std::vector<sEntry> m_entries;
    std::vector<sEntry> m_bucketed;  // the entries in bucket order
    std::vector<unsigned> m_bucket_ends;  // of the grid's buckets, or the sweep's slices and bands
    unsigned m_bucket_shift = 0;
    std::vector<sPair> m_static_pairs;
    std::vector<sPair> m_mobile_pairs;
};
