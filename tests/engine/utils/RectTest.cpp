/*
 * Checks that rectangles and points start at zero, that constructor arguments reach the right
 * members, and that Width() handles a negative left edge: 4 - (-3) is 7.
 */
#include "engine/utils/Rect.h"

#include <gtest/gtest.h>

namespace
{

TEST(Rect, DefaultIsAllZeroAndWidthIsRightMinusLeft)
{
    EXPECT_EQ(KcRect<int>(), KcRect<int>(0, 0, 0, 0));
    EXPECT_EQ(KcPoint<float>(), KcPoint<float>(0, 0));

    const KcRect<float> r(1.5f, 2, 4, 8);
    EXPECT_EQ(r.left, 1.5f);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(r.Width(), 2.5f);
    EXPECT_EQ(KcRect<int>(-3, 0, 4, 1).Width(), 7);

    const KcPoint<int> p(3, -4);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -4);
}

}  // namespace
