#pragma once

#include "engine/utils/Rect.h"

// Rectangle rules of the window toolkit. A rectangle is empty when it has no
// width or no height; two rectangles intersect only with a positive area of
// overlap, so edges that merely touch do not; a point on an edge is inside.
namespace KnWindowGeometry
{
inline int Height(const KcRect<int>& r)
{
    return r.bottom - r.top;
}

inline bool IsEmpty(const KcRect<int>& r)
{
    return r.left == r.right || r.top == r.bottom;
}

inline bool Intersects(const KcRect<int>& a, const KcRect<int>& b)
{
    return !IsEmpty(a) && !IsEmpty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline bool Contains(const KcRect<int>& r, const KcPoint<int>& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Inner lies wholly within outer.
inline bool Contains(const KcRect<int>& outer, const KcRect<int>& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The overlap of the two, empty when they do not intersect.
inline KcRect<int> Intersection(const KcRect<int>& a, const KcRect<int>& b)
{
    if (!Intersects(a, b)) {
        return {};
    }
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom};
}

inline KcRect<int> Offset(const KcRect<int>& r, const KcPoint<int>& by)
{
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

inline KcPoint<int> TopLeft(const KcRect<int>& r)
{
    return {r.left, r.top};
}

inline KcPoint<int> operator+(const KcPoint<int>& a, const KcPoint<int>& b)
{
    return {a.x + b.x, a.y + b.y};
}

inline KcPoint<int> operator-(const KcPoint<int>& a, const KcPoint<int>& b)
{
    return {a.x - b.x, a.y - b.y};
}
}  // namespace KnWindowGeometry

// Between integer and float coordinates, component by component; float to
// integer truncates toward zero.
void KConvert(const KcPoint<float>& from, KcPoint<int>& to);
void KConvert(const KcPoint<int>& from, KcPoint<float>& to);
void KConvert(const KcRect<float>& from, KcRect<int>& to);
void KConvert(const KcRect<int>& from, KcRect<float>& to);
