#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Vector.h"

#include <cstdint>

// A floating-point RGB colour, nominally 0..1 per component. Alpha exists only
// in the packed 32-bit form that the graphics device takes.
class KcColour
{
public:
    float r, g, b;

    KcColour() : r(0.0f), g(0.0f), b(0.0f) {}
    KcColour(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    KcColour(unsigned char r_, unsigned char g_, unsigned char b_) : r(r_ / 255.0f), g(g_ / 255.0f), b(b_ / 255.0f) {}

    bool operator==(const KcColour& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const KcColour& c) const { return !(*this == c); }

    KcColour& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        return *this;
    }

    uint32_t Pack(float alpha) const { return Pack(r, g, b, alpha); }
    // 0xAARRGGBB. Components are neither clamped nor masked: the caller keeps
    // them in 0..1.
    static uint32_t Pack(float r, float g, float b, float a);

    static KcColour Black() { return KcColour(0.0f, 0.0f, 0.0f); }
    static KcColour White() { return KcColour(1.0f, 1.0f, 1.0f); }
    static KcColour Grey() { return KcColour(0.5f, 0.5f, 0.5f); }
    static KcColour Red() { return KcColour(1.0f, 0.0f, 0.0f); }
    static KcColour Green() { return KcColour(0.0f, 1.0f, 0.0f); }
    static KcColour Blue() { return KcColour(0.0f, 0.0f, 1.0f); }
    static KcColour Yellow() { return KcColour(1.0f, 1.0f, 0.0f); }
    static KcColour Cyan() { return KcColour(0.0f, 1.0f, 1.0f); }
    static KcColour Magenta() { return KcColour(1.0f, 0.0f, 1.0f); }

    KcGenericVector<float> GetRGB() const { return KcGenericVector<float>(r, g, b); }
    void SetRGB(const KcGenericVector<float>& v)
    {
        r = v.x;
        g = v.y;
        b = v.z;
    }

    // (hue, saturation, value); the hue is in radians in [0, 2pi), or -1 for a
    // grey, which has none.
    KcGenericVector<float> GetHSV() const;
    // A hue outside [0, 2pi], or a saturation of 0 with a hue other than -1,
    // leaves the colour unchanged.
    void SetHSV(const KcGenericVector<float>& hsv);

    static KcColour LERP(const KcColour& a, const KcColour& b, float t)
    {
        const float s = 1.0f - t;
        return KcColour(s * a.r + t * b.r, s * a.g + t * b.g, s * a.b + t * b.b);
    }

    // The colour at x along key colours at ascending key positions. Before the
    // first key it extrapolates from the first two; beyond the last it gives
    // the last colour.
    static KcColour TableLERP(const KcArray<KcColour>& colours, const KcArray<float>& positions, float x);
};
