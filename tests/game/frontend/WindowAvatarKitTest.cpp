// The game's window kit drawn into the recording device: element quads in
// each orientation, the texel-offset correction, clipping, segmented
// elements, the border and splitter frames, the GUI sheet's life, and the
// customisable avatar's background, text and icon by window state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Registry.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/frontend/WindowAvatar.h"
#include "game/frontend/WindowAvatarFactory.h"
#include "support/GraphicsTesting.h"
#include "support/TempFolder.h"
#include "support/TestFontFile.h"

// A texture of a chosen size and texel offset, bound directly.
class KcKitTestTexture : public KiTextureImage
{
    KM_DECLARE_CLASS(KcKitTestTexture);

public:
    KcKitTestTexture(unsigned width = 64, unsigned height = 32, float du = 0, float dv = 0)
        : m_width(width), m_height(height), m_texel_offset{du, dv}
    {}
    bool Load(KiFile*) override { return true; }
    void Default() override {}
    unsigned Width() const override { return m_width; }
    unsigned Height() const override { return m_height; }
    const float* TexelOffset() const override { return m_texel_offset; }

private:
    unsigned m_width, m_height;
    float m_texel_offset[2];
};

KM_DEFINE_CLASS(KcKitTestTexture, KiTextureImage);

namespace
{
typedef qcWindowAvatar W;
typedef qcCustomisableWindowAvatar A;
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive P;

// One drawn quad: its screen rectangle (exclusive right and bottom) and the
// texture coordinates at its four corners TL, TR, BL, BR.
struct sQuad
{
    KcRect<float> m_rect;
    KcPoint<float> m_uv[4];
};

std::vector<sQuad> QuadsOf(const P& primitive)
{
    std::vector<sQuad> quads;
    EXPECT_EQ(primitive.m_type, E::PT_TriangleList);
    EXPECT_EQ(primitive.m_vertices.size() % 6, 0u);
    for (std::size_t i = 0; i + 6 <= primitive.m_vertices.size(); i += 6) {
        const E::sVertex* v = &primitive.m_vertices[i];
        // Triangles TL, TR, BL and BL, TR, BR.
        EXPECT_EQ(v[2].m_x, v[3].m_x);
        EXPECT_EQ(v[1].m_y, v[4].m_y);
        const E::sVertex* corners[4] = {&v[0], &v[1], &v[2], &v[5]};
        sQuad quad{{v[0].m_x, v[0].m_y, v[5].m_x, v[5].m_y}, {}};
        for (int c = 0; c < 4; ++c) {
            quad.m_uv[c] = {corners[c]->m_state.m_u, corners[c]->m_state.m_v};
            EXPECT_FLOAT_EQ(corners[c]->m_z, 0.1f);
        }
        quads.push_back(quad);
    }
    return quads;
}

class WindowAvatarKit : public ::testing::Test
{
protected:
    ~WindowAvatarKit() override { KPurgeTestResources(); }

    // The vertices the kit appends between one Begin and End.
    template<class tDraw>
    std::vector<sQuad> Drawn(const tDraw& draw)
    {
        m_device->Forget();
        E& engine = E::Instance();
        W::BeginElementDrawing(engine);
        draw(engine);
        W::EndElementDrawing(engine);
        return m_device->Primitives().empty() ? std::vector<sQuad>() : QuadsOf(m_device->Primitives().back());
    }

    KcRecordingDeviceScope m_device;
    // Members, so that they outlive the engine's binding of them.
    KcKitTestTexture m_texture;
    KcKitTestTexture m_offset_texture{64, 32, 0.02f, 0.05f};
    KcKitTestTexture m_wide_texture{100, 20};
    KcKitTestTexture m_sheet_texture{128, 128};
};

// The texel a point-sampling device reads for a pixel of a drawn quad, the
// pixel sampled at its corner (at 0) or its centre (at 0.5); a sample on a
// texel boundary reads the texel after it.
std::pair<int, int> SampledTexel(const sQuad& quad, int x, int y, float at, const KiTextureImage& texture)
{
    const float fx = (static_cast<float>(x) + at - quad.m_rect.left) / (quad.m_rect.right - quad.m_rect.left);
    const float fy = (static_cast<float>(y) + at - quad.m_rect.top) / (quad.m_rect.bottom - quad.m_rect.top);
    const auto texel = [&](float KcPoint<float>::*axis, unsigned size) {
        const float tl = quad.m_uv[0].*axis, tr = quad.m_uv[1].*axis, bl = quad.m_uv[2].*axis;
        return static_cast<int>(std::floor((tl + (tr - tl) * fx + (bl - tl) * fy) * static_cast<float>(size) + 1e-3f));
    };
    return {texel(&KcPoint<float>::x, texture.Width()), texel(&KcPoint<float>::y, texture.Height())};
}

// The texel of the area that pixel (x, y) of a w x h piece shows once the
// area is turned, for areas drawn texel for pixel or stretched from one texel.
std::pair<int, int> TurnedTexel(const KcRect<int>& area, int orientation, int x, int y, int w, int h)
{
    const int across = area.right - area.left, down = area.bottom - area.top;
    const int u[4] = {x * across / w, y * across / h, across - 1 - x * across / w, across - 1 - y * across / h};
    const int v[4] = {y * down / h, down - 1 - x * down / w, down - 1 - y * down / h, x * down / w};
    return {area.left + u[orientation], area.top + v[orientation]};
}

const KcRect<float> sheet_area(0.125f, 0.25f, 0.5f, 0.75f);

TEST_F(WindowAvatarKit, AnElementIsOneQuadTurnedByItsOrientationAndOrientationFiveDrawsNothing)
{
    const float uL = sheet_area.left, vT = sheet_area.top, uR = sheet_area.right, vB = sheet_area.bottom;
    // A backwards axis runs a quarter of a pixel's texels back: u over 20
    // pixels across or 10 down, v over 10 down or 20 across.
    const float u2 = 0.375f / 20 * 0.25f, u3 = 0.375f / 10 * 0.25f, v1 = 0.5f / 20 * 0.25f, v2 = 0.5f / 10 * 0.25f;
    // TL, TR, BL, BR for orientations 0 to 3.
    const KcPoint<float> expected[4][4] = {
        {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}},
        {{uL, vB - v1}, {uL, vT - v1}, {uR, vB - v1}, {uR, vT - v1}},
        {{uR - u2, vB - v2}, {uL - u2, vB - v2}, {uR - u2, vT - v2}, {uL - u2, vT - v2}},
        {{uR - u3, vT}, {uR - u3, vB}, {uL - u3, vT}, {uL - u3, vB}}};
    for (int o = 0; o < 4; ++o) {
        const auto quads = Drawn([&](E& engine) {
            W::DrawElement(engine, &m_texture, {10, 20, 29, 29}, sheet_area, static_cast<W::eDesiredOrientation>(o));
        });
        ASSERT_EQ(quads.size(), 1u) << o;
        EXPECT_EQ(quads[0].m_rect, KcRect<float>(10, 20, 30, 30)) << "inclusive right and bottom";
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(quads[0].m_uv[c].x, expected[o][c].x) << "orientation " << o << " corner " << c;
            EXPECT_FLOAT_EQ(quads[0].m_uv[c].y, expected[o][c].y) << "orientation " << o << " corner " << c;
        }
        const P& drawn = m_device->Primitives().back();
        EXPECT_EQ(drawn.m_blend, E::B_AlphaPlusOne);
        EXPECT_FLOAT_EQ(drawn.m_vertices[0].m_state.m_r, 1.0f);
    }
    EXPECT_EQ(E::Instance().PolygonState().m_texture.m_filter, E::TF_None) << "point sampling";
    EXPECT_TRUE(
        Drawn([&](E& engine) {
            W::DrawElement(engine, &m_texture, {10, 20, 29, 29}, sheet_area, static_cast<W::eDesiredOrientation>(5));
        }).empty());
    // Every operation passes an orientation it cannot draw on as nothing.
    const auto none = static_cast<W::eDesiredOrientation>(5);
    EXPECT_TRUE(Drawn([&](E& engine) {
                    W::DrawSymmetricHorizontalSegmentedElement(engine, {0, 0, 50, 20}, {0, 0, 100, 100}, {0, 0},
                                                               &m_texture, {0, 0, 5, 20}, none, {5, 0, 6, 20}, none);
                    W::DrawClippedElement(engine, {0, 0, 9, 9}, {0, 0, 100, 100}, {0, 0}, &m_texture, sheet_area, none);
                }).empty());
}

TEST_F(WindowAvatarKit, StripsThinnerThanTwoTexelOffsetsLoseOneOffset)
{
    struct sCase
    {
        KcRect<float> m_area;
        KcRect<float> m_sampled;
    };
    const sCase cases[] = {
        {{0.1f, 0.2f, 0.13f, 0.26f}, {0.1f, 0.2f, 0.11f, 0.21f}},  // both thinner than two offsets
        {{0.1f, 0.2f, 0.15f, 0.5f}, {0.1f, 0.2f, 0.15f, 0.5f}},  // both wide enough
        {{0.1f, 0.2f, 0.1f, 0.5f}, {0.1f, 0.2f, 0.1f, 0.5f}},  // no width: u is kept
    };
    for (const sCase& c : cases) {
        const auto quads = Drawn([&](E& engine) {
            W::DrawElement(engine, &m_offset_texture, {0, 0, 9, 9}, c.m_area, {});
        });
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].m_uv[0].x, c.m_sampled.left);
        EXPECT_FLOAT_EQ(quads[0].m_uv[0].y, c.m_sampled.top);
        EXPECT_FLOAT_EQ(quads[0].m_uv[3].x, c.m_sampled.right);
        EXPECT_FLOAT_EQ(quads[0].m_uv[3].y, c.m_sampled.bottom);
    }
}

TEST_F(WindowAvatarKit, AClippedElementKeepsTheInnerPartWithItsShareOfTheTexture)
{
    const KcRect<float> whole(0, 0, 1, 1);
    // Left 5 of 19 cut: u from 5/19; moved by the offset.
    auto quads = Drawn([&](E& engine) {
        W::DrawClippedElement(engine, {0, 0, 19, 9}, {5, -10, 100, 100}, {100, 50}, &m_texture, whole, {});
    });
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].m_rect, KcRect<float>(105, 50, 120, 60));
    EXPECT_FLOAT_EQ(quads[0].m_uv[0].x, 5.0f / 19);
    EXPECT_FLOAT_EQ(quads[0].m_uv[3].x, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].m_uv[3].y, 1.0f);
    // Bottom cut at 6 of 9.
    quads = Drawn([&](E& engine) {
        W::DrawClippedElement(engine, {0, 0, 19, 9}, {0, 0, 100, 6}, {0, 0}, &m_texture, whole, {});
    });
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].m_rect, KcRect<float>(0, 0, 20, 7));
    EXPECT_FLOAT_EQ(quads[0].m_uv[3].y, 6.0f / 9);
    // Wholly inside: the texture area as given.
    quads = Drawn([&](E& engine) {
        W::DrawClippedElement(engine, {2, 2, 8, 8}, {0, 0, 100, 100}, {0, 0}, &m_texture, sheet_area, {});
    });
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].m_uv[0], KcPoint<float>(sheet_area.left, sheet_area.top));
    // Outside, touching, or against an empty clip: nothing.
    for (const KcRect<int>& clip : {KcRect<int>(30, 0, 60, 10), KcRect<int>(19, 0, 60, 10), KcRect<int>(0, 0, 0, 10)}) {
        EXPECT_TRUE(Drawn([&](E& engine) {
                        W::DrawClippedElement(engine, {0, 0, 19, 9}, clip, {0, 0}, &m_texture, whole, {});
                    }).empty());
    }
}

TEST_F(WindowAvatarKit, SegmentedElementsKeepTheirEndsAndStretchTheMiddle)
{
    KcKitTestTexture* const texture = &m_wide_texture;
    auto quads = Drawn([&](E& engine) {
        W::DrawSymmetricHorizontalSegmentedElement(engine, {0, 0, 50, 20}, {0, 0, 100, 100}, {10, 0}, texture,
                                                   {0, 0, 5, 20}, W::DO_AsOnSheet, {5, 0, 6, 20}, W::DO_AsOnSheet);
    });
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].m_rect, KcRect<float>(10, 0, 15, 20));
    EXPECT_EQ(quads[1].m_rect, KcRect<float>(15, 0, 55, 20));
    EXPECT_EQ(quads[2].m_rect, KcRect<float>(55, 0, 60, 20));
    EXPECT_FLOAT_EQ(quads[1].m_uv[1].x, 0.06f) << "the middle's texels";
    // Backwards both ways, each a quarter pixel back: 5 texels over 5 pixels
    // across, 20 over 20 down.
    EXPECT_FLOAT_EQ(quads[2].m_uv[0].x, 0.05f - 0.01f * 0.25f) << "the far end turned half a turn";
    EXPECT_FLOAT_EQ(quads[2].m_uv[0].y, 1.0f - 0.05f * 0.25f);
    // The horizontal run's clip is a texture area: its right edge is exclusive.
    quads = Drawn([&](E& engine) {
        W::DrawHorizontalSegmentedElement(engine, {0, 0, 50, 20}, {0, 0, 48, 20}, {0, 0}, texture, {0, 0, 5, 20},
                                          W::DO_AsOnSheet, {5, 0, 6, 20}, W::DO_AsOnSheet, {6, 0, 11, 20},
                                          W::DO_AsOnSheet);
    });
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[2].m_rect, KcRect<float>(45, 0, 48, 20));
    // Turned ends take their height from the texture's width.
    quads = Drawn([&](E& engine) {
        W::DrawVerticalSegmentedElement(engine, {0, 0, 13, 60}, {0, 0, 100, 100}, {0, 0}, texture, {0, 0, 13, 23},
                                        W::DO_AsOnSheet, {0, 26, 13, 27}, W::DO_AsOnSheet, {0, 0, 20, 13},
                                        W::DO_QuarterClockwise);
    });
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].m_rect, KcRect<float>(0, 0, 13, 23));
    EXPECT_EQ(quads[1].m_rect, KcRect<float>(0, 23, 13, 40));
    EXPECT_EQ(quads[2].m_rect, KcRect<float>(0, 40, 13, 60));
    EXPECT_EQ(W::TextureWidth({0, 0, 20, 13}, W::DO_QuarterAnticlockwise), 13);
    EXPECT_EQ(W::TextureHeight({0, 0, 20, 13}, W::DO_HalfTurn), 13);
}

TEST_F(WindowAvatarKit, TheBorderIsEightPiecesAndTheSplitterThirteen)
{
    const KcRect<float> corner(0.0f, 0.5f, 0.25f, 1.0f);
    const KcRect<float> straight(0.5f, 0.0f, 0.75f, 0.125f);
    const KcRect<float> t_piece(0.75f, 0.0f, 1.0f, 0.25f);
    const KcRect<float> crossbar(0.25f, 0.25f, 0.5f, 0.5f);
    struct sPiece
    {
        KcRect<float> m_rect;
        const KcRect<float>* m_p_area;
        int m_orientation;
    };
    // Screen rectangles at offset (100, 50) for a 40 x 30 frame 7 thick.
    const std::vector<sPiece> border = {{{100, 50, 107, 57}, &corner, 0},   {{133, 50, 140, 57}, &corner, 1},
                                        {{100, 73, 107, 80}, &corner, 3},   {{133, 73, 140, 80}, &corner, 2},
                                        {{100, 57, 107, 73}, &straight, 2}, {{107, 50, 133, 57}, &straight, 3},
                                        {{133, 57, 140, 73}, &straight, 0}, {{107, 73, 133, 80}, &straight, 1}};
    // The same frame split with the divider's bottom at 18.
    const std::vector<sPiece> splitter = {
        {{100, 50, 107, 57}, &corner, 0},   {{133, 50, 140, 57}, &corner, 1},   {{100, 73, 107, 80}, &corner, 3},
        {{133, 73, 140, 80}, &corner, 2},   {{100, 57, 107, 61}, &straight, 2}, {{100, 68, 107, 73}, &straight, 2},
        {{107, 50, 133, 57}, &straight, 3}, {{133, 57, 140, 61}, &straight, 0}, {{133, 68, 140, 73}, &straight, 0},
        {{107, 73, 133, 80}, &straight, 1}, {{100, 61, 107, 68}, &t_piece, 2},  {{133, 61, 140, 68}, &t_piece, 0},
        {{107, 61, 133, 68}, &crossbar, 0}};
    const KcRect<int> area(0, 0, 40, 30), clip(0, 0, 40, 30);
    const KcPoint<int> offset(100, 50);
    for (const bool split : {false, true}) {
        m_device->Forget();
        if (split) {
            W::DrawSplitterWindow(area, clip, offset, 7, 18, &m_texture, corner, straight, t_piece, crossbar);
        } else {
            W::DrawBorder(area, clip, offset, 7, &m_texture, corner, straight);
        }
        ASSERT_EQ(m_device->Primitives().size(), 1u) << "one triangle list";
        const auto quads = QuadsOf(m_device->Primitives()[0]);
        const std::vector<sPiece>& pieces = split ? splitter : border;
        ASSERT_EQ(quads.size(), pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(quads[i].m_rect, pieces[i].m_rect) << "piece " << i;
            // The corner that takes the area's top-left texel shows the turn:
            // within a quarter pixel's texels of it (a backwards axis runs
            // that far back), an eighth of the sheet from any other corner.
            const KcPoint<float> top_left(pieces[i].m_p_area->left, pieces[i].m_p_area->top);
            const int at_top_left[4] = {0, 1, 3, 2};
            const KcPoint<float>& drawn = quads[i].m_uv[at_top_left[pieces[i].m_orientation]];
            EXPECT_NEAR(drawn.x, top_left.x, 0.03f) << "piece " << i;
            EXPECT_NEAR(drawn.y, top_left.y, 0.03f) << "piece " << i;
        }
    }
    // Clipped to the top half, the bottom corners and edge go.
    m_device->Forget();
    W::DrawBorder(area, {0, 0, 40, 15}, offset, 7, &m_texture, corner, straight);
    EXPECT_EQ(QuadsOf(m_device->Primitives()[0]).size(), 5u);
}

// On the sheet's own frame pieces every pixel reads the texel its piece's
// turn gives it, so each edge meets its corners line for line, whether the
// device samples pixels at their corners or at their centres.
TEST_F(WindowAvatarKit, EachPixelOfTheFancyBorderReadsTheTexelItsTurnGivesIt)
{
    const KcRect<int>& corner = W::m_fancy_border_corner_int;
    const KcRect<int>& straight = W::m_fancy_border_straight_int;
    // Corners top-left, top-right, bottom-left, bottom-right, then the left,
    // top, right and bottom edges.
    const std::pair<const KcRect<int>*, int> pieces[] = {{&corner, 0},   {&corner, 1},   {&corner, 3},
                                                         {&corner, 2},   {&straight, 2}, {&straight, 3},
                                                         {&straight, 0}, {&straight, 1}};
    m_device->Forget();
    W::DrawBorder({0, 0, 40, 30}, {0, 0, 40, 30}, {100, 50}, 7, &m_sheet_texture,
                  W::IntToFloatTextureAreas(&m_sheet_texture, corner),
                  W::IntToFloatTextureAreas(&m_sheet_texture, straight));
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    const auto quads = QuadsOf(m_device->Primitives()[0]);
    ASSERT_EQ(quads.size(), std::size(pieces));
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const sQuad& quad = quads[i];
        const int w = static_cast<int>(quad.m_rect.right - quad.m_rect.left);
        const int h = static_cast<int>(quad.m_rect.bottom - quad.m_rect.top);
        for (const float at : {0.0f, 0.5f}) {
            int wrong = 0;
            std::string first;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const auto read = SampledTexel(quad, static_cast<int>(quad.m_rect.left) + x,
                                                   static_cast<int>(quad.m_rect.top) + y, at, m_sheet_texture);
                    const auto meant = TurnedTexel(*pieces[i].first, pieces[i].second, x, y, w, h);
                    if (read != meant && wrong++ == 0) {
                        first = "pixel " + std::to_string(x) + ", " + std::to_string(y) + " reads " +
                                std::to_string(read.first) + ", " + std::to_string(read.second) + " for " +
                                std::to_string(meant.first) + ", " + std::to_string(meant.second);
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "piece " << i << " sampled at " << at << ": " << first;
        }
    }
}

// A kept border copies its vertices only while everything they are made from
// stays: each drawing matches the border drawn afresh, in the same state, and
// a state left by other drawing between them is set again.
TEST_F(WindowAvatarKit, AKeptBorderDrawsAsAFreshOneWhateverChanges)
{
    const KcRect<float> corner(0.0f, 0.5f, 0.25f, 1.0f), straight(0.5f, 0.0f, 0.75f, 0.125f);
    const KcRect<float> other_corner(0.25f, 0.5f, 0.5f, 1.0f);
    struct sStep
    {
        const char* m_name;
        KcRect<int> m_area, m_clip;
        KcPoint<int> m_offset;
        int m_thickness;
        KiTextureImage* m_p_texture;
        const KcRect<float>* m_p_corner;
        float m_global_alpha;
    };
    const sStep steps[] = {
        {"first", {0, 0, 40, 30}, {0, 0, 40, 30}, {100, 50}, 7, &m_texture, &corner, 1.0f},
        {"again", {0, 0, 40, 30}, {0, 0, 40, 30}, {100, 50}, 7, &m_texture, &corner, 1.0f},
        {"wider", {0, 0, 60, 30}, {0, 0, 60, 30}, {100, 50}, 7, &m_texture, &corner, 1.0f},
        {"clipped", {0, 0, 60, 30}, {0, 0, 60, 15}, {100, 50}, 7, &m_texture, &corner, 1.0f},
        {"moved", {0, 0, 60, 30}, {0, 0, 60, 15}, {101, 50}, 7, &m_texture, &corner, 1.0f},
        {"thinner", {0, 0, 60, 30}, {0, 0, 60, 15}, {101, 50}, 5, &m_texture, &corner, 1.0f},
        {"texel offset", {0, 0, 60, 30}, {0, 0, 60, 15}, {101, 50}, 5, &m_offset_texture, &corner, 1.0f},
        {"other corner", {0, 0, 60, 30}, {0, 0, 60, 15}, {101, 50}, 5, &m_offset_texture, &other_corner, 1.0f},
        {"faded", {0, 0, 60, 30}, {0, 0, 60, 15}, {101, 50}, 5, &m_offset_texture, &other_corner, 0.5f},
        {"faded again", {0, 0, 60, 30}, {0, 0, 60, 15}, {101, 50}, 5, &m_offset_texture, &other_corner, 0.5f},
        {"clipped away", {0, 0, 60, 30}, {70, 0, 80, 15}, {101, 50}, 5, &m_offset_texture, &other_corner, 0.5f},
    };
    E& engine = E::Instance();
    W::tKeptBorder kept;
    for (const sStep& step : steps) {
        SCOPED_TRACE(step.m_name);
        engine.SetGlobalAlpha(step.m_global_alpha);
        const auto draw = [&](W::tKeptBorder* into) {
            // Left untextured and filtered, as other drawing may leave it.
            engine.SetTextureImage(nullptr);
            engine.SetTextureFilter(E::TF_Linear);
            m_device->Forget();
            if (into) {
                W::DrawBorder(step.m_area, step.m_clip, step.m_offset, step.m_thickness, step.m_p_texture,
                              *step.m_p_corner, straight, *into);
            } else {
                W::DrawBorder(step.m_area, step.m_clip, step.m_offset, step.m_thickness, step.m_p_texture,
                              *step.m_p_corner, straight);
            }
            EXPECT_EQ(engine.PolygonState().m_texture.Image() == step.m_p_texture, !m_device->Primitives().empty());
            return m_device->Primitives();
        };
        const std::vector<P> from_kept = draw(&kept);
        const std::vector<P> fresh = draw(nullptr);
        ASSERT_EQ(from_kept.size(), fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(from_kept[i].m_texture, fresh[i].m_texture);
            EXPECT_EQ(from_kept[i].m_blend, fresh[i].m_blend);
            ASSERT_EQ(from_kept[i].m_vertices.size(), fresh[i].m_vertices.size());
            EXPECT_EQ(std::memcmp(from_kept[i].m_vertices.data(), fresh[i].m_vertices.data(),
                                  fresh[i].m_vertices.size() * sizeof(E::sVertex)),
                      0);
        }
    }
    engine.SetGlobalAlpha(1.0f);
}

TEST_F(WindowAvatarKit, TheFirstAvatarLoadsTheSheetAndTheLastLetsItGo)
{
    EXPECT_EQ(W::BrightOrange(), KcColour(1.0f, 0.859f, 0.278f));
    EXPECT_EQ(W::Orange(), KcColour(1.0f, 0.749f, 0.0f));
    EXPECT_EQ(W::DimmedOrange(), KcColour(0.6f, 0.4494f, 0.0f));
    ASSERT_EQ(W::m_num_instances, 0u);
    {
        auto first = std::make_unique<W>();
        ASSERT_NE(W::m_p_gui_texture, nullptr);
        const auto& calls = m_device->Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "CreateTextureImage texture:/images/gui/gui \"\" 0 1 0"),
                  calls.end());
        // The recording device's images are one texel: the mirrors read as texels.
        EXPECT_EQ(W::m_fancy_border_corner, KcRect<float>(0, 28, 7, 35));
        EXPECT_EQ(W::m_scrollbar_bubble_selected, KcRect<float>(79, 13, 91, 14));
        A second;
        const std::unique_ptr<KcWindowAvatar> copy(second.Clone());
        EXPECT_EQ(W::m_num_instances, 3u);
        first.reset();
        EXPECT_NE(W::m_p_gui_texture, nullptr);
    }
    EXPECT_EQ(W::m_num_instances, 0u);
    EXPECT_EQ(W::m_p_gui_texture, nullptr);
    const KcClass* registered = KcRegistry::Instance().FindClass("qcCustomisableWindowAvatar");
    ASSERT_NE(registered, nullptr);
    EXPECT_TRUE(registered->IsDerivedFrom(W::StaticClass()));
}

TEST(WindowAvatarKitWithoutSheet, AMissingSheetMakesEveryMirrorZero)
{
    // No device: no sheet can be made.
    W avatar;
    EXPECT_EQ(W::m_p_gui_texture, nullptr);
    EXPECT_EQ(W::m_fancy_splitter_crossbar, KcRect<float>());
    EXPECT_EQ(W::m_fancy_splitter_crossbar_int, KcRect<int>(14, 8, 15, 15));
    EXPECT_EQ(W::IntToFloatTextureAreas(nullptr, {1, 2, 3, 4}), KcRect<float>());
}

// A button's customisable look through the game's factory.
class CustomisableLook : public WindowAvatarKit
{
protected:
    CustomisableLook()
    {
        const std::string font = KWriteFreshTestFont(m_folder, "kit_test", 8, false);
        EXPECT_FALSE(font.empty());
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        m_manager = std::make_unique<KcWindowManager>(&m_factory, font.c_str(), KcColour(1.0f, 1.0f, 1.0f));
        m_window = std::make_unique<KcStaticWindow>(m_manager.get());
        m_window->Set(nullptr, {0, 0, 120, 20});
        m_window->SetTitle("Ore");
        m_avatar = dynamic_cast<A*>(m_window->Avatar());
        m_avatar->SetVisibleRect({0, 0, 120, 20});
    }
    ~CustomisableLook() override
    {
        m_window.reset();
        m_manager.reset();
    }

    // The drawn primitive with that texture; the text is the one drawn
    // with neither the background's nor the icons'.
    const P* DrawnWith(const std::string& texture) const
    {
        for (const P& p : m_device->Primitives()) {
            const bool text = p.m_texture != background && p.m_texture != icons;
            if (texture.empty() ? text : p.m_texture == texture) {
                return &p;
            }
        }
        return nullptr;
    }

    static constexpr const char* background = "texture:/images/gui/buttons";
    static constexpr const char* icons = "texture:/images/gui/gui_alphamaps";

    KcTempFolder m_folder;
    qcWindowAvatarFactory m_factory;
    std::unique_ptr<KcWindowManager> m_manager;
    std::unique_ptr<KcStaticWindow> m_window;
    A* m_avatar = nullptr;
};

TEST_F(CustomisableLook, StateThreeTakesTheFocusedBackgroundAndColourButTheSelectedIcon)
{
    ASSERT_NE(m_avatar, nullptr);
    m_avatar->SetStateTextures("texture:/images/gui/buttons", {0, 0, 4, 16}, {4, 0, 5, 16}, {5, 0, 9, 16},
                               {0, 16, 4, 32}, {4, 16, 5, 32}, {5, 16, 9, 32}, {0, 32, 4, 48}, {4, 32, 5, 48},
                               {5, 32, 9, 48});
    ASSERT_NE(m_avatar->StateTexture(), nullptr);
    m_avatar->SetStateColours(W::DimmedOrange(), W::Orange(), W::BrightOrange());
    m_avatar->SetAlphaMappedIcon({0, 17, 16, 33}, {100, 2}, 1);
    m_avatar->SetAlphaMappedIcon({17, 17, 33, 33}, {100, 2}, 2);
    struct sCase
    {
        int m_state;
        float m_background_v;
        KcColour m_colour;
        float m_icon_u;
    };
    for (const sCase& c : {sCase{0, 0, W::DimmedOrange(), 0}, sCase{1, 16, W::Orange(), 0},
                           sCase{2, 32, W::BrightOrange(), 17}, sCase{3, 16, W::Orange(), 17}}) {
        m_device->Forget();
        m_avatar->DrawInState(c.m_state);
        const P* face = DrawnWith(background);
        ASSERT_NE(face, nullptr);
        const auto pieces = QuadsOf(*face);
        ASSERT_EQ(pieces.size(), 3u);
        EXPECT_EQ(pieces[1].m_rect, KcRect<float>(4, 0, 116, 20));
        EXPECT_FLOAT_EQ(pieces[0].m_uv[0].y, c.m_background_v) << c.m_state;
        const P* text = DrawnWith("");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(KDecodeText(*text), "Ore");
        EXPECT_FLOAT_EQ(text->m_vertices[0].m_state.m_g, c.m_colour.g) << c.m_state;
        EXPECT_EQ(text->m_blend, E::B_OnePlusOne);
        const P* icon = DrawnWith(icons);
        ASSERT_NE(icon, nullptr);
        const auto icons = QuadsOf(*icon);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_FLOAT_EQ(icons[0].m_uv[0].x, c.m_icon_u) << c.m_state;
        EXPECT_EQ(icon->m_blend, E::B_AlphaPlusInvAlpha);
        EXPECT_FLOAT_EQ(icon->m_vertices[0].m_state.m_r, 0.0f) << "icons are dark";
    }
    // A slot beyond the third is refused.
    A::sIcon out;
    m_avatar->SetAlphaMappedIcon({34, 0, 50, 16}, {0, 0}, 3);
    EXPECT_FALSE(m_avatar->AlphaMappedIcon(out, 3));
    ASSERT_TRUE(m_avatar->AlphaMappedIcon(out, 2));
    EXPECT_EQ(out.m_area, KcRect<int>(17, 17, 33, 33));
}

TEST_F(CustomisableLook, BlackTextBlendsOverWhatIsBeneathAndATextureThatCannotBeMadeLeavesNoBackground)
{
    ASSERT_NE(m_avatar, nullptr);
    m_avatar->SetStateColours(KcColour(), W::Orange(), W::BrightOrange());
    m_avatar->SetTextFormatting(false, 13);
    m_avatar->DrawInState(0);
    const P* text = DrawnWith("");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(KDecodeText(*text), "Ore");
    EXPECT_EQ(text->m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_FLOAT_EQ(KTextOrigin(*text).x, 13.0f);
    EXPECT_FLOAT_EQ(KTextOrigin(*text).y, 6.0f) << "the capitals centred in 20";
    EXPECT_EQ(m_device->Primitives().size(), 2u) << "text and the empty icon slot, no background";
    // An empty URL makes no texture: the pieces stay as they were.
    m_avatar->SetStateTextures("texture:/images/gui/buttons", {1, 1, 2, 2}, {}, {}, {}, {}, {}, {}, {}, {});
    m_avatar->SetStateTextures("", {3, 3, 4, 4}, {}, {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(m_avatar->StateTexture(), nullptr);
    EXPECT_EQ(m_avatar->StateTextureArea(0), KcRect<int>(1, 1, 2, 2));
    m_device->Forget();
    m_window->SetTitle("");
    m_avatar->DrawInState(0);
    EXPECT_EQ(DrawnWith(""), nullptr) << "no title, no text";
    EXPECT_EQ(m_device->Primitives().size(), 1u);
}
// The title is laid out once and kept; a new title or font lays it out
// again, and each drawing matches a new avatar's first.
TEST_F(CustomisableLook, TheKeptTitleLayoutFollowsItsTextAndFont)
{
    ASSERT_NE(m_avatar, nullptr);
    const std::string wide_font = KWriteFreshTestFont(m_folder, "kit_test_wide", 12, true);
    ASSERT_FALSE(wide_font.empty());
    const auto title_of = [&](A& avatar) {
        m_device->Forget();
        avatar.DrawInState(0);
        const P* text = DrawnWith("");
        return text ? *text : P();
    };
    const struct
    {
        const char* m_title;
        const char* m_font;
    } steps[] = {{"Ore", nullptr},
                 {"Ore", nullptr},
                 {"Iron ore", nullptr},
                 {"Iron ore", wide_font.c_str()},
                 {"Ore", wide_font.c_str()}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.m_title) + (step.m_font ? " wide" : ""));
        m_window->SetTitle(step.m_title);
        KcStaticWindow fresh(m_manager.get());
        fresh.Set(nullptr, {0, 0, 120, 20});
        fresh.SetTitle(step.m_title);
        if (step.m_font) {
            m_window->SetFont(step.m_font);
            fresh.SetFont(step.m_font);
        }
        A* fresh_avatar = dynamic_cast<A*>(fresh.Avatar());
        ASSERT_NE(fresh_avatar, nullptr);
        fresh_avatar->SetVisibleRect({0, 0, 120, 20});
        const P kept = title_of(*m_avatar);
        const P first = title_of(*fresh_avatar);
        EXPECT_EQ(KDecodeText(kept), step.m_title);
        ASSERT_EQ(kept.m_vertices.size(), first.m_vertices.size());
        ASSERT_FALSE(kept.m_vertices.empty());
        EXPECT_EQ(
            std::memcmp(kept.m_vertices.data(), first.m_vertices.data(), kept.m_vertices.size() * sizeof(E::sVertex)),
            0);
    }
    // The fonts lay the title out differently, so a kept font would show.
    KcStaticWindow narrow(m_manager.get());
    narrow.Set(nullptr, {0, 0, 120, 20});
    narrow.SetTitle("Ore");
    A* narrow_avatar = dynamic_cast<A*>(narrow.Avatar());
    ASSERT_NE(narrow_avatar, nullptr);
    narrow_avatar->SetVisibleRect({0, 0, 120, 20});
    EXPECT_NE(title_of(*narrow_avatar).m_vertices.back().m_x, title_of(*m_avatar).m_vertices.back().m_x);
}
}  // namespace
