/*
 * Converts points and rectangles between float and integer coordinates one component at a time, so
 * that, for example, a float edge of 2.7 becomes 2 and one of -2.7 becomes -2.
 */
#include "engine/gui/Geometry.h"

void KConvert(const KcPoint<float>& from, KcPoint<int>& to)
{
    to = {static_cast<int>(from.x), static_cast<int>(from.y)};
}

void KConvert(const KcPoint<int>& from, KcPoint<float>& to)
{
    to = {static_cast<float>(from.x), static_cast<float>(from.y)};
}

void KConvert(const KcRect<float>& from, KcRect<int>& to)
{
    to = {static_cast<int>(from.left), static_cast<int>(from.top), static_cast<int>(from.right),
          static_cast<int>(from.bottom)};
}

void KConvert(const KcRect<int>& from, KcRect<float>& to)
{
    to = {static_cast<float>(from.left), static_cast<float>(from.top), static_cast<float>(from.right),
          static_cast<float>(from.bottom)};
}
