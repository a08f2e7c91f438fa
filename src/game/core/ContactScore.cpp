/*
 * Rates a contact between 0 and 1 and keeps the best one seen so far.
 */
#include <algorithm>
#include <cmath>

#include "game/core/ContactList.h"

namespace
{
constexpr unsigned kind_masks[] = {0x7, 0xf0};
constexpr unsigned range_criterion = 0x400;
constexpr float range_scale = 0.23f;
constexpr float least_range_weight = 0.01f;
constexpr float most_range_weight = 1.0f;

// A contact of none of the kinds the mask asks for.
bool IsOtherKind(unsigned mask, unsigned kinds)
{
    for (unsigned kind_mask : kind_masks) {
        // Each group is tested alone and ignored if the mask names nothing in it. Mask 0x14 needs
        // both a hostile and a vessel.
        if ((mask & kind_mask) != 0 && (kinds & mask & kind_mask) == 0)
            return true;
    }
    return false;
}
}  // namespace

void qcContact::ScoreAsTarget(unsigned mask, float& best_score, unsigned& best_id) const
{
    if (IsOtherKind(mask, m_flags))
        return;
    float total = 0;
    unsigned criteria = 0;
    if (mask & range_criterion) {
        // A range of 1000 gives 3 * 0.23 = 0.69 and scores 0.31; beyond roughly 22,000 the score
        // is 0.
        total += 1 - std::clamp(std::log10(m_range) * range_scale, least_range_weight, most_range_weight);
        ++criteria;
    }
    if (criteria == 0)
        return;
    const float score = total / static_cast<float>(criteria);
    if (score > best_score) {
        best_score = score;
        best_id = m_id;
    }
}
