// The shape half of the graphics engine's 2D drawing (text is drawn in gui/): lines with soft
// edges, rectangles, Hermite arcs, ellipses and billboards, in pixels or over a camera.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/TextureImage.h"
#include "engine/utils/Approx.h"

#include <cmath>
#include <vector>

namespace
{
constexpr float full_turn = 6.2831855f;
constexpr float line_depth = 0.5f;
}  // namespace

void KcGraphicsEngine::SetPixelState()
{
    SetIdentityTransform();
    SetPixelCamera();
    SetZTest(ZT_None);
    SetZWrite(false);
    SetCull(C_None);
    SetColour(1.0f, 1.0f, 1.0f);
}

void KcGraphicsEngine::SetOverlayState()
{
    SetTextureFilter(TF_None);
    SetUseTextureAlpha(false);
    // SetAlpha applies the global alpha.
    SetAlpha(1.0f);
    SetBlend(B_None);
    SetClipPlanes(0.0f, 1.0f);
    // The camera's width comes from the viewport, so the viewport goes first.
    SetViewportToWindow();
    SetPixelState();
}

void KcGraphicsEngine::SetLineWidth(float width)
{
    m_line_width = width;
}

void KcGraphicsEngine::SetLineFadeWidth(float width)
{
    m_line_fade_width = width;
}

void KcGraphicsEngine::SetChordTolerance(float tolerance)
{
    m_chord_tolerance_squared = tolerance * tolerance;
}

void KcGraphicsEngine::AddVertexWithAlpha(float x, float y, float alpha)
{
    sVertex v{x, y, line_depth, m_requested.m_vertex};
    v.m_state.m_alpha = alpha;
    AddVertex(v);
}

void KcGraphicsEngine::DrawLines(const float* points, unsigned n)
{
    const float w = m_line_width;
    const float fade = m_line_fade_width;
    if (w == 1.0f && fade == 0.0f) {
        Begin(PT_LineStrip);
        for (unsigned i = 0; i <= n; ++i) {
            AddVertex(points[2 * i], points[2 * i + 1], line_depth);
        }
        End();
        return;
    }
    // SetAlpha has already applied the global alpha; applying it again would
    // fade translucent lines twice.
    const float alpha = m_requested.m_vertex.m_alpha;
    if (fade == 0.0f) {
        RenderLines(points, n, alpha, alpha, 0.0f, w);
        return;
    }
    DrawSoftOutline(points, n, w / 2);
    RenderLines(points, n, alpha, alpha, 0.0f, w);
    RenderLines(points, n, alpha, 0.0f, -w / 2 - fade / 2, fade);
}

void KcGraphicsEngine::DrawSoftOutline(const float* points, unsigned n, float inner_offset)
{
    const float fade = m_line_fade_width;
    RenderLines(points, n, 0.0f, m_requested.m_vertex.m_alpha, inner_offset + fade / 2, fade);
}

void KcGraphicsEngine::RenderLines(const float* points, unsigned n, float alpha_plus, float alpha_minus, float offset,
                                   float width)
{
    // Points equal to their successor add nothing but a zero-length segment.
    KcArray<KcPoint<float>>& p = m_line_points;
    p.Clear(false);
    for (unsigned i = 0; i <= n; ++i) {
        const KcPoint<float> point(points[2 * i], points[2 * i + 1]);
        const bool last = i == n;
        if (last || !(point == KcPoint<float>(points[2 * i + 2], points[2 * i + 3]))) {
            p.Add(point);
        }
    }
    const unsigned count = p.Count();
    if (count < 2) {
        return;
    }
    KcArray<KcPoint<float>>& normals = m_line_normals;
    normals.Clear(false);
    for (unsigned i = 0; i + 1 < count; ++i) {
        const float dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        normals.Add(KcPoint<float>(dy / length, -dx / length));
    }
    const bool closed = p[0] == p[count - 1];
    const float lo = offset - width / 2, hi = offset + width / 2;
    Begin(PT_TriangleStrip);
    for (unsigned i = 0; i < count; ++i) {
        KcPoint<float> in = i > 0 ? normals[i - 1] : (closed ? normals[count - 2] : normals[0]);
        KcPoint<float> out = i + 1 < count ? normals[i] : (closed ? normals[0] : normals[count - 2]);
        const float sx = in.x + out.x, sy = in.y + out.y;
        const float s2 = sx * sx + sy * sy;
        // A polyline that turns straight back has no mitre; the incoming
        // normal keeps the band finite.
        const KcPoint<float> m = s2 > 1e-12f ? KcPoint<float>(2 * sx / s2, 2 * sy / s2) : in;
        AddVertexWithAlpha(p[i].x + m.x * lo, p[i].y + m.y * lo, alpha_minus);
        AddVertexWithAlpha(p[i].x + m.x * hi, p[i].y + m.y * hi, alpha_plus);
    }
    End();
}

void KcGraphicsEngine::DrawFilledRect(float l, float t, float r, float b)
{
    const float h = m_line_width / 2;
    Begin(PT_TriangleStrip);
    AddVertex(l - h, b + h, line_depth);
    AddVertex(l - h, t - h, line_depth);
    AddVertex(r + h, b + h, line_depth);
    AddVertex(r + h, t - h, line_depth);
    End();
    if (m_line_fade_width != 0.0f) {
        const float outline[] = {l, t, r, t, r, b, l, b, l, t};
        DrawSoftOutline(outline, 4, h);
    }
}

void KcGraphicsEngine::DrawFilledRect(const KcRect<float>& rect)
{
    DrawFilledRect(rect.left, rect.top, rect.right, rect.bottom);
}

void KcGraphicsEngine::DrawFilledRect(const KcRect<int>& rect)
{
    DrawFilledRect(KcRect<float>(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                 static_cast<float>(rect.right), static_cast<float>(rect.bottom)));
}

void KcGraphicsEngine::DrawRect(float l, float t, float r, float b)
{
    const float outline[] = {l, t, r, t, r, b, l, b, l, t};
    DrawLines(outline, 4);
}

void KcGraphicsEngine::DrawRect(const KcRect<float>& rect)
{
    DrawRect(rect.left, rect.top, rect.right, rect.bottom);
}

void KcGraphicsEngine::DrawRect(const KcRect<int>& rect)
{
    DrawRect(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
             static_cast<float>(rect.bottom));
}

void KcGraphicsEngine::DrawLine(float x1, float y1, float x2, float y2, float start_alpha, float end_alpha)
{
    const float w = m_line_width;
    const float fade = m_line_fade_width;
    if (w == 1.0f && fade == 0.0f) {
        Begin(PT_LineList);
        AddVertex(x1, y1, line_depth);
        AddVertex(x2, y2, line_depth);
        End();
        return;
    }
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = KApproxSqrt(dx * dx + dy * dy);
    // A line without length has no direction to widen it across.
    if (!(length > 0.0f)) {
        return;
    }
    const float nx = dy / length, ny = -dx / length;
    const float h = w / 2;
    Begin(PT_TriangleStrip);
    if (fade == 0.0f) {
        AddVertex(x1 - nx * h, y1 - ny * h, line_depth);
        AddVertex(x1 + nx * h, y1 + ny * h, line_depth);
        AddVertex(x2 - nx * h, y2 - ny * h, line_depth);
        AddVertex(x2 + nx * h, y2 + ny * h, line_depth);
    } else {
        // See DrawLines for the alpha of the solid part.
        const float alpha = m_requested.m_vertex.m_alpha;
        const float g = fade / 2;
        const struct
        {
            float m_offset, m_start_alpha, m_end_alpha;
        } rows[] = {{-h - g, 0.0f, 0.0f},
                    {-h, alpha * start_alpha, alpha * end_alpha},
                    {h, alpha * start_alpha, alpha * end_alpha},
                    {h + g, 0.0f, 0.0f}};
        for (const auto& row : rows) {
            AddVertexWithAlpha(x2 + nx * row.m_offset, y2 + ny * row.m_offset, row.m_end_alpha);
            AddVertexWithAlpha(x1 + nx * row.m_offset, y1 + ny * row.m_offset, row.m_start_alpha);
        }
    }
    End();
}

// Splits the curve from t0 to t1 until each segment's middle lies within the
// chord tolerance of its chord, or must_split(first test, segment start,
// middle) asks for more; the first half is done before the second, so points
// come out in order.
template<class tAt, class tMustSplit>
void KcGraphicsEngine::SubdivideCurve(const tAt& at, float t0, float t1, const tMustSplit& must_split)
{
    std::vector<sCurvePoint>& done = m_curve_done;
    std::vector<sCurvePoint>& pending = m_curve_pending;
    done.assign(1, sCurvePoint{at(t0), t0});
    pending.assign(1, sCurvePoint{at(t1), t1});
    bool first_test = true;
    while (!pending.empty()) {
        const sCurvePoint a = done.back();
        const sCurvePoint b = pending.back();
        const float middle = (a.m_parameter + b.m_parameter) / 2;
        // A parameter that can no longer be split ends the splitting.
        const bool splittable = middle != a.m_parameter && middle != b.m_parameter;
        const KcPoint<float> m = at(middle);
        const float dx = b.m_point.x - a.m_point.x, dy = b.m_point.y - a.m_point.y;
        const float mx = m.x - a.m_point.x, my = m.y - a.m_point.y;
        const float length2 = dx * dx + dy * dy;
        const float cross = dx * my - dy * mx;
        const float distance2 = length2 > 0 ? cross * cross / length2 : mx * mx + my * my;
        if (splittable &&
            (must_split(first_test, a.m_parameter, middle) || std::trunc(distance2) > m_chord_tolerance_squared)) {
            pending.push_back(sCurvePoint{m, middle});
        } else {
            done.push_back(b);
            pending.pop_back();
        }
        first_test = false;
    }
    m_outline.clear();
    for (const sCurvePoint& c : done) {
        m_outline.push_back(c.m_point.x);
        m_outline.push_back(c.m_point.y);
    }
}

// Points of an ellipse from a0 clockwise to a1; when the ends meet, the
// outline is closed on the first point so that its joint is mitred.
void KcGraphicsEngine::EllipseOutline(float cx, float cy, float rx, float ry, float a0, float a1)
{
    // An angle too large for a turn to change it would never get past a0.
    while (a1 <= a0 && a1 + full_turn != a1) {
        a1 += full_turn;
    }
    auto at = [=](float angle) { return KcPoint<float>(cx + rx * std::sin(angle), cy - ry * std::cos(angle)); };
    SubdivideCurve(at, a0, a1, [](bool first_test, float, float) { return first_test; });
    std::vector<float>& points = m_outline;
    const size_t last = points.size() - 2;
    if (std::fabs(points[0] - points[last]) <= 0.5f && std::fabs(points[1] - points[last + 1]) <= 0.5f) {
        points[last] = points[0];
        points[last + 1] = points[1];
    }
}

void KcGraphicsEngine::DrawArc(float x1, float y1, float tx1, float ty1, float x2, float y2, float tx2, float ty2)
{
    const float sx = 2 * std::fabs(x2 - x1), sy = 2 * std::fabs(y2 - y1);
    const float t1x = sx * tx1, t1y = sy * ty1, t2x = sx * tx2, t2y = sy * ty2;
    auto at = [=](float t) {
        const float t2 = t * t, t3 = t2 * t;
        const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = 3 * t2 - 2 * t3, h11 = t3 - t2;
        return KcPoint<float>(h00 * x1 + h10 * t1x + h01 * x2 + h11 * t2x, h00 * y1 + h10 * t1y + h01 * y2 + h11 * t2y);
    };
    // Segments longer than a quarter of the curve are always split, so that
    // even a straight arc has two.
    SubdivideCurve(at, 0.0f, 1.0f, [](bool, float start, float middle) { return middle - start > 0.25f; });
    DrawLines(m_outline.data(), OutlineSegments());
}

void KcGraphicsEngine::DrawArc(float x1, float y1, float angle1, float x2, float y2, float angle2)
{
    DrawArc(x1, y1, std::sin(angle1), -std::cos(angle1), x2, y2, std::sin(angle2), -std::cos(angle2));
}

void KcGraphicsEngine::DrawEllipse(float cx, float cy, float rx, float ry, float a0, float a1)
{
    EllipseOutline(cx, cy, rx, ry, a0, a1);
    DrawLines(m_outline.data(), OutlineSegments());
}

void KcGraphicsEngine::DrawCircle(float cx, float cy, float radius)
{
    DrawEllipse(cx, cy, radius, radius, 0.0f, full_turn);
}

void KcGraphicsEngine::DrawFilledEllipse(float cx, float cy, float rx, float ry, float a0, float a1)
{
    const float h = m_line_width / 2;
    EllipseOutline(cx, cy, rx + h, ry + h, a0, a1);
    const std::vector<float>& perimeter = m_outline;
    Begin(PT_TriangleFan);
    AddVertex(cx, cy, line_depth);
    for (size_t i = 0; i < perimeter.size(); i += 2) {
        AddVertex(perimeter[i], perimeter[i + 1], line_depth);
    }
    End();
    if (m_line_fade_width != 0.0f) {
        DrawSoftOutline(perimeter.data(), OutlineSegments(), 0.0f);
    }
}

void KcGraphicsEngine::DrawFilledCircle(float cx, float cy, float radius)
{
    DrawFilledEllipse(cx, cy, radius, radius, 0.0f, full_turn);
}

void KcGraphicsEngine::BillBoard(float x, float y, float z, float width, float height, KiTextureImage* image,
                                 const KcRect<float>& area)
{
    SetTextureImage(image);
    Begin(PT_TriangleStrip);
    SetTexCoord(area.left, area.bottom);
    AddVertex(x, y + height, z);
    SetTexCoord(area.left, area.top);
    AddVertex(x, y, z);
    SetTexCoord(area.right, area.bottom);
    AddVertex(x + width, y + height, z);
    SetTexCoord(area.right, area.top);
    AddVertex(x + width, y, z);
    End();
    SetTextureImage(nullptr);
}
