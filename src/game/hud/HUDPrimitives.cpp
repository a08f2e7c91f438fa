// The HUD's drawing primitives: sprites, bars, boxes, tabs and labels, segment
// bars and gauges, text in the kit fonts, the depth-cued 3-D line kit and the
// full-screen effects, all in viewport pixels through the graphics engine.
#include "game/hud/HUDElement.h"

#include "game/hud/HUD.h"

#include "engine/gui/Font.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;

// The z of the vertices built here. A 3-D line's own depth goes into its alpha and width, and its
// vertices take this z as well.
constexpr float depth = 0.1f;
constexpr float texel = 1.0f / 256.0f;
constexpr float two_pi = 6.2831855f;
// No count of segments, lines or steps exceeds what a screen can show.
constexpr float max_count = 65536.0f;

constexpr int sprite_ring = 50;
constexpr int sprite_icon_back = 51;
constexpr int sprite_icon_back_style_1 = 52;
constexpr int sprite_icon_back_both = 53;
constexpr int sprite_crosshair_down = 32;
constexpr int sprite_crosshair_up = 33;
constexpr int sprite_crosshair_right = 34;
constexpr int sprite_crosshair_left = 35;
constexpr int sprite_marker_lower = 38;
constexpr int sprite_marker_upper = 39;
constexpr int sprite_tab_end = 40;
constexpr int sprite_tab_middle = 41;
constexpr int sprite_box_corner = 80;
constexpr int sprite_box_side = 85;
constexpr int sprite_vertical_segment = 15;
constexpr int label_font = 1;
constexpr int lcd_texture = 1;

// The texture a sprite batch was begun with, so that a primitive that draws
// something else between can begin it again.
struct sSpriteBatch
{
    bool m_use_texture_alpha = true;
    int m_texture = 0;
};
// Set by BeginSprites and read by BetweenSprites after the other primitive has run. A draw passed
// to BetweenSprites must therefore not call BeginSprites with another texture, or the caller's
// batch would resume with the wrong one.
sSpriteBatch sprite_batch;

// A thin 3-D line waiting for the line batch; the colour indexes the kit's
// list of colours used.
struct sThinLine
{
    float m_x0, m_y0, m_z0;
    float m_x1, m_y1, m_z1;
    float m_alpha0, m_alpha1;
    int m_colour;
};
static_assert(sizeof(sThinLine) == 36);

// What Begin3DLines sets up for the lines that follow. A point at the near cue gets the maximum
// alpha and width, one at the far cue the minimum.
struct sLineKit
{
    float m_near_cue = 0;
    float m_far_cue = 1;
    // 1 / (far - near).
    float m_cue_scale = 1;
    float m_alpha_min = 1;
    float m_alpha_max = 1;
    float m_width_min = 1;
    float m_width_max = 1;
    bool m_thick = false;
    float m_near_plane = 0.1f;
    float m_centre_x = 0;
    float m_centre_y = 0;
    // Bands go straight into the open triangle list, but lines need a list of their own, so they
    // wait here for End3DLines. Thin lines are thus drawn after the bands, whatever the order of
    // the calls.
    KcArray<sThinLine> m_thin;
    // The last entry is the current colour; a waiting line refers to it by index, so entries must
    // not be removed before End3DLines.
    KcArray<KcColour> m_colours;
};
sLineKit line_kit;

// Not a number counts as 0.
float Clamp01(float x)
{
    return x > 0 ? (x < 1 ? x : 1) : 0;
}

// Whole positions from a float extent: none for what is negative or not a
// number.
unsigned WholeCount(float x)
{
    // The cap comes before the cast, because converting a float too large for unsigned is
    // undefined. An extent of 7.9 gives 7.
    return x > 0 ? static_cast<unsigned>(std::min(x, max_count)) : 0;
}

float FractionalPart(double x)
{
    // The whole part is removed while still in double, so a long running time keeps its fraction
    // when narrowed to float. A negative value works too: -0.25 gives 0.75.
    return static_cast<float>(x - std::floor(x));
}

// Takes its colour from the state but the alpha as given, so callers that compute an alpha of
// their own multiply it by the global alpha first.
E::sVertex Vertex(float x, float y, const E::sVertexState& state, float alpha, float u = 0, float v = 0)
{
    return E::sVertex{x, y, depth, {state.m_r, state.m_g, state.m_b, alpha, u, v}};
}

// A vertex but for v as two groups of four floats, x y z r and g b alpha u:
// built in registers and stored whole, so that no copy of a vertex reads back
// a store of one float.
typedef float tFour __attribute__((vector_size(16)));
struct sPackedVertex
{
    tFour m_position_red;
    tFour m_rest;
};
// Store copies 32 bytes and then writes v alone. That fits only while g starts the second group of
// four floats and v follows directly after it.
static_assert(sizeof(E::sVertex) == 36 && offsetof(E::sVertex, m_state.m_g) == 16 &&
              offsetof(E::sVertex, m_state.m_v) == 32);

void Store(E::sVertex* out, const sPackedVertex& vertex, float v)
{
    // A memcpy, because vertices lie 36 bytes apart and so cannot all meet the 16-byte alignment
    // of the vector type.
    std::memcpy(static_cast<void*>(out), &vertex, sizeof(sPackedVertex));
    out->m_state.m_v = v;
}

// Two triangles (top left, bottom left, top right; top right, bottom left,
// bottom right) of the corners in that order, in the current colour and alpha.
void AppendQuad(const KcPoint<float> (&corners)[4], const KcRect<float>& area)
{
    E& engine = E::Instance();
    const E::sVertexState state = engine.State().m_vertex;
    const tFour left = {state.m_g, state.m_b, state.m_alpha, area.left};
    const tFour right = {state.m_g, state.m_b, state.m_alpha, area.right};
    const auto corner = [&](unsigned i, const tFour& rest) {
        return sPackedVertex{{corners[i].x, corners[i].y, depth, state.m_r}, rest};
    };
    const sPackedVertex top_left = corner(0, left), bottom_left = corner(1, left);
    const sPackedVertex top_right = corner(2, right), bottom_right = corner(3, right);
    // No primitive is begun here: the caller must have a triangle list open. The six vertices are
    // written in place, and the two corners on the shared diagonal appear twice.
    E::sVertex* v = engine.AppendVertices(6);
    Store(v, top_left, area.top);
    Store(v + 1, bottom_left, area.bottom);
    Store(v + 2, top_right, area.top);
    Store(v + 3, top_right, area.top);
    Store(v + 4, bottom_left, area.bottom);
    Store(v + 5, bottom_right, area.bottom);
}

void AppendRect(const KcRect<float>& r, const KcRect<float>& area)
{
    const KcPoint<float> corners[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.top}, {r.right, r.bottom}};
    AppendQuad(corners, area);
}

KcRect<float> TextureArea(const K::sSprite& s)
{
    return KcRect<float>(s.m_left, s.m_top, s.m_right, s.m_bottom);
}

// Index 0 stands for no sprite. The test keeps such an index, or one past the table, from being
// drawn or looked up.
bool IsSprite(int sprite)
{
    return sprite > 0 && sprite < K::sprite_count;
}

// Ends the caller's sprite batch for another primitive and begins it again.
template<typename F>
void BetweenSprites(F&& draw)
{
    // Works only inside a batch begun by BeginSprites, and leaves a batch open again afterwards.
    // Only the texture and its alpha use are set again, not a colour or alpha that the draw
    // changed.
    E::Instance().End();
    draw();
    K::BeginSprites(sprite_batch.m_use_texture_alpha, sprite_batch.m_texture);
}

// Draws with whatever texture is set at the time. Top left, bottom left, top right, bottom right
// is the order in which a strip makes two triangles of four vertices.
void DrawStrip(const KcRect<float>& r, const KcRect<float>& area)
{
    E& engine = E::Instance();
    const E::sVertexState state = engine.State().m_vertex;
    engine.Begin(E::PT_TriangleStrip);
    engine.AddVertex(Vertex(r.left, r.top, state, state.m_alpha, area.left, area.top));
    engine.AddVertex(Vertex(r.left, r.bottom, state, state.m_alpha, area.left, area.bottom));
    engine.AddVertex(Vertex(r.right, r.top, state, state.m_alpha, area.right, area.top));
    engine.AddVertex(Vertex(r.right, r.bottom, state, state.m_alpha, area.right, area.bottom));
    engine.End();
}

void DrawUntexturedLine(float x0, float y0, float x1, float y1)
{
    E& engine = E::Instance();
    // Takes the sheet's texture off, so a caller in the middle of sprites has to go through
    // BetweenSprites to get it back.
    engine.SetTextureImage(nullptr);
    engine.Begin(E::PT_LineList);
    engine.AddVertex(x0, y0, depth);
    engine.AddVertex(x1, y1, depth);
    engine.End();
}

float HighlightAlpha(bool highlighted)
{
    return highlighted ? 1.0f : 0.5f;
}

// The single place where the kit's alignment codes become the engine's.
E::eTextAlignment EngineAlignment(int alignment)
{
    switch (alignment) {
    case K::A_Right: return E::AL_Right;
    case K::A_Centre: return E::AL_Centre;
    default: return E::AL_Left;
    }
}

// How far text moves back from its anchor: the whole extent for right or
// bottom, half of it for centre or middle.
float AlignmentShift(int alignment, float extent)
{
    switch (alignment) {
    case K::A_Right: return extent;
    case K::A_Centre: return extent / 2;
    default: return 0;
    }
}

// Cuts the glyph's quad and texture area to the clip columns; false when
// nothing of it is left.
bool ClipColumns(KcRect<float>& r, KcRect<float>& area, float left, float right)
{
    // The last test drops quads without width, and so also keeps the division below from dividing
    // by zero.
    if (r.right <= left || r.left >= right || !(r.right > r.left)) {
        return false;
    }
    // The texture is cut in proportion to the quad. For a quad from 10 to 20 with texture from 0
    // to 0.1, a clip at 14 moves the left edges to 14 and 0.04.
    const float texture_per_pixel = (area.right - area.left) / (r.right - r.left);
    if (r.left < left) {
        area.left += (left - r.left) * texture_per_pixel;
        r.left = left;
    }
    if (r.right > right) {
        area.right -= (r.right - right) * texture_per_pixel;
        r.right = right;
    }
    return true;
}

struct sClip
{
    float m_left;
    float m_right;
};

// Font 0: fixed cells of the kit's cell width, glyph by glyph.
void DrawCellText(const K::sFont& kit, float x, float baseline, const KcString& text, const sClip* clip, int passes)
{
    E& engine = E::Instance();
    KcFont& font = *kit.m_p_font;
    engine.SetTexture(font.Texture());
    engine.Begin(E::PT_TriangleList);
    const char* const s = text.CString();
    for (unsigned i = 0; i < text.Length(); ++i) {
        const KcGlyph* glyph = font.GetGlyph(s[i]);
        if (!glyph) {
            continue;
        }
        // The pen comes from the character's index, not from a running sum, so a character without
        // a glyph still leaves its cell empty.
        const float pen = x + static_cast<float>(i) * kit.m_cell_width;
        const KcRect<int>& box = glyph->BlackBox();
        KcRect<float> r(pen + static_cast<float>(box.left), baseline + static_cast<float>(box.top),
                        pen + static_cast<float>(box.right), baseline + static_cast<float>(box.bottom));
        KcRect<float> area = glyph->TextureArea();
        if (!clip || ClipColumns(r, area, clip->m_left, clip->m_right)) {
            AppendRect(r, area);
        }
    }
    // Each End submits the same vertices, so a second pass lays the text over itself and makes it
    // brighter.
    for (int pass = 0; pass < passes; ++pass) {
        engine.End();
    }
    engine.SetTextureImage(nullptr);
}

// Fonts 1 and 2 through the engine; bright text is submitted once more.
void DrawFontText(const K::sFont& kit, float x, float y, const KcString& text, int alignment, const sClip* clip,
                  int passes)
{
    E& engine = E::Instance();
    const KcPoint<float> at(x, y);
    if (clip) {
        // Clipping is by columns alone, so the rectangle is left open above and below.
        constexpr float unbounded = std::numeric_limits<float>::max();
        engine.DrawText(at, text, kit.m_p_font, KcRect<float>(clip->m_left, -unbounded, clip->m_right, unbounded),
                        EngineAlignment(alignment));
    } else {
        engine.DrawText(at, text, kit.m_p_font, EngineAlignment(alignment));
    }
    // Starts at 1 because DrawText has already made the first pass. The font's texture is set
    // again for the extra one and taken off afterwards.
    for (int pass = 1; pass < passes; ++pass) {
        engine.SetTexture(kit.m_p_font->Texture());
        engine.End();
        engine.SetTextureImage(nullptr);
    }
}

void DrawKitText(int font, int level, float x, float y, const KcString& text, int alignment, int vertical_alignment,
                 const sClip* clip)
{
    const K::sFont& kit = K::Font(font);
    if (text.IsEmpty() || !kit.m_p_font) {
        return;
    }
    E::Instance().SetAlpha(K::LevelAlpha(level));
    const int passes = level == 2 ? 2 : 1;
    float width = 0;
    float height = 0;
    K::MeasureText(font, text, width, height);
    if (font == 0) {
        // Font 0 is aligned here, both ways, because its cells are placed by hand. Using the shift
        // for the vertical codes works only while middle and bottom share the values of centre and
        // right.
        const float left = std::floor(x) - AlignmentShift(alignment, width);
        const float top = std::floor(y) - AlignmentShift(vertical_alignment, height);
        DrawCellText(kit, left, top + static_cast<float>(kit.m_p_font->Ascent()), text, clip, passes);
        return;
    }
    // For the other fonts the engine aligns across, so only the height is dealt with here. Middle
    // lifts the text one pixel more than half: a height of 20 moves y up by 11.
    if (vertical_alignment == K::VA_Bottom) {
        y -= height;
    } else if (vertical_alignment == K::VA_Middle) {
        y -= height / 2 + 1;
    }
    DrawFontText(kit, x, y, text, alignment, clip, passes);
}

const K::sSegmentStyle& GaugeStyle(const K::sGauge& gauge)
{
    return K::SegmentStyle(gauge.m_style);
}

float GaugePitch(const K::sGauge& gauge)
{
    // The step from one segment to the next; DrawSegmentBar adds the same 1 to the style's pitch.
    return GaugeStyle(gauge).m_pitch + 1;
}

// Where the first segment and the markers' scale begin.
float GaugeStart(const K::sGauge& gauge)
{
    // Has to agree with the icon's place in DrawGaugeFrame, which is 16 to the left of this. For a
    // gauge at 100 the segments start at 100 without an icon, at 120 with icon and tab, and at 128
    // with an icon alone.
    if (gauge.m_icon == 0) {
        return gauge.m_x;
    }
    return (gauge.m_tab ? gauge.m_x - 8 : gauge.m_x) + 12 + 16;
}

float GaugeUsableLength(const K::sGauge& gauge)
{
    // Only an icon costs length: of 200, 176 remain with icon and tab, 184 with an icon alone, and
    // all 200 with just a tab.
    float a = gauge.m_length;
    if (gauge.m_icon != 0) {
        a -= gauge.m_tab ? 8 + 16 : 16;
    }
    return a;
}

unsigned GaugeSegmentCount(const K::sGauge& gauge)
{
    // The added 1 spares the last segment its gap. With a usable length of 175 and a step of 8,
    // 176 / 8 gives 22 segments; without it there would be 21.
    return WholeCount((std::floor(GaugeUsableLength(gauge)) + 1) / GaugePitch(gauge));
}

float GaugeSegmentY(const K::sGauge& gauge)
{
    // Style 1 stands its segments above the line that DrawGaugeFrame draws at the gauge's y: a
    // height of 10 lifts them by 8.
    return gauge.m_style == 1 ? gauge.m_y - (GaugeStyle(gauge).m_height / 2 + 3) : gauge.m_y;
}

bool GaugeAlarm(const K::sGauge& gauge, float value)
{
    // A value equal to the threshold raises no alarm in either direction.
    return gauge.m_alarm_below ? value < gauge.m_threshold : value > gauge.m_threshold;
}

// The alarm red flashes bright in the second half of every game second.
KcColour AlarmColour()
{
    return KcColour(KnTimeWin32::GameTime() % 1000 >= 500 ? 1.0f : 0.4f, 0.0f, 0.0f);
}

// The whole items at full alpha and then one at the fractional part's.
template<typename F>
void DrawFilled(float filled, F&& draw)
{
    const unsigned n = WholeCount(filled);
    for (unsigned i = 0; i < n; ++i) {
        draw(i, 1.0f);
    }
    // The index passed here is one past the whole items. For 3.4, items 0 to 2 are drawn full and
    // item 3 at 0.4; for exactly 3, item 3 is still drawn, but at alpha 0.
    draw(n, filled - std::floor(filled));
}

// A sprite of a bar at an alpha (times the global alpha).
void DrawBarSprite(float x, float y, int sprite, float alpha)
{
    E::Instance().SetAlpha(alpha);
    K::DrawSprite(x, y, sprite, 0, 0);
}

// One end of a 3-D line after its depth cue.
struct sLineEnd
{
    float m_x, m_y, m_z;
    float m_alpha;
    float m_width;
};

void DepthCue(sLineEnd& end, float factor)
{
    const sLineKit& kit = line_kit;
    // The factor applies before the clamp, so one above 1 saturates sooner. With cues at 100 and
    // 300, a depth of 150 gives 0.75; an alpha range of 0.2 to 1 then yields 0.8, or 0.5 with a
    // factor of 0.5.
    const float t = Clamp01((1 - (end.m_z - kit.m_near_cue) * kit.m_cue_scale) * factor);
    end.m_alpha = kit.m_alpha_min + (kit.m_alpha_max - kit.m_alpha_min) * t;
    end.m_width = kit.m_width_min + (kit.m_width_max - kit.m_width_min) * t;
}

// The end behind the near plane moves to the near plane, interpolated from
// its image through the viewport centre towards the other end.
void ClipToNearPlane(sLineEnd& behind, const sLineEnd& other)
{
    const sLineKit& kit = line_kit;
    const float x = 2 * kit.m_centre_x - behind.m_x;
    const float y = 2 * kit.m_centre_y - behind.m_y;
    // Line3D calls this only with one end behind the plane and the other not, so the divisor is
    // above zero. With the plane at 1, the near end at -1 and the other at 3, t is 0.5.
    const float t = (kit.m_near_plane - behind.m_z) / (other.m_z - behind.m_z);
    behind.m_x = x + (other.m_x - x) * t;
    behind.m_y = y + (other.m_y - y) * t;
    behind.m_z = kit.m_near_plane;
}

// The band's fourteen points: the core corners A, B, C, D and the fringe
// beyond them at alpha 0.
enum eBandPoint
{
    // The points array in AppendBand is filled in this same order, so the two have to change
    // together.
    BP_A,
    BP_B,
    BP_C,
    BP_D,
    BP_A_Back,
    BP_B_Back,
    BP_B_Out,
    BP_C_Out,
    BP_C_Ahead,
    BP_D_Ahead,
    BP_D_Out,
    BP_A_Out,
    BP_Count
};

// The fourteen triangles, three points each.
const unsigned char band_triangles[3 * 14] = {
    // core
    BP_A, BP_B, BP_C, BP_A, BP_C, BP_D,
    // start cap
    BP_A, BP_A_Back, BP_B, BP_A_Back, BP_B_Back, BP_B,
    // corner
    BP_B, BP_B_Back, BP_B_Out,
    // side
    BP_B, BP_B_Out, BP_C, BP_B_Out, BP_C_Out, BP_C,
    // corner
    BP_C, BP_C_Out, BP_C_Ahead,
    // end cap
    BP_C, BP_C_Ahead, BP_D, BP_D, BP_C_Ahead, BP_D_Ahead,
    // corner
    BP_D, BP_D_Ahead, BP_D_Out,
    // other side
    BP_D, BP_D_Out, BP_A, BP_A, BP_D_Out, BP_A_Out,
    // corner
    BP_A, BP_A_Out, BP_A_Back};

void AppendBand(const sLineEnd& s, const sLineEnd& e, float ux, float uy)
{
    E& engine = E::Instance();
    const float nx = -uy, ny = ux;
    const float w0 = s.m_width, w1 = e.m_width;
    // The alphas go straight into the vertices, so the global alpha has to be multiplied in by
    // hand.
    const float global = engine.GlobalAlpha();
    const KcColour c = K::m_line_colour_3d;
    const tFour core0 = {c.g, c.b, s.m_alpha * global, 0};
    const tFour core1 = {c.g, c.b, e.m_alpha * global, 0};
    // The fringe keeps the line's colour and drops only the alpha, so the edge fades out without
    // shifting in hue.
    const tFour fringe = {c.g, c.b, 0, 0};
    const auto point = [&](float x, float y, const tFour& rest) { return sPackedVertex{{x, y, depth, c.r}, rest}; };
    // The width counts from the centre line to one side. A line of width 1 from (0, 0) to (10, 0)
    // has a core from y -1 to 1 and a fringe out to -3 and 3, with caps reaching x -2 and 12. Each
    // end uses its own width, so the band can taper.
    const float ax = s.m_x + w0 * nx, ay = s.m_y + w0 * ny;
    const float bx = s.m_x - w0 * nx, by = s.m_y - w0 * ny;
    const float cx = e.m_x - w1 * nx, cy = e.m_y - w1 * ny;
    const float dx = e.m_x + w1 * nx, dy = e.m_y + w1 * ny;
    const float f0 = 2 * w0, f1 = 2 * w1;
    const sPackedVertex points[BP_Count] = {point(ax, ay, core0),
                                            point(bx, by, core0),
                                            point(cx, cy, core1),
                                            point(dx, dy, core1),
                                            point(ax - f0 * ux, ay - f0 * uy, fringe),
                                            point(bx - f0 * ux, by - f0 * uy, fringe),
                                            point(bx - f0 * nx, by - f0 * ny, fringe),
                                            point(cx - f1 * nx, cy - f1 * ny, fringe),
                                            point(cx + f1 * ux, cy + f1 * uy, fringe),
                                            point(dx + f1 * ux, dy + f1 * uy, fringe),
                                            point(dx + f1 * nx, dy + f1 * ny, fringe),
                                            point(ax + f0 * nx, ay + f0 * ny, fringe)};
    E::sVertex* v = engine.AppendVertices(3 * 14);
    // Unrolled, the copies are stores at fixed offsets: a band costs little
    // more than adding its vertices.
#pragma GCC unroll 42
    for (unsigned k = 0; k < 3 * 14; ++k) {
        Store(v + k, points[band_triangles[k]], 0);
    }
}

// The engine's current colour with a per-vertex alpha.
void AddLineVertex(float x, float y, float alpha)
{
    E& engine = E::Instance();
    engine.AddVertex(Vertex(x, y, engine.State().m_vertex, alpha));
}

// The texture and blend are set before the batch opens. The caller adds the vertices and has to
// call End.
void BeginUntexturedBlended(E::ePrimitiveType type)
{
    E& engine = E::Instance();
    engine.SetTextureImage(nullptr);
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.Begin(type);
}

struct sScreen
{
    float m_width;
    float m_height;
};

sScreen Screen()
{
    const E::sViewport& viewport = E::Instance().Viewport();
    // Only the size is taken: the full-screen effects count from (0, 0), not from the viewport's
    // own offset.
    return sScreen{static_cast<float>(viewport.m_width), static_cast<float>(viewport.m_height)};
}

// The five anchors of one line of the hit flash and the alphas there.
struct sFlashLine
{
    float m_x[5];
    float m_alpha[5];
};

void AddFlashLine(float y, const sFlashLine& line, float scale)
{
    // Five anchors make four segments, so the inner anchors are added twice. Where two anchors
    // coincide, the segment between them has no length.
    for (int i = 0; i < 4; ++i) {
        AddLineVertex(line.m_x[i], y, line.m_alpha[i] * scale);
        AddLineVertex(line.m_x[i + 1], y, line.m_alpha[i + 1] * scale);
    }
}

// One half of the hit flash: each of the five points' alphas runs from one
// anchor cell towards another.
void AddFlashHalf(unsigned first_line, unsigned n, const float (&x_start)[5], const float (&x_step)[5],
                  const float* intensities, const int (&from)[5], const int (&to)[5], unsigned random_start)
{
    const float global = E::Instance().GlobalAlpha();
    for (unsigned j = 0; j < n; ++j) {
        const unsigned k = first_line + j;
        // Stops one step short of the far cells: with n of 4 it takes 0, 0.25, 0.5 and 0.75. The
        // next half starts on those cells itself, so no line is drawn twice.
        const float t = static_cast<float>(j) / static_cast<float>(n);
        sFlashLine line;
        for (int i = 0; i < 5; ++i) {
            line.m_x[i] = x_start[i] + x_step[i] * static_cast<float>(j);
            const float a = intensities[from[i]];
            line.m_alpha[i] = a + (intensities[to[i]] - a) * t;
        }
        // Lines lie two pixels apart and k runs on through both halves. One random value dims a
        // whole line, which gives the flash its uneven rows.
        AddFlashLine(static_cast<float>(2 * k), line, global * K::RandomValue(random_start + k));
    }
}

void DrawFrameBands(float W, float H, float tw)
{
    E& engine = E::Instance();
    const E::sVertexState state = engine.State().m_vertex;
    const float global = engine.GlobalAlpha();
    const float edge = 0.6f * global;
    // Repeats the texture once for every tw pixels of height, the same scale as across the band: a
    // height of 600 with tw of 64 gives 9.375 repeats.
    const float repeat = H / tw;
    // Each band fades from its outer edge to alpha 0 inside; the right one runs backwards from W,
    // which mirrors the left.
    const struct
    {
        float m_outer, m_inner;
    } bands[2] = {{0, tw}, {W, W - tw}};
    for (const auto& band : bands) {
        engine.Begin(E::PT_TriangleStrip);
        engine.AddVertex(Vertex(band.m_outer, 0, state, edge, 0, 0));
        engine.AddVertex(Vertex(band.m_inner, 0, state, 0, 1, 0));
        engine.AddVertex(Vertex(band.m_outer, H, state, edge, 0, repeat));
        engine.AddVertex(Vertex(band.m_inner, H, state, 0, 1, repeat));
        engine.End();
    }
}
}  // namespace

void qiHUDElement::BeginSprites(bool use_texture_alpha, int texture)
{
    // Remembered so that BetweenSprites can resume the batch. The triangle list stays open on
    // return, and the caller ends it.
    sprite_batch = sSpriteBatch{use_texture_alpha, texture};
    E& engine = E::Instance();
    engine.SetTexture(Texture(texture));
    engine.SetUseTextureAlpha(use_texture_alpha);
    engine.Begin(E::PT_TriangleList);
}

void qiHUDElement::DrawSprite(float x, float y, int sprite, unsigned flip, float angle)
{
    if (!IsSprite(sprite)) {
        return;
    }
    const sSprite& s = Sprite(sprite);
    // The corners are measured from the hot spot, which lands on (x, y). A sprite 32 wide with its
    // hot spot at 8 spans -8 to 24; flipped it runs from 8 to -24, so the mirror line passes
    // through the hot spot.
    float left = -s.m_hot_x, right = s.m_width - s.m_hot_x;
    float top = -s.m_hot_y, bottom = s.m_height - s.m_hot_y;
    if (flip & 1) {
        left = s.m_hot_x;
        right = s.m_hot_x - s.m_width;
    }
    if (flip & 2) {
        top = s.m_hot_y;
        bottom = s.m_hot_y - s.m_height;
    }
    KcPoint<float> corners[4] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    // An unturned sprite skips the trigonometry and keeps its corners exact.
    const float c = angle != 0 ? std::cos(angle) : 1.0f;
    const float sn = angle != 0 ? std::sin(angle) : 0.0f;
    for (KcPoint<float>& p : corners) {
        // With y pointing down, a positive angle turns the sprite anticlockwise on the screen.
        // Turning comes after flipping, so a flipped sprite turns the same way.
        p = KcPoint<float>(x + p.x * c + p.y * sn, y + p.y * c - p.x * sn);
    }
    AppendQuad(corners, TextureArea(s));
}

void qiHUDElement::DrawIcon(float x, float y, int sprite, unsigned flags, unsigned flip, float angle)
{
    E& engine = E::Instance();
    engine.SetAlpha(1);
    // Flags 1 and 8 choose one backing between them: either bit alone has its own sprite, and both
    // together use a third.
    if (flags & 1) {
        DrawSprite(x, y, flags & 8 ? sprite_icon_back_both : sprite_icon_back, 0, 0);
    } else if (flags & 8) {
        DrawSprite(x, y, sprite_icon_back_style_1, 0, 0);
    }
    if (flags & 2) {
        // One full turn per game second, clockwise because of the minus sign.
        DrawSprite(x, y, sprite_ring, 0, -two_pi * FractionalPart(qiHUDElement::GameSeconds()));
    }
    if (flags & 4) {
        // Pulses over two seconds: the alpha is 1 at the start, falls to 0.1 after one second and
        // climbs back. It is set after the backing and the ring, so those stay at full alpha, and
        // it remains set on return.
        engine.SetAlpha(std::fabs(FractionalPart(qiHUDElement::GameSeconds() / 2) - 0.5f) * 1.8f + 0.1f);
    }
    DrawSprite(x, y, sprite, flip, angle);
}

void qiHUDElement::DrawCorners(float x, float y, int sprite, float angle)
{
    // The flips mirror the sprite about its hot spot, so one quarter drawn at the same point fills
    // all four.
    for (const unsigned flip : {0u, 1u, 3u, 2u}) {
        DrawSprite(x, y, sprite, flip, angle);
    }
}

void qiHUDElement::DrawCrosshair(float x, float y, float angle, float spread, bool alternate)
{
    // The whole cross turns as a sprite does: (1, 0) goes to (cos a, -sin a).
    const float c = std::cos(angle), s = std::sin(angle);
    const KcGenericMatrix3x3<float> turn(c, -s, 0, s, c, 0, 0, 0, 1);
    E::tMatrix about;
    // The translation keeps (x, y) in place while the rest turns. For a quarter turn about (10,
    // 20) it is (-10, 30); the turn takes the centre to (20, -10), and the sum is (10, 20) again.
    about.Set(E::tVector(x - (x * c + y * s), y - (y * c - x * s), 0), turn);
    // The caller's batch is closed before the transform changes and the cross is ended before the
    // Pop, so only the four arms turn.
    BetweenSprites([&] {
        E& engine = E::Instance();
        engine.Push(E::D_LocalToWorld);
        engine.ConcatenateTransform(about);
        engine.Begin(E::PT_TriangleList);
        // The alternate form swaps the sprites of opposite arms but not their places, so each arm
        // faces the other way.
        DrawSprite(x - spread, y, alternate ? sprite_crosshair_right : sprite_crosshair_left, 0, 0);
        DrawSprite(x + spread, y, alternate ? sprite_crosshair_left : sprite_crosshair_right, 0, 0);
        DrawSprite(x, y - spread, alternate ? sprite_crosshair_down : sprite_crosshair_up, 0, 0);
        DrawSprite(x, y + spread, alternate ? sprite_crosshair_up : sprite_crosshair_down, 0, 0);
        engine.End();
        engine.Pop();
    });
}

void qiHUDElement::DrawBar(float x, float y, float width, bool highlighted, int end_sprite, int middle_sprite)
{
    E::Instance().SetAlpha(HighlightAlpha(highlighted));
    // The sum is rounded down, not its parts, and the middle uses the same rounded edges as the
    // end sprites, so the pieces meet without a gap.
    const float left = std::floor(x), right = std::floor(x + width), top = std::floor(y);
    DrawSprite(left, top, end_sprite, 0, 0);
    DrawSprite(right, top, end_sprite, 1, 0);
    if (!IsSprite(middle_sprite)) {
        return;
    }
    const sSprite& m = Sprite(middle_sprite);
    KcRect<float> area = TextureArea(m);
    // Stops the stretched middle a texel short of the sprite's right edge.
    area.right -= texel;
    AppendRect(KcRect<float>(left, top - m.m_hot_y, right, top - m.m_hot_y + m.m_height), area);
}

void qiHUDElement::DrawLabelTab(float x, float y, const KcString& text, int icon, const KcColour& colour, int alignment,
                                bool highlighted, float width)
{
    // A width of -1 asks for measuring. A text 100 wide gives 84, or 116 with an icon; the end
    // sprites lie outside this width.
    if (width == -1) {
        float height = 0;
        MeasureText(label_font, text, width, height);
        width += (icon != 0 ? 32 : 0) - 16;
    }
    x = std::floor(x) - 1;
    y = std::floor(y);
    if (alignment == A_Right) {
        x -= width + 16;
    }
    DrawBar(x, y, width, highlighted, sprite_tab_end, sprite_tab_middle);
    // Steps back into the end sprite. With the tab at 99, a text without an icon starts at 91;
    // with one, the icon sits at 103 and the text at 119.
    x -= 8;
    E& engine = E::Instance();
    if (icon != 0) {
        // Only the icon takes the given colour; the HUD's is set again before the text.
        engine.SetColour(colour);
        engine.SetAlpha(1);
        x += 12;
        if (highlighted) {
            DrawSprite(x, y, sprite_icon_back, 0, 0);
        }
        DrawSprite(x, y, icon, 0, 0);
        engine.SetColour(hud_colour);
        x += 16;
    }
    BetweenSprites([&] { DrawText(label_font, highlighted ? 1 : 0, x, y, text, A_Left, VA_Middle); });
}

void qiHUDElement::DrawLabel(float x, float y, const KcString& text, int icon, const KcColour& colour, int alignment,
                             bool highlighted)
{
    float width = 0, height = 0;
    MeasureText(label_font, text, width, height);
    // The same sum as in DrawLabelTab, needed earlier here because aligning depends on it. A text
    // 15 wide without an icon comes to -1, which DrawLabelTab takes as unmeasured and works out
    // again to the same value.
    width += (icon != 0 ? 32 : 0) - 16;
    x = std::floor(x) - 1;
    y = std::floor(y);
    if (alignment == A_Centre) {
        x -= std::floor(width / 2);
    } else if (alignment == A_Right) {
        x -= width;
    }
    // Alignment is already in x, so the tab is asked for the left form. It takes one more pixel
    // off: a left label at 100 has its tab at 98.
    DrawLabelTab(x, y, text, icon, colour, A_Left, highlighted, width);
}

void qiHUDElement::DrawBox(float x, float y, float width, float height, bool highlighted)
{
    E& engine = E::Instance();
    engine.SetColour(hud_colour);
    engine.SetAlpha(HighlightAlpha(highlighted));
    const float left = std::floor(x), top = std::floor(y);
    const float right = std::floor(x + width), bottom = std::floor(y + height);
    // The four corner sprites follow each other in the table as top left, top right, bottom left,
    // bottom right.
    DrawSprite(left, top, sprite_box_corner, 0, 0);
    DrawSprite(right, top, sprite_box_corner + 1, 0, 0);
    DrawSprite(left, bottom, sprite_box_corner + 2, 0, 0);
    DrawSprite(right, bottom, sprite_box_corner + 3, 0, 0);
    if (!(height > 0)) {
        return;
    }
    const KcRect<float> area = TextureArea(Sprite(sprite_box_side));
    // The sides stretch one sprite to the height of the box, which a plain sprite cannot do, so
    // they are strips of their own between two batches.
    BetweenSprites([&] {
        DrawStrip(KcRect<float>(x - 15, y + 1, x - 10, y + height + 1), area);
        DrawStrip(KcRect<float>(x + width + 11, y + 1, x + width + 16, y + height + 1), area);
    });
}

void qiHUDElement::DrawSegmentBar(float x, float y, float length, float fraction, int style, bool capped)
{
    const sSegmentStyle& s = SegmentStyle(style);
    const float pitch = s.m_pitch + 1;
    // Room for the end sprite is set aside first and counted back as one position below.
    if (capped) {
        length -= s.m_end_width;
    }
    const float positions = (capped ? 1 : 0) + static_cast<float>(WholeCount(length / pitch));
    // With a length of 100 and a step of 10, uncapped, a fraction of 0.45 fills 4.5 positions:
    // four full segments and a fifth at half alpha.
    const float filled = Clamp01(fraction) * positions;
    const unsigned n = WholeCount(filled);
    DrawFilled(filled, [&](unsigned i, float alpha) {
        // The end sprite takes the partly filled position, so it moves with the tip of the fill
        // and does not stay at the end of the bar.
        const int sprite = capped && i == n ? s.m_end_sprite : s.m_segment_sprite;
        DrawBarSprite(x + pitch * static_cast<float>(i), y, sprite, alpha);
    });
}

void qiHUDElement::DrawVerticalSegmentBar(float x, float y, float height, float fraction)
{
    const float filled = Clamp01(fraction) * static_cast<float>(WholeCount(height / 4));
    DrawFilled(filled, [&](unsigned i, float alpha) {
        // Segments climb from the bottom in steps of 4. A height of 40 has 10 positions, and a
        // fraction of 0.25 draws y + 40 and y + 36 in full and y + 32 at half alpha.
        DrawBarSprite(x, y + height - 4 * static_cast<float>(i), sprite_vertical_segment, alpha);
    });
}

void qiHUDElement::DrawGauge(const sGauge& gauge, float value, int marker_kind, float marker_value)
{
    DrawGaugeFrame(gauge);
    const float fill = Clamp01(value);
    // The alarm looks at the value before clamping, so a threshold outside 0 to 1 still works. The
    // colour is set after the frame, which stays in the gauge's own.
    E::Instance().SetColour(GaugeAlarm(gauge, value) ? AlarmColour() : gauge.m_colour);
    const float filled = static_cast<float>(GaugeSegmentCount(gauge)) * fill;
    DrawFilled(filled, [&](unsigned i, float alpha) { DrawGaugeSegment(gauge, static_cast<int>(i), alpha); });
    if (gauge.m_style == 3 && fill > 0.99f) {
        DrawGaugeCap(gauge);
    }
    if (marker_kind != 0) {
        DrawGaugeMarkers(gauge, marker_kind, marker_value);
    }
}

void qiHUDElement::DrawGaugeFrame(const sGauge& gauge)
{
    E& engine = E::Instance();
    const float alpha = HighlightAlpha(gauge.m_highlighted);
    engine.SetColour(gauge.m_colour);
    engine.SetAlpha(alpha);
    const float length = gauge.m_length - (gauge.m_style == 3 && gauge.m_tab ? 8 : 0);
    if (gauge.m_tab) {
        DrawBar(gauge.m_x, gauge.m_y, length, gauge.m_highlighted, sprite_tab_end, sprite_tab_middle);
    }
    float bar_start = gauge.m_x;
    float bar_length = length;
    if (gauge.m_icon != 0) {
        // The same offsets as in GaugeStart, which puts the first segment 16 further on.
        const float icon_x = (gauge.m_tab ? gauge.m_x - 8 : gauge.m_x) + 12;
        if (gauge.m_highlighted) {
            DrawSprite(icon_x, gauge.m_y, sprite_icon_back, 0, 0);
        }
        if (gauge.m_style == 1) {
            DrawSprite(icon_x, gauge.m_y, sprite_icon_back_style_1, 0, 0);
        }
        // The icon is drawn at full alpha whether highlighted or not, and the frame's alpha is put
        // back after it.
        engine.SetAlpha(1);
        DrawSprite(icon_x, gauge.m_y, gauge.m_icon, 0, 0);
        engine.SetAlpha(alpha);
        bar_start = icon_x + 15.5f;
        // Cuts the line's start for the icon but keeps its end. For a gauge at 100 with length 200
        // and style 1, the line ends at 312 with or without icon and tab.
        bar_length = (gauge.m_tab ? length + 8 : length) - 27.5f;
    }
    if (gauge.m_style == 1) {
        BetweenSprites(
            [&] { DrawUntexturedLine(bar_start - 0.75f, gauge.m_y, bar_start + bar_length + 12, gauge.m_y); });
    }
}

void qiHUDElement::DrawGaugeMarkers(const sGauge& gauge, int kind, float value)
{
    if (kind == 0) {
        return;
    }
    E& engine = E::Instance();
    engine.SetColour(gauge.m_colour);
    engine.SetAlpha(HighlightAlpha(gauge.m_highlighted));
    // Uses the segments' own scale, so a marker lines up with the fill: a start of 120 and a
    // usable length of 176 put 0.5 at 208. The value is not clamped, and one above 1 lands beyond
    // the gauge.
    const float x = GaugeStart(gauge) + GaugeUsableLength(gauge) * value;
    // Kind 1 draws the upper marker, kind 2 the lower, and other kinds but 0 draw both.
    if (kind != 2) {
        DrawSprite(x, gauge.m_y - 14, sprite_marker_upper, 0, 0);
    }
    if (kind != 1) {
        DrawSprite(x, gauge.m_y + 14, sprite_marker_lower, 0, 0);
    }
}

void qiHUDElement::DrawGaugeSegment(const sGauge& gauge, int index, float alpha)
{
    const float x = GaugeStart(gauge) + GaugePitch(gauge) * static_cast<float>(index);
    DrawBarSprite(x, GaugeSegmentY(gauge), GaugeStyle(gauge).m_segment_sprite, alpha);
}

void qiHUDElement::DrawGaugeCap(const sGauge& gauge)
{
    // The position just after the last segment: 22 segments at a step of 8 from 120 put the cap at
    // 296.
    const float x = GaugeStart(gauge) + GaugePitch(gauge) * static_cast<float>(GaugeSegmentCount(gauge));
    DrawBarSprite(x, GaugeSegmentY(gauge) + 1, GaugeStyle(gauge).m_end_sprite, 1);
}

void qiHUDElement::MeasureText(int font, const KcString& text, float& width, float& height)
{
    const sFont& kit = Font(font);
    // Font 0 has fixed cells, so ten characters of width 8 measure 80. A font that is not loaded
    // is measured the same way, although DrawKitText then draws nothing.
    if (font == 0 || !kit.m_p_font) {
        width = static_cast<float>(text.Length()) * kit.m_cell_width;
        height = kit.m_line_height;
        return;
    }
    kit.m_p_font->GetTextSize(text, width, height);
}

void qiHUDElement::DrawText(int font, int level, float x, float y, const KcString& text, int alignment,
                            int vertical_alignment)
{
    DrawKitText(font, level, x, y, text, alignment, vertical_alignment, nullptr);
}

float qiHUDElement::DrawTextClipped(int font, int level, float x, float y, float clip_left, float clip_right,
                                    const KcString& text)
{
    // An empty or reversed clip range returns 0, not the end of the text.
    if (!(clip_right > clip_left)) {
        return 0;
    }
    const sClip clip{clip_left, clip_right};
    DrawKitText(font, level, x, y, text, A_Left, VA_Top, &clip);
    float width = 0, height = 0;
    MeasureText(font, text, width, height);
    // The end of the whole text, not of its visible part: from 50 with a width of 120 it is 170,
    // whatever the clip cut away.
    return x + width;
}

void qiHUDElement::Begin3DLines(float near_cue, float far_cue, float alpha_min, float alpha_max, float width_min,
                                float width_max, bool thin_only)
{
    sLineKit& kit = line_kit;
    kit.m_near_cue = near_cue;
    kit.m_far_cue = far_cue;
    // The two cues must differ, or this divides by zero.
    kit.m_cue_scale = 1 / (far_cue - near_cue);
    kit.m_alpha_min = alpha_min;
    kit.m_alpha_max = alpha_max;
    kit.m_width_min = width_min;
    kit.m_width_max = width_max;
    E& engine = E::Instance();
    engine.SetTextureImage(nullptr);
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    // Stays pushed until End3DLines pops it, so each Begin3DLines needs its End3DLines.
    engine.Push(E::D_Camera);
    engine.SetPixelCamera();
    kit.m_near_plane = engine.NearClipPlane();
    const E::sViewport& viewport = engine.Viewport();
    // Includes the viewport's offset, because the line ends arrive in viewport pixels and
    // ClipToNearPlane mirrors them about this point.
    kit.m_centre_x = static_cast<float>(viewport.m_x) + static_cast<float>(viewport.m_width) / 2;
    kit.m_centre_y = static_cast<float>(viewport.m_y) + static_cast<float>(viewport.m_height) / 2;
    kit.m_thin.Clear(false);
    kit.m_colours.Clear(false);
    // White is listed as entry 0 from the start, so lines drawn before SetColour3D have a colour
    // to refer to.
    m_line_colour_3d = KcColour::White();
    kit.m_colours.Add(m_line_colour_3d);
    engine.SetColour(m_line_colour_3d);
    kit.m_thick = qcHUD::m_use_thick_lines && !thin_only;
    engine.Begin(E::PT_TriangleList);
}

void qiHUDElement::SetColour3D(const KcColour& colour)
{
    // Compared with the current colour alone, so the list grows only on a change, though switching
    // back and forth between two colours adds an entry each time.
    if (colour == m_line_colour_3d) {
        return;
    }
    line_kit.m_colours.Add(colour);
    m_line_colour_3d = colour;
    E::Instance().SetColour(colour);
}

void qiHUDElement::Line3D(const float* start, const float* end, float start_factor, float end_factor)
{
    if (!start || !end) {
        return;
    }
    sLineKit& kit = line_kit;
    sLineEnd s{start[0], start[1], start[2], 0, 0};
    sLineEnd e{end[0], end[1], end[2], 0, 0};
    // Dropped only when both ends lie beyond the far cue or both before the near plane; a line
    // crossing either limit is kept. This also leaves at most one end for the clipping below.
    if ((s.m_z > kit.m_far_cue && e.m_z > kit.m_far_cue) || (s.m_z < kit.m_near_plane && e.m_z < kit.m_near_plane)) {
        return;
    }
    if (s.m_z < kit.m_near_plane) {
        ClipToNearPlane(s, e);
    } else if (e.m_z < kit.m_near_plane) {
        ClipToNearPlane(e, s);
    }
    float ux = e.m_x - s.m_x, uy = e.m_y - s.m_y;
    const float length = std::sqrt(ux * ux + uy * uy);
    // Too short a line has no usable direction and would make the inverse length blow up; the
    // negated test catches a length that is not a number too.
    if (!(length >= 1e-6f)) {
        return;
    }
    const float inverse_length = 1 / length;
    ux *= inverse_length;
    uy *= inverse_length;
    // Cued after clipping, so an end that was moved gets the alpha and width of the near plane.
    DepthCue(s, start_factor);
    DepthCue(e, end_factor);
    // A band with its fringe reaches three widths to each side of the line. Below one pixel at
    // both ends it would hardly show, so a plain line is used.
    if (kit.m_thick && (3 * s.m_width >= 1 || 3 * e.m_width >= 1)) {
        AppendBand(s, e, ux, uy);
        return;
    }
    kit.m_thin.Add(sThinLine{s.m_x, s.m_y, depth, e.m_x, e.m_y, depth, s.m_alpha, e.m_alpha,
                             static_cast<int>(kit.m_colours.Count()) - 1});
}

void qiHUDElement::End3DLines()
{
    E& engine = E::Instance();
    // Submits the bands before the line list is opened.
    engine.End();
    const sLineKit& kit = line_kit;
    if (kit.m_thin.Count() != 0) {
        const float global = engine.GlobalAlpha();
        engine.Begin(E::PT_LineList);
        for (unsigned i = 0; i < kit.m_thin.Count(); ++i) {
            const sThinLine& line = kit.m_thin[i];
            // A stored -1 turns into the largest unsigned value and so fails the range test below.
            const unsigned index = static_cast<unsigned>(line.m_colour);
            // A line drawn without Begin3DLines has no listed colour.
            const KcColour& c = index < kit.m_colours.Count() ? kit.m_colours[index] : m_line_colour_3d;
            engine.AddVertex(
                E::sVertex{line.m_x0, line.m_y0, line.m_z0, {c.r, c.g, c.b, line.m_alpha0 * global, 0, 0}});
            engine.AddVertex(
                E::sVertex{line.m_x1, line.m_y1, line.m_z1, {c.r, c.g, c.b, line.m_alpha1 * global, 0, 0}});
        }
        engine.End();
    }
    engine.Pop();
}

void qiHUDElement::DrawScanLines(float x0, float y0, float x1, float y1, float strength)
{
    // One line for every two pixels, so a height of 100 gives 50; a reversed or empty area gives
    // none.
    const unsigned lines = WholeCount((y1 - y0) / 2);
    // A new starting point in the random table on each call makes the lines flicker from frame to
    // frame.
    const unsigned first = static_cast<unsigned>(KRand()) % random_count;
    const float scale = strength * E::Instance().GlobalAlpha();
    BeginUntexturedBlended(E::PT_LineList);
    for (unsigned i = 0; i < lines; ++i) {
        const float y = y0 + 2 * static_cast<float>(i);
        const float alpha = scale * RandomValue(first + i);
        AddLineVertex(x0, y, alpha);
        AddLineVertex(x1, y, alpha);
    }
    E::Instance().End();
}

void qiHUDElement::DrawPanelBackdrop(float fade)
{
    E& engine = E::Instance();
    const KcColour previous = engine.Colour();
    const float f = Clamp01(fade);
    const sScreen screen = Screen();
    const float W = screen.m_width, H = screen.m_height;
    const float global = engine.GlobalAlpha();

    KcColour shade = hud_colour;
    shade *= 0.15f;
    engine.SetColour(shade);
    BeginUntexturedBlended(E::PT_TriangleStrip);
    // Multiplied by the global alpha here because AddLineVertex takes the alpha as it is.
    const float backdrop = 0.5f * f * global;
    AddLineVertex(0, 0, backdrop);
    AddLineVertex(0, H, backdrop);
    AddLineVertex(W, 0, backdrop);
    AddLineVertex(W, H, backdrop);
    engine.End();

    engine.SetColour(hud_colour);
    // The grid dims as the panel opens: 0.2 at fade 0, 0.12 halfway and 0.04 when fully open.
    const float grid = ((1 - f) * 0.2f + f * 0.04f) * global;
    engine.Begin(E::PT_LineList);
    // The fade also limits the number of lines, so the grid grows from the top and the left. With
    // H of 800, a fade of 0.5 draws 25 rows, the last at 384.
    for (unsigned i = 0, n = WholeCount(f * H / 16); i < n; ++i) {
        AddLineVertex(0, 16 * static_cast<float>(i), grid);
        AddLineVertex(W, 16 * static_cast<float>(i), grid);
    }
    for (unsigned i = 0, n = WholeCount(f * W / 16); i < n; ++i) {
        AddLineVertex(16 * static_cast<float>(i), 0, grid);
        AddLineVertex(16 * static_cast<float>(i), H, grid);
    }
    engine.End();

    // The band travels from just above the screen to its bottom every three seconds: with H of 600
    // it is at 280 halfway through.
    const float y = (H + 40) * static_cast<float>(KnTimeWin32::GameTime() % 3000) / 3000.0f - 40;
    shade *= f;
    engine.SetColour(shade);
    engine.Begin(E::PT_TriangleStrip);
    // Pairs of row offset and alpha: a slow rise over 37 pixels and a sharp drop over the last 3,
    // on the leading edge as the band moves down.
    const float band[3][2] = {{0, 0}, {37, global}, {40, 0}};
    for (const auto& row : band) {
        AddLineVertex(0, y + row[0], row[1]);
        AddLineVertex(W, y + row[0], row[1]);
    }
    engine.End();
    engine.SetColour(previous);
}

void qiHUDElement::DrawHitFlash(float x0, float y0, float x1, float y1, const float* intensities)
{
    const float w = x1 - x0, h = y1 - y0, c = (x0 + x1) / 2;
    // Lines in each half, two pixels apart: a height of 200 gives 50. Halving the whole count
    // drops an odd line.
    const unsigned n = WholeCount(h / 2) / 2;
    if (n == 0 || !intensities) {
        return;
    }
    // The sideways step for each line that brings the slanting anchors from the centre to the edge
    // in one half. For 400 by 200 it is 4, and 50 lines cover 200.
    const float s = 2 * w / h;
    const unsigned random_start = static_cast<unsigned>(KRand()) % random_count;
    // Names the cells of a three by three grid row by row; they index the intensities, so the
    // caller must pass nine values.
    enum
    {
        TL,
        TC,
        TR,
        ML,
        C,
        MR,
        BL,
        BC,
        BR
    };
    BeginUntexturedBlended(E::PT_LineList);
    // In the upper half the second and fourth anchors spread from the centre to the sides, and in
    // the lower half they close again, so the blending follows a diamond.
    AddFlashHalf(0, n, {0, c, c, c, w}, {0, -s, 0, s, 0}, intensities, {TL, TC, TC, TC, TR}, {ML, ML, C, MR, MR},
                 random_start);
    AddFlashHalf(n, n, {0, 0, c, w, w}, {0, s, 0, -s, 0}, intensities, {ML, ML, C, MR, MR}, {BL, BC, BC, BC, BR},
                 random_start);
    E::Instance().End();
}

void qiHUDElement::DrawScreenFrame()
{
    const KiTextureImage* lcd = Texture(lcd_texture).Image();
    // The band is as wide as the texture, so without an image or with a zero width there is
    // nothing to draw.
    const float tw = lcd ? static_cast<float>(lcd->Width()) : 0;
    if (!(tw > 0)) {
        return;
    }
    E& engine = E::Instance();
    const KcColour previous = engine.Colour();
    const sScreen screen = Screen();
    engine.SetTextureImage(nullptr);
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetColour(KcColour::Black());
    // The first pass darkens the edges without a texture; the second lays the textured green over
    // it, so their order matters.
    DrawFrameBands(screen.m_width, screen.m_height, tw);
    engine.SetTexture(Texture(lcd_texture));
    engine.SetColour(0.0f, 0.5f, 0.0f);
    DrawFrameBands(screen.m_width, screen.m_height, tw);
    engine.SetTextureImage(nullptr);
    engine.SetColour(previous);
}
