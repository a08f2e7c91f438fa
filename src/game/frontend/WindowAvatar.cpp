/*
 * Turns frames and segmented bars into textured quads and writes them into the engine's open
 * triangle list. A frame or bar is first split into pieces with exclusive right and bottom edges;
 * each piece is then made inclusive, clipped, moved by the offset, widened again and written as
 * two triangles. Bars draw into a list their caller has opened, while frames open and close their
 * own, so a frame belongs outside a bar's run. Instances are counted towards one shared sheet: the
 * first loads it and works out the texture coordinates, and the last lets it go.
 */
#include "game/frontend/WindowAvatar.h"

#include "engine/gui/Geometry.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/render/VertexWriter.h"

#include <algorithm>
#include <iterator>

KM_DEFINE_CLASS(qcWindowAvatar, KcWindowAvatar);

typedef KcGraphicsEngine E;
typedef qcWindowAvatar::eDesiredOrientation O;

// The three states of a scrollbar part lie side by side, 13 texels apart (53, 66, 79) and 12 wide,
// which leaves one spare texel column between neighbours. The body and bubble strips are one texel
// tall.
const KcRect<int> qcWindowAvatar::m_scrollbar_end_neutral_int{53, 17, 65, 33};
const KcRect<int> qcWindowAvatar::m_scrollbar_end_focused_int{66, 17, 78, 33};
const KcRect<int> qcWindowAvatar::m_scrollbar_end_selected_int{79, 17, 91, 33};
const KcRect<int> qcWindowAvatar::m_scrollbar_body_neutral_int{53, 15, 65, 16};
const KcRect<int> qcWindowAvatar::m_scrollbar_body_focused_int{66, 15, 78, 16};
const KcRect<int> qcWindowAvatar::m_scrollbar_body_selected_int{79, 15, 91, 16};
const KcRect<int> qcWindowAvatar::m_scrollbar_bubble_neutral_int{53, 13, 65, 14};
const KcRect<int> qcWindowAvatar::m_scrollbar_bubble_focused_int{66, 13, 78, 14};
const KcRect<int> qcWindowAvatar::m_scrollbar_bubble_selected_int{79, 13, 91, 14};
const KcRect<int> qcWindowAvatar::m_fancy_scrollbar_end_int{0, 0, 13, 23};
const KcRect<int> qcWindowAvatar::m_fancy_scrollbar_body_int{0, 26, 13, 27};
const KcRect<int> qcWindowAvatar::m_fancy_scrollbar_bubble_int{0, 24, 13, 25};
// The corner is 7 by 7 texels and the straight piece 7 by 1, so both are equally thick and the
// straight one is stretched along its single texel row. The crossbar below is 1 by 7 and is
// stretched across instead.
const KcRect<int> qcWindowAvatar::m_fancy_border_corner_int{0, 28, 7, 35};
const KcRect<int> qcWindowAvatar::m_fancy_border_straight_int{8, 28, 15, 29};
const KcRect<int> qcWindowAvatar::m_fancy_splitter_T_piece_int{14, 0, 21, 7};
const KcRect<int> qcWindowAvatar::m_fancy_splitter_crossbar_int{14, 8, 15, 15};
// AcquireSheet fills these from the texel areas above. ReleaseSheet leaves them as they are, and
// the next first instance works them out again, as the sheet may then have another size or be
// absent.
KcRect<float> qcWindowAvatar::m_scrollbar_end_neutral;
KcRect<float> qcWindowAvatar::m_scrollbar_end_focused;
KcRect<float> qcWindowAvatar::m_scrollbar_end_selected;
KcRect<float> qcWindowAvatar::m_scrollbar_body_neutral;
KcRect<float> qcWindowAvatar::m_scrollbar_body_focused;
KcRect<float> qcWindowAvatar::m_scrollbar_body_selected;
KcRect<float> qcWindowAvatar::m_scrollbar_bubble_neutral;
KcRect<float> qcWindowAvatar::m_scrollbar_bubble_focused;
KcRect<float> qcWindowAvatar::m_scrollbar_bubble_selected;
KcRect<float> qcWindowAvatar::m_fancy_scrollbar_end;
KcRect<float> qcWindowAvatar::m_fancy_scrollbar_body;
KcRect<float> qcWindowAvatar::m_fancy_scrollbar_bubble;
KcRect<float> qcWindowAvatar::m_fancy_border_corner;
KcRect<float> qcWindowAvatar::m_fancy_border_straight;
KcRect<float> qcWindowAvatar::m_fancy_splitter_T_piece;
KcRect<float> qcWindowAvatar::m_fancy_splitter_crossbar;

const char* const qcWindowAvatar::m_gui_texture = "texture:/images/gui/gui";
KiTextureImage* qcWindowAvatar::m_p_gui_texture = nullptr;
unsigned qcWindowAvatar::m_num_instances = 0;

namespace
{
struct sMirror
{
    KcRect<float>* m_p_float;
    const KcRect<int>* m_p_int;
};

// Pairs each texture coordinate area with its texels. A new area needs an entry here as well as
// its two definitions, or its coordinates are never worked out. The table holds addresses only, so
// it does not depend on the areas being initialised before it.
const sMirror mirrors[] = {
    {&qcWindowAvatar::m_scrollbar_end_neutral, &qcWindowAvatar::m_scrollbar_end_neutral_int},
    {&qcWindowAvatar::m_scrollbar_end_focused, &qcWindowAvatar::m_scrollbar_end_focused_int},
    {&qcWindowAvatar::m_scrollbar_end_selected, &qcWindowAvatar::m_scrollbar_end_selected_int},
    {&qcWindowAvatar::m_scrollbar_body_neutral, &qcWindowAvatar::m_scrollbar_body_neutral_int},
    {&qcWindowAvatar::m_scrollbar_body_focused, &qcWindowAvatar::m_scrollbar_body_focused_int},
    {&qcWindowAvatar::m_scrollbar_body_selected, &qcWindowAvatar::m_scrollbar_body_selected_int},
    {&qcWindowAvatar::m_scrollbar_bubble_neutral, &qcWindowAvatar::m_scrollbar_bubble_neutral_int},
    {&qcWindowAvatar::m_scrollbar_bubble_focused, &qcWindowAvatar::m_scrollbar_bubble_focused_int},
    {&qcWindowAvatar::m_scrollbar_bubble_selected, &qcWindowAvatar::m_scrollbar_bubble_selected_int},
    {&qcWindowAvatar::m_fancy_scrollbar_end, &qcWindowAvatar::m_fancy_scrollbar_end_int},
    {&qcWindowAvatar::m_fancy_scrollbar_body, &qcWindowAvatar::m_fancy_scrollbar_body_int},
    {&qcWindowAvatar::m_fancy_scrollbar_bubble, &qcWindowAvatar::m_fancy_scrollbar_bubble_int},
    {&qcWindowAvatar::m_fancy_border_corner, &qcWindowAvatar::m_fancy_border_corner_int},
    {&qcWindowAvatar::m_fancy_border_straight, &qcWindowAvatar::m_fancy_border_straight_int},
    {&qcWindowAvatar::m_fancy_splitter_T_piece, &qcWindowAvatar::m_fancy_splitter_T_piece_int},
    {&qcWindowAvatar::m_fancy_splitter_crossbar, &qcWindowAvatar::m_fancy_splitter_crossbar_int}};

// The enumeration is an int underneath and can carry other values, so this is the check that must
// pass before an orientation indexes corner_edges.
bool Drawable(O orientation)
{
    return orientation >= O::DO_AsOnSheet && orientation <= O::DO_QuarterAnticlockwise;
}

// The far end of a symmetric element; an orientation that draws nothing
// stays one.
O HalfTurned(O orientation)
{
    // DO_QuarterClockwise gives (1 + 2) % 4 = 3, DO_QuarterAnticlockwise, and the other way round.
    // Without the check, a value such as 5 would wrap to 3 and begin to draw.
    return Drawable(orientation) ? static_cast<O>((orientation + 2) % 4) : orientation;
}

// Which edge of the texture area each corner of the quad takes: for the
// corners top-left, top-right, bottom-left and bottom-right, whether u is
// the right edge and whether v is the bottom one.
struct sCornerEdges
{
    bool m_right[4];
    bool m_bottom[4];
};

// Indexed by orientation. In the second row, a quarter clockwise, the top-right corner takes the
// left and top edges, so the sheet's top-left corner lands there. In that row v runs backwards
// from left to right, while u runs forwards from top to bottom.
const sCornerEdges corner_edges[4] = {{{false, true, false, true}, {false, false, true, true}},
                                      {{false, false, true, true}, {true, false, true, false}},
                                      {{true, false, true, false}, {true, true, false, false}},
                                      {{true, true, false, false}, {false, true, false, true}}};

// A turned axis runs its texture backwards. A device without a pixel offset
// samples each pixel at its corner, on a texel boundary, which backwards is
// the texel beyond: a piece turned one texel off the pieces beside it. A
// quarter of a pixel's texels back keeps every sample inside its own texel
// whether the device samples pixels at their corners or their centres.
void PullBack(float (&t)[2], int pixels)
{
    if (pixels > 0) {
        // In texels, a span of 28 to 35 over 7 pixels moves back by 0.25. Read backwards from
        // pixel corners it samples 34.75 down to 28.75, and from pixel centres 34.25 down to
        // 28.25; both hit texels 34 to 28. Unmoved, the first corner sample would be 35, outside
        // the span.
        const float quarter = (t[1] - t[0]) / static_cast<float>(pixels) * 0.25f;
        t[0] -= quarter;
        t[1] -= quarter;
    }
}

// Shifts just the axes that corner_edges runs backwards: both for a half turn, v for a quarter
// clockwise and u for a quarter anticlockwise. The two must be changed together.
void PullBackTurnedAxes(float (&u)[2], float (&v)[2], const KcRect<int>& area, O orientation)
{
    const bool quarter_turn = orientation == O::DO_QuarterClockwise || orientation == O::DO_QuarterAnticlockwise;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (orientation == O::DO_HalfTurn || orientation == O::DO_QuarterAnticlockwise) {
        // After a quarter turn u runs down the screen and v across it, so the pixel count has to
        // come from the other side of the rectangle.
        PullBack(u, quarter_turn ? height : width);
    }
    if (orientation == O::DO_HalfTurn || orientation == O::DO_QuarterClockwise) {
        PullBack(v, quarter_turn ? width : height);
    }
}

// A piece of a frame: a texture area laid out from (0, 0), its texture area
// on the sheet and its orientation.
struct sPiece
{
    KcRect<int> m_rect;
    const KcRect<float>* m_p_texture;
    O m_orientation;
};

// Each piece converted to a GUI area and clipped, in the open primitive.
void DrawPieceRun(E& engine, const sPiece* pieces, std::size_t count, const KcRect<int>& clip,
                  const KcPoint<int>& offset, KiTextureImage* texture)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Works on a copy, as the conversion changes the area in place and the pieces are const.
        // Clipping compares inclusive edges, so clip must be inclusive too by the time it gets
        // here.
        KcRect<int> rect = pieces[i].m_rect;
        qcWindowAvatar::TextureAreaToGUIArea(rect);
        qcWindowAvatar::DrawClippedElement(engine, rect, clip, offset, texture, *pieces[i].m_p_texture,
                                           pieces[i].m_orientation);
    }
}

void DrawPieces(const sPiece* pieces, std::size_t count, const KcRect<int>& clip, const KcPoint<int>& offset,
                KiTextureImage* texture)
{
    E& engine = E::Instance();
    qcWindowAvatar::BeginElementDrawing(engine);
    DrawPieceRun(engine, pieces, count, clip, offset, texture);
    qcWindowAvatar::EndElementDrawing(engine);
}
}  // namespace

qcWindowAvatar::qcWindowAvatar(KcWindow* window) : KcWindowAvatar(window)
{
    AcquireSheet();
}

// The copy counts as an instance of its own, because its destructor releases the sheet like any
// other. The kept border vertices are not copied; the new avatar starts with a default-constructed
// store.
qcWindowAvatar::qcWindowAvatar(const qcWindowAvatar& other) : KcWindowAvatar(other)
{
    AcquireSheet();
}

qcWindowAvatar::~qcWindowAvatar()
{
    ReleaseSheet();
}

qcWindowAvatar* qcWindowAvatar::Clone() const
{
    return new qcWindowAvatar(*this);
}

void qcWindowAvatar::AcquireSheet()
{
    // The count goes up even when the sheet cannot be created. Later instances then return here
    // without another attempt, until the count has dropped to zero and a new first instance comes
    // along.
    if (m_num_instances++ > 0) {
        return;
    }
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    m_p_gui_texture =
        device ? device->CreateTextureImage(m_gui_texture, KcString(), E::TT_Colour, E::TQ_High, false) : nullptr;
    if (m_p_gui_texture) {
        m_p_gui_texture->IncRef();
    }
    // This runs without a texture as well, and sets the coordinates to zero rather than leaving
    // those of an earlier sheet.
    for (const sMirror& mirror : mirrors) {
        *mirror.m_p_float = IntToFloatTextureAreas(m_p_gui_texture, *mirror.m_p_int);
    }
}

void qcWindowAvatar::ReleaseSheet()
{
    if (--m_num_instances > 0) {
        return;
    }
    if (m_p_gui_texture) {
        m_p_gui_texture->DecRef();
        // Cleared so that no pointer to the released sheet is left while there are no instances.
        m_p_gui_texture = nullptr;
    }
}

KcColour qcWindowAvatar::BrightOrange()
{
    return KcColour(1.0f, 0.859f, 0.278f);
}

KcColour qcWindowAvatar::Orange()
{
    return KcColour(1.0f, 0.749f, 0.0f);
}

KcColour qcWindowAvatar::DimmedOrange()
{
    // Orange at 0.6 of its strength: 0.749 * 0.6 = 0.4494.
    return KcColour(0.6f, 0.4494f, 0.0f);
}

// Has to come before the elements, since DrawElement copies the current colour and alpha into
// every vertex it writes. The blend is additive, so pieces that overlap would show brighter where
// they meet; the layouts here therefore place them edge to edge.
void qcWindowAvatar::BeginElementDrawing(KcGraphicsEngine& engine)
{
    engine.SetZTest(E::ZT_None);
    engine.SetZWrite(false);
    engine.SetCull(E::C_None);
    engine.SetBlend(E::B_AlphaPlusOne);
    engine.SetAlpha(1.0f);
    engine.SetColour(1.0f, 1.0f, 1.0f);
    engine.Begin(E::PT_TriangleList);
}

// Closes the list only. The depth, cull and blend settings made at the start are not put back
// here, so whoever draws next has to set its own.
void qcWindowAvatar::EndElementDrawing(KcGraphicsEngine& engine)
{
    engine.End();
}

// Expects an open triangle list and a GUI area with inclusive edges. An orientation that draws
// nothing returns before the texture is bound, so it leaves the engine's state alone too.
void qcWindowAvatar::DrawElement(KcGraphicsEngine& engine, KiTextureImage* texture, const KcRect<int>& gui_area,
                                 const KcRect<float>& texture_area, const eDesiredOrientation& orientation)
{
    if (!Drawable(orientation)) {
        return;
    }
    BindElementTexture(engine, texture);
    float u[2] = {texture_area.left, texture_area.right};
    float v[2] = {texture_area.top, texture_area.bottom};
    if (texture) {
        // Strips one texel thick sample that texel alone.
        const float* texel = texture->TexelOffset();
        const float width = u[1] - u[0];
        if (width > 0.0f && width < 2.0f * texel[0]) {
            u[1] -= texel[0];
        }
        if (v[1] - v[0] < 2.0f * texel[1]) {
            v[1] -= texel[1];
        }
    }
    // The caller's area is const, so a copy is widened. With exclusive edges the quad reaches the
    // far side of its last pixel: GUI columns 0 to 6 become x from 0 to 7.
    KcRect<int> area = gui_area;
    GUIAreaToTextureArea(area);
    // Comes after the trimming, so that the shift is measured on the span that is really drawn. A
    // strip trimmed down to a single coordinate has no span left and stays where it is.
    PullBackTurnedAxes(u, v, area, orientation);
    const float x[2] = {static_cast<float>(area.left), static_cast<float>(area.right)};
    const float y[2] = {static_cast<float>(area.top), static_cast<float>(area.bottom)};
    const sCornerEdges& edges = corner_edges[orientation];
    // Corners top-left, top-right, bottom-left, bottom-right, written
    // straight into the list.
    float cu[4], cv[4];
    for (int c = 0; c < 4; ++c) {
        cu[c] = u[edges.m_right[c]];
        cv[c] = v[edges.m_bottom[c]];
    }
    const E::sVertexState& s = engine.State().m_vertex;
    __m128 position_red[4], green_to_u[4];
    for (int c = 0; c < 4; ++c) {
        // Bit 0 of c picks the right column and bit 1 the bottom row, so corner 2 is x[0], y[1].
        // The two vectors and cv together hold nine floats a corner, in the order x, y, z, red,
        // green, blue, alpha, u, v.
        position_red[c] = _mm_setr_ps(x[c & 1], y[c >> 1], 0.1f, s.m_r);
        green_to_u[c] = _mm_setr_ps(s.m_g, s.m_b, s.m_alpha, cu[c]);
    }
    // Both triangles use corners 1 and 2, so they share the diagonal from top-right to bottom-left
    // and cover the rectangle without a gap or an overlap.
    KWriteQuad(engine.AppendVertices(6), position_red, green_to_u, cv, {0, 1, 2, 2, 1, 3});
}

void qcWindowAvatar::BindElementTexture(E& engine, KiTextureImage* texture)
{
    // Bound once for a run of elements: rebinding counts and marks the state.
    const E::sTexture& bound = engine.PolygonState().m_texture;
    if (bound.Image() != texture) {
        engine.SetTextureImage(texture);
    }
    if (bound.m_filter != E::TF_None) {
        engine.SetTextureFilter(E::TF_None);
    }
}

// The GUI area and the clip are in the same coordinates, before the offset; the offset is added
// only to what is left after clipping.
void qcWindowAvatar::DrawClippedElement(KcGraphicsEngine& engine, const KcRect<int>& gui_area, const KcRect<int>& clip,
                                        const KcPoint<int>& offset, KiTextureImage* texture,
                                        const KcRect<float>& texture_area, const eDesiredOrientation& orientation)
{
    using namespace KnWindowGeometry;
    if (!Intersects(gui_area, clip)) {
        return;
    }
    const KcRect<int> clipped = Intersection(gui_area, clip);
    KcRect<float> area = texture_area;
    // An area wholly inside the clip keeps its texture coordinates exactly as given, with no
    // rounding from the division below.
    if (!(clipped == gui_area)) {
        // With inclusive edges an area one pixel wide has right equal to left, so the least
        // divisor is 1 to avoid dividing by zero.
        const float w = static_cast<float>(std::max(gui_area.right - gui_area.left, 1));
        const float h = static_cast<float>(std::max(gui_area.bottom - gui_area.top, 1));
        const float du = texture_area.right - texture_area.left;
        const float dv = texture_area.bottom - texture_area.top;
        area.left = texture_area.left + du * static_cast<float>(clipped.left - gui_area.left) / w;
        area.right = texture_area.left + du * static_cast<float>(clipped.right - gui_area.left) / w;
        area.top = texture_area.top + dv * static_cast<float>(clipped.top - gui_area.top) / h;
        area.bottom = texture_area.top + dv * static_cast<float>(clipped.bottom - gui_area.top) / h;
    }
    DrawElement(engine, texture, Offset(clipped, offset), area, orientation);
}

// Call it between BeginElementDrawing and EndElementDrawing. The clip has exclusive edges like the
// area, and a copy is converted before use.
void qcWindowAvatar::DrawHorizontalSegmentedElement(
    KcGraphicsEngine& engine, const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
    KiTextureImage* texture, const KcRect<int>& left, const eDesiredOrientation& left_orientation,
    const KcRect<int>& middle, const eDesiredOrientation& middle_orientation, const KcRect<int>& right,
    const eDesiredOrientation& right_orientation)
{
    // The widths are those on screen after turning. A scrollbar end of 12 by 16 texels turned a
    // quarter takes 16 pixels, so two of them on an area from 0 to 100 give pieces 0 to 16, 16 to
    // 84 and 84 to 100. An end whose orientation draws nothing still takes up its unturned width,
    // which stays blank.
    const int wl = TextureWidth(left, left_orientation);
    const int wr = TextureWidth(right, right_orientation);
    const KcRect<float> areas[3] = {IntToFloatTextureAreas(texture, left), IntToFloatTextureAreas(texture, middle),
                                    IntToFloatTextureAreas(texture, right)};
    const sPiece pieces[3] = {{{area.left, area.top, area.left + wl, area.bottom}, &areas[0], left_orientation},
                              {{area.left + wl, area.top, area.right - wr, area.bottom}, &areas[1], middle_orientation},
                              {{area.right - wr, area.top, area.right, area.bottom}, &areas[2], right_orientation}};
    KcRect<int> gui_clip = clip;
    TextureAreaToGUIArea(gui_clip);
    DrawPieceRun(engine, pieces, 3, gui_clip, offset, texture);
}

void qcWindowAvatar::DrawSymmetricHorizontalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area,
                                                             const KcRect<int>& clip, const KcPoint<int>& offset,
                                                             KiTextureImage* texture, const KcRect<int>& end,
                                                             const eDesiredOrientation& end_orientation,
                                                             const KcRect<int>& middle,
                                                             const eDesiredOrientation& middle_orientation)
{
    DrawHorizontalSegmentedElement(engine, area, clip, offset, texture, end, end_orientation, middle,
                                   middle_orientation, end, HalfTurned(end_orientation));
}

void qcWindowAvatar::DrawVerticalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area,
                                                  const KcRect<int>& clip, const KcPoint<int>& offset,
                                                  KiTextureImage* texture, const KcRect<int>& top,
                                                  const eDesiredOrientation& top_orientation, const KcRect<int>& middle,
                                                  const eDesiredOrientation& middle_orientation,
                                                  const KcRect<int>& bottom,
                                                  const eDesiredOrientation& bottom_orientation)
{
    // The same split going down. A fancy scrollbar end is 23 texels tall as on the sheet, so an
    // area from 0 to 100 is divided at 23 and 77.
    const int ht = TextureHeight(top, top_orientation);
    const int hb = TextureHeight(bottom, bottom_orientation);
    const KcRect<float> areas[3] = {IntToFloatTextureAreas(texture, top), IntToFloatTextureAreas(texture, middle),
                                    IntToFloatTextureAreas(texture, bottom)};
    const sPiece pieces[3] = {{{area.left, area.top, area.right, area.top + ht}, &areas[0], top_orientation},
                              {{area.left, area.top + ht, area.right, area.bottom - hb}, &areas[1], middle_orientation},
                              {{area.left, area.bottom - hb, area.right, area.bottom}, &areas[2], bottom_orientation}};
    // Unlike the horizontal run's, the clip is taken as it comes.
    DrawPieceRun(engine, pieces, 3, clip, offset, texture);
}

void qcWindowAvatar::DrawSymmetricVerticalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area,
                                                           const KcRect<int>& clip, const KcPoint<int>& offset,
                                                           KiTextureImage* texture, const KcRect<int>& end,
                                                           const eDesiredOrientation& end_orientation,
                                                           const KcRect<int>& middle,
                                                           const eDesiredOrientation& middle_orientation)
{
    DrawVerticalSegmentedElement(engine, area, clip, offset, texture, end, end_orientation, middle, middle_orientation,
                                 end, HalfTurned(end_orientation));
}

void qcWindowAvatar::DrawBorder(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                                const int& thickness, KiTextureImage* texture, const KcRect<float>& corner,
                                const KcRect<float>& straight)
{
    // The null pointer selects the private overload that does the work, and tells it to make the
    // vertices afresh.
    DrawBorder(area, clip, offset, thickness, texture, corner, straight, nullptr);
}

void qcWindowAvatar::DrawBorder(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                                const int& thickness, KiTextureImage* texture, const KcRect<float>& corner,
                                const KcRect<float>& straight, tKeptBorder& kept)
{
    DrawBorder(area, clip, offset, thickness, texture, corner, straight, &kept);
}

void qcWindowAvatar::DrawBorder(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                                const int& thickness, KiTextureImage* texture, const KcRect<float>& corner,
                                const KcRect<float>& straight, tKeptBorder* kept)
{
    // Only the right and bottom of the area are read; its left and top do not move the frame,
    // which is placed by the offset. The sheet holds a top-left corner and a right-hand side, and
    // the other corners and sides are turns of those. With thickness 7 and an area of 200 by 100,
    // the top side spans x from 7 to 193 and the right side y from 7 to 93.
    const int t = thickness, w = area.right, h = area.bottom;
    const sPiece pieces[] = {{{0, 0, t, t}, &corner, O::DO_AsOnSheet},
                             {{w - t, 0, w, t}, &corner, O::DO_QuarterClockwise},
                             {{0, h - t, t, h}, &corner, O::DO_QuarterAnticlockwise},
                             {{w - t, h - t, w, h}, &corner, O::DO_HalfTurn},
                             {{0, t, t, h - t}, &straight, O::DO_HalfTurn},
                             {{t, 0, w - t, t}, &straight, O::DO_QuarterAnticlockwise},
                             {{w - t, t, w, h - t}, &straight, O::DO_AsOnSheet},
                             {{t, h - t, w - t, h}, &straight, O::DO_QuarterClockwise}};
    E& engine = E::Instance();
    BeginElementDrawing(engine);
    // Captures locals by reference, so it is valid only during this call and must not be stored.
    const auto make = [&] { DrawPieceRun(engine, pieces, std::size(pieces), clip, offset, texture); };
    if (!kept) {
        make();
        EndElementDrawing(engine);
        return;
    }
    // Read after BeginElementDrawing, so the inputs hold the colour and alpha that the vertices
    // will carry. The texel sizes belong to them because DrawElement trims thin strips by those
    // amounts. Whatever else comes to affect the vertices has to be added to the inputs, or stale
    // ones would be reused.
    const E::sVertexState& s = engine.State().m_vertex;
    const float* texel = texture ? texture->TexelOffset() : nullptr;
    const sBorderInputs inputs{
        texture, area,  clip,  offset,    t, corner, straight, {texel ? texel[0] : 0.0f, texel ? texel[1] : 0.0f},
        s.m_r,   s.m_g, s.m_b, s.m_alpha, 0};
    // Every piece drawn binds the sheet; copied pieces bind it as well.
    if (kept->Add(engine, inputs, make) && !kept->Empty()) {
        // Leaves the same texture bound as drawing the pieces would, for whatever follows. With
        // nothing kept there was no piece to draw, and the binding is left alone.
        BindElementTexture(engine, texture);
    }
    EndElementDrawing(engine);
}

void qcWindowAvatar::DrawSplitterWindow(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                                        const int& thickness, const int& split, KiTextureImage* texture,
                                        const KcRect<float>& corner, const KcRect<float>& straight,
                                        const KcRect<float>& t_piece, const KcRect<float>& crossbar)
{
    // The divider takes the rows from s - t to s, and each side is broken there to make room for a
    // T piece. With t = 7, s = 50 and h = 100, the sides run from 7 to 43 and from 50 to 93, and
    // the divider from 43 to 50. No side gets a negative length as long as split lies between 2t
    // and h - t.
    const int t = thickness, w = area.right, h = area.bottom, s = split;
    const sPiece pieces[] = {{{0, 0, t, t}, &corner, O::DO_AsOnSheet},
                             {{w - t, 0, w, t}, &corner, O::DO_QuarterClockwise},
                             {{0, h - t, t, h}, &corner, O::DO_QuarterAnticlockwise},
                             {{w - t, h - t, w, h}, &corner, O::DO_HalfTurn},
                             {{0, t, t, s - t}, &straight, O::DO_HalfTurn},
                             {{0, s, t, h - t}, &straight, O::DO_HalfTurn},
                             {{t, 0, w - t, t}, &straight, O::DO_QuarterAnticlockwise},
                             {{w - t, t, w, s - t}, &straight, O::DO_AsOnSheet},
                             {{w - t, s, w, h - t}, &straight, O::DO_AsOnSheet},
                             {{t, h - t, w - t, h}, &straight, O::DO_QuarterClockwise},
                             {{0, s - t, t, s}, &t_piece, O::DO_HalfTurn},
                             {{w - t, s - t, w, s}, &t_piece, O::DO_AsOnSheet},
                             {{t, s - t, w - t, s}, &crossbar, O::DO_AsOnSheet}};
    DrawPieces(pieces, std::size(pieces), clip, offset, texture);
}

// Divides by the texture's size: on a sheet 256 texels wide, a left edge of 64 becomes 0.25.
KcRect<float> qcWindowAvatar::IntToFloatTextureAreas(const KiTextureImage* texture, const KcRect<int>& area)
{
    if (!texture) {
        return KcRect<float>();
    }
    const float w = static_cast<float>(texture->Width());
    const float h = static_cast<float>(texture->Height());
    return KcRect<float>(static_cast<float>(area.left) / w, static_cast<float>(area.top) / h,
                         static_cast<float>(area.right) / w, static_cast<float>(area.bottom) / h);
}

// Changes the area in place: 0 to 7 exclusive becomes 0 to 6 inclusive, the same seven pixels.
// Apply it just once to an area, since a second pass would cut off another row and column.
void qcWindowAvatar::TextureAreaToGUIArea(KcRect<int>& area)
{
    --area.right;
    --area.bottom;
}

void qcWindowAvatar::GUIAreaToTextureArea(KcRect<int>& area)
{
    ++area.right;
    ++area.bottom;
}

// A quarter turn either way swaps the sides, so the width comes from the texel height. Other
// values, those that draw nothing included, keep the width on the sheet.
int qcWindowAvatar::TextureWidth(const KcRect<int>& area, const eDesiredOrientation& orientation)
{
    const bool turned = orientation == O::DO_QuarterClockwise || orientation == O::DO_QuarterAnticlockwise;
    return turned ? area.bottom - area.top : area.right - area.left;
}

int qcWindowAvatar::TextureHeight(const KcRect<int>& area, const eDesiredOrientation& orientation)
{
    const bool turned = orientation == O::DO_QuarterClockwise || orientation == O::DO_QuarterAnticlockwise;
    return turned ? area.right - area.left : area.bottom - area.top;
}
