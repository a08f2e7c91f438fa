/*
 * Works out where the parts of a statistics line go and moves that place down as lines are drawn.
 * SetRect divides a rectangle into text, key and value boxes and must come before drawing; a
 * visual then reads the boxes, draws, and reports the height through Used, which lowers the tops
 * for the next line. The Draw methods only pass the layout itself to the visual.
 */
#include "engine/utils/StatisticLayout.h"

#include "engine/utils/StatisticVisual.h"

namespace
{
constexpr float key_box_height = 8.0f;
constexpr float default_key_box_width = 10.0f;
constexpr float default_text_box_share = 0.33333334f;
}  // namespace

void KcStatisticLayout::SetRect(const KcRect<float>& rect)
{
    m_rect = rect;
}

void KcStatisticLayout::SetJustification(eJustify justification)
{
    m_justification = justification;
}

void KcStatisticLayout::Draw(KcStatisticVisual* visual, const KcList<KcStatistic*>* statistics)
{
    visual->Draw(this, statistics);
}

void KcStatisticLayout::Draw(KcStatisticVisual* visual, KcStatistic* statistic)
{
    visual->Draw(this, statistic);
}

KcPoint<float> KcStatisticLayout::Justify(const KcRect<float>& rect, float w) const
{
    switch (m_justification) {
    case centre: return Centre(rect, w);
    case right: return Right(rect, w);
    default: return Left(rect, w);
    }
}

KcPoint<float> KcStatisticLayout::Left(const KcRect<float>& rect, float)
{
    return KcPoint<float>(rect.left, rect.top);
}

// A box from 100 to 300 and text 50 wide give 100 + (200 - 50) / 2 = 175. Text wider than the box
// starts left of it.
KcPoint<float> KcStatisticLayout::Centre(const KcRect<float>& rect, float w)
{
    return KcPoint<float>(rect.left + (rect.right - rect.left - w) / 2, rect.top);
}

KcPoint<float> KcStatisticLayout::Right(const KcRect<float>& rect, float w)
{
    return KcPoint<float>(rect.right - w, rect.top);
}

KcRect<float> KcStatisticLayout::MakeKeyBox(const KcRect<float>& rect)
{
    return KcRect<float>(rect.left, rect.top, rect.right, rect.top + key_box_height);
}

KcRect<float> KcStatisticLayout::MakeBar(const KcRect<float>& rect, float w)
{
    return KcRect<float>(rect.left, rect.top, rect.left + w, rect.top + key_box_height);
}

// With a rectangle from 0 to 300, a gap of 2 and no widths set, text takes 0 to 100, the key 102
// to 112 and the value 114 to 300.
void KcStatisticLayoutList::SetRect(const KcRect<float>& rect)
{
    KcStatisticLayout::SetRect(rect);
    const float gap = static_cast<float>(m_gap);
    // The flag decides, not the number, so a width of 0 can be set on purpose.
    const float text_width =
        m_text_box_width_set ? static_cast<float>(m_text_box_width) : (rect.right - rect.left) * default_text_box_share;
    m_text_box = KcRect<float>(rect.left, rect.top, rect.left + text_width, rect.bottom);
    const float key_left = m_text_box.right + gap;
    const float key_width = m_key_box_width_set ? static_cast<float>(m_key_box_width) : default_key_box_width;
    m_key_box = KcRect<float>(key_left, rect.top, key_left + key_width, rect.bottom);
    const float value_left = m_key_box.right + gap;
    const float value_right = m_value_box_width_set ? static_cast<float>(m_value_box_width) : rect.right;
    m_value_box = KcRect<float>(value_left, rect.top, value_right, rect.bottom);
}

// Only the tops move, so the boxes shrink towards a fixed bottom, and nothing here stops them
// passing it. A height of 8 moves them 10 with the default gap. Going back to the top takes
// another SetRect.
void KcStatisticLayoutList::Used(float h)
{
    const float step = static_cast<float>(m_gap) + h;
    m_rect.top += step;
    m_text_box.top += step;
    m_key_box.top += step;
    m_value_box.top += step;
}

void KcStatisticLayoutList::Used(const KcRect<float>&) {}

void KcStatisticLayoutList::SetTextBoxWidth(unsigned width)
{
    m_text_box_width = width;
    m_text_box_width_set = true;
}

void KcStatisticLayoutList::SetKeyBoxWidth(unsigned width)
{
    m_key_box_width = width;
    m_key_box_width_set = true;
}

void KcStatisticLayoutList::SetValueBoxWidth(unsigned width)
{
    m_value_box_width = width;
    m_value_box_width_set = true;
}
