#pragma once

// Screen and layout coordinates; T is int or float.

template<typename T>
class KcPoint
{
public:
    T x, y;

    constexpr KcPoint() : x(0), y(0) {}
    constexpr KcPoint(T x_, T y_) : x(x_), y(y_) {}

    bool operator==(const KcPoint&) const = default;
};

// Right and bottom are the far edges: the width is right - left.
template<typename T>
class KcRect
{
public:
    T left, top, right, bottom;

    constexpr KcRect() : left(0), top(0), right(0), bottom(0) {}
    constexpr KcRect(T left_, T top_, T right_, T bottom_) : left(left_), top(top_), right(right_), bottom(bottom_) {}

    T Width() const { return right - left; }
    T Height() const { return bottom - top; }

    bool operator==(const KcRect&) const = default;
};
