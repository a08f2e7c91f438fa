/*
 * Checks how a statistics display divides a rectangle into text, key and value boxes, and how
 * those boxes move down as rows are used up. The static helpers for placing an item and sizing its
 * key box and bar are checked as well.
 */
#include <gtest/gtest.h>

#include "engine/utils/StatisticLayout.h"

namespace
{
typedef KcRect<float> tRect;
}  // namespace

TEST(StatisticLayoutList, BoxesSplitTheRectangleByDefault)
{
    KcStatisticLayoutList layout;
    layout.SetRect(tRect(30, 10, 330, 400));
    // The text box is 100 wide, from 30 to 130. A gap of 2 and a key box of 10 give 132 to 142,
    // and after another gap the value box runs from 144 to the right edge.
    EXPECT_EQ(layout.TextBox(), tRect(30, 10, 130, 400));
    EXPECT_EQ(layout.KeyBox(), tRect(132, 10, 142, 400));
    EXPECT_EQ(layout.ValueBox(), tRect(144, 10, 330, 400));
    EXPECT_EQ(layout.Justification(), KcStatisticLayout::left);
    EXPECT_EQ(layout.GetFont(), nullptr);
}

TEST(StatisticLayoutList, SetWidthsTakeEffectAtTheNextRectangle)
{
    KcStatisticLayoutList layout;
    layout.SetTextBoxWidth(50);
    layout.SetKeyBoxWidth(20);
    layout.SetValueBoxWidth(250);
    layout.SetRect(tRect(10, 0, 300, 100));
    EXPECT_EQ(layout.TextBox(), tRect(10, 0, 60, 100));
    EXPECT_EQ(layout.KeyBox(), tRect(62, 0, 82, 100));
    // The value box ends at the set width.
    EXPECT_EQ(layout.ValueBox(), tRect(84, 0, 250, 100));
}

TEST(StatisticLayoutList, UsedMovesTheTopsDownByTheGapAndTheHeight)
{
    KcStatisticLayoutList layout;
    layout.SetRect(tRect(0, 0, 300, 100));
    // A height of 6 plus the gap of 2 moves the tops from 0 to 8, while the bottoms stay at 100.
    layout.Used(6);
    layout.Used(tRect(0, 0, 50, 50));  // does nothing
    EXPECT_EQ(layout.Rect(), tRect(0, 8, 300, 100));
    EXPECT_EQ(layout.TextBox(), tRect(0, 8, 100, 100));
    EXPECT_EQ(layout.KeyBox(), tRect(102, 8, 112, 100));
    EXPECT_EQ(layout.ValueBox(), tRect(114, 8, 300, 100));
}

TEST(StatisticLayout, PlacementAndBoxes)
{
    const tRect r(10, 20, 110, 200);
    KcStatisticLayoutList layout;
    const struct
    {
        KcStatisticLayout::eJustify justification;
        KcPoint<float> expected;
    } cases[] = {
        {KcStatisticLayout::left, {10, 20}},
        {KcStatisticLayout::centre, {45, 20}},
        {KcStatisticLayout::right, {80, 20}},
    };
    for (const auto& c : cases) {
        layout.SetJustification(c.justification);
        EXPECT_EQ(layout.Justify(r, 30), c.expected) << c.justification;
    }
    // Both boxes are 8 high from the top of the rectangle; the key box spans its width and the bar
    // takes the given 15.
    EXPECT_EQ(KcStatisticLayout::MakeKeyBox(r), tRect(10, 20, 110, 28));
    EXPECT_EQ(KcStatisticLayout::MakeBar(r, 15), tRect(10, 20, 25, 28));
}
