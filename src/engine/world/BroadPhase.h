#pragma once

#include <cstdint>
#include <vector>

#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

class KiSim;

// Finds the collidee pairs of one collision pass whose bounds, widened by the
// potential-collision range, can meet: a uniform grid over a snapshot of every
// collidee's position and bounds radius, hashed so that only occupied cells
// cost anything. The few sims far larger than a cell are compared with every
// other sim instead. The pairs come in the order the world's all-pairs loops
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

    // False when the values allow no grid (a negative or non-finite radius,
    // an infinite range, bounds beyond the double range); the caller then
    // tests every pair.
    bool Build(const KcCompactArray<KiSim*>& fixed, const KcArray<KiSim*>& mobile, float range);
    const std::vector<sPair>& StaticPairs() const { return m_static_pairs; }
    const std::vector<sPair>& MobilePairs() const { return m_mobile_pairs; }
    // Whether no sim has moved or changed its bounds since the snapshot and
    // the range is the same: a callback may have changed any of them.
    bool IsCurrent(float range) const;

    struct sItem
    {
        KcGenericVector<double> m_position;
        double m_extent;  // radius plus half the range, widened for rounding
        unsigned m_index;  // in its own list
        bool m_mobile;
        bool m_large;
    };

private:
    // One cell an item reaches. The flags hold whether the cell is the
    // item's lowest along each axis (bits 0 to 2) and whether the item is
    // mobile (bit 3).
    struct sEntry
    {
        std::uint64_t m_cell;  // the cell's key, scrambled
        unsigned m_item;
        unsigned m_flags;
    };

    bool Snapshot(const KiSim& sim, unsigned index, bool mobile, double half_range);
    bool PlaceInCells();
    double CellSize(const double* low, const double* high);
    void PrepareBuckets();
    void AddEntries(unsigned item, const std::int64_t* first, const std::int64_t* last);
    void FillBuckets();
    std::size_t Bucket(const sEntry& entry) const;
    void PairWithinCells();
    void PairLargeItems();
    // Pairs of static sims never reach here.
    void AddPair(const sItem& a, const sItem& b);

    float m_range = 0;
    unsigned m_epoch = 0;
    std::vector<sItem> m_items;  // at finite positions: static sims, then mobile ones
    double m_low[3] = {0, 0, 0};  // the lowest and highest bounds of the items
    double m_high[3] = {0, 0, 0};
    std::vector<unsigned> m_large;
    std::vector<double> m_extents;  // scratch for choosing the cell size
    std::vector<sEntry> m_entries;
    std::vector<sEntry> m_bucketed;  // the entries in bucket order
    std::vector<unsigned> m_bucket_ends;
    unsigned m_bucket_shift = 0;
    std::vector<sPair> m_static_pairs;
    std::vector<sPair> m_mobile_pairs;
};
