#pragma once

#include <vector>

#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

class KiSim;

// Finds the collidee pairs of one collision pass whose bounds, widened by the
// potential-collision range, can meet: a sort and sweep along x over a
// snapshot of every collidee's position and bounds radius. The pairs come in
// the order the world's all-pairs loops visit them, so that a pass over them
// makes the same calls in the same order; every other pair fails the world's
// box test and makes none.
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

    // False when the values allow no sweep (a negative or non-finite radius,
    // an infinite range); the caller then tests every pair.
    bool Build(const KcCompactArray<KiSim*>& fixed, const KcArray<KiSim*>& mobile, float range);
    const std::vector<sPair>& StaticPairs() const { return m_static_pairs; }
    const std::vector<sPair>& MobilePairs() const { return m_mobile_pairs; }
    // Whether no sim has moved or changed its bounds since the snapshot and
    // the range is the same: a callback may have changed any of them.
    bool IsCurrent(float range) const;

private:
    struct sItem
    {
        KcGenericVector<double> m_position;
        double m_low;  // x - extent
        double m_extent;  // radius plus half the range, widened for rounding
        unsigned m_index;  // in its own list
        bool m_mobile;
    };

    bool Snapshot(const KiSim& sim, unsigned index, bool mobile, double half_range);
    void Sweep();
    void AddPair(const sItem& a, const sItem& b);

    float m_range = 0;
    unsigned m_epoch = 0;
    std::vector<sItem> m_items;  // static sims, then mobile ones
    std::vector<const sItem*> m_order;
    std::vector<sPair> m_static_pairs;
    std::vector<sPair> m_mobile_pairs;
};
