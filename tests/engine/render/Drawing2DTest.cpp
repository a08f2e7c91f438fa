/*
 * Draws lines, rectangles, arcs, ellipses and billboards through the engine and checks the
 * vertices that reach a recording device instead of a screen. Each test sets line width, fade
 * width, alpha or colour on the engine, passes its drawing calls to Drawn, and compares the
 * primitives returned with positions worked out by hand. The settings stay on the engine from one
 * Drawn to the next within a test, so their order matters, while the fixture gives every test a
 * new engine. Coordinates are pixels with y growing downwards, so "up" means a smaller y. The last
 * test looks at the engine's state rather than at primitives.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Maths.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// The constructor names only the engine, yet the recording device is built first because it is
// declared first. An engine made in a test therefore finds the device already in place.
class Drawing2DTest : public ::testing::Test
{
protected:
    Drawing2DTest() : m_engine(std::make_unique<KcGraphicsEngine>()) {}

    // The primitives that the steps draw.
    template<class tSteps>
    std::vector<tPrimitive> Drawn(const tSteps& steps)
    {
        // Forgetting first keeps primitives of earlier draws out of the result. The vector is
        // returned by value, so a test can hold one result while it calls Drawn again.
        m_device->Forget();
        steps(*m_engine);
        return m_device->Primitives();
    }

    // Must stay above the engine: members are destroyed in reverse order, so the device outlives
    // the engine that draws to it.
    KcRecordingDeviceScope m_device;
    std::unique_ptr<KcGraphicsEngine> m_engine;
};

// Positions get an absolute tolerance because they may come out of roots and sines; alpha is a
// plain product and must match to within a few float steps. Depth and colour are left to the
// caller.
void ExpectVertex(const E::sVertex& v, float x, float y, float alpha)
{
    EXPECT_NEAR(v.m_x, x, 1e-4f);
    EXPECT_NEAR(v.m_y, y, 1e-4f);
    EXPECT_FLOAT_EQ(v.m_state.m_alpha, alpha);
}

// Compares type, vertex count and positions only, so two overloads can be matched without regard
// to colour or alpha. The count is asserted before the loop because the loop indexes both arrays
// with one counter; a failed assert leaves this helper but not the test that called it.
void ExpectSamePositions(const tPrimitive& a, const tPrimitive& b)
{
    ASSERT_EQ(a.m_type, b.m_type);
    ASSERT_EQ(a.m_vertices.size(), b.m_vertices.size());
    for (size_t i = 0; i < a.m_vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(a.m_vertices[i].m_x, b.m_vertices[i].m_x) << i;
        EXPECT_FLOAT_EQ(a.m_vertices[i].m_y, b.m_vertices[i].m_y) << i;
    }
}
}  // namespace

TEST_F(Drawing2DTest, ThinLineIsALineListThatIgnoresItsAlphaFactors)
{
    m_engine->SetAlpha(0.5f);
    // The last two arguments are alpha factors for the two ends. If they were applied, the alphas
    // would be 0.5 * 0.2 = 0.1 and 0.5 * 0.3 = 0.15 instead of 0.5 at both ends.
    const auto drawn = Drawn([](E& e) { e.DrawLine(10, 20, 30, 40, 0.2f, 0.3f); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_LineList);
    ASSERT_EQ(drawn[0].m_vertices.size(), 2u);
    ExpectVertex(drawn[0].m_vertices[0], 10, 20, 0.5f);
    ExpectVertex(drawn[0].m_vertices[1], 30, 40, 0.5f);
    // The call passes no depth; the vertex comes out at 0.5.
    EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_z, 0.5f);
}

TEST_F(Drawing2DTest, WideLineIsAStripAcrossItsEnds)
{
    m_engine->SetLineWidth(3);
    m_engine->SetAlpha(0.5f);
    // Along +x the normal points to -y.
    const auto drawn = Drawn([](E& e) { e.DrawLine(0, 0, 10, 0, 0.2f, 0.3f); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleStrip);
    ASSERT_EQ(drawn[0].m_vertices.size(), 4u);
    // Width 3 puts the edges 1.5 to either side of the line. The strip takes the pair at the start
    // first, then the pair at the end, and without a fade width the factors 0.2 and 0.3 still have
    // no effect.
    ExpectVertex(drawn[0].m_vertices[0], 0, 1.5f, 0.5f);
    ExpectVertex(drawn[0].m_vertices[1], 0, -1.5f, 0.5f);
    ExpectVertex(drawn[0].m_vertices[2], 10, 1.5f, 0.5f);
    ExpectVertex(drawn[0].m_vertices[3], 10, -1.5f, 0.5f);
}

TEST_F(Drawing2DTest, SoftLineFadesHalfTheFadeWidthEachSideWhilePolylinesFadeTheWholeWidth)
{
    m_engine->SetLineWidth(3);
    m_engine->SetLineFadeWidth(2);
    m_engine->SetAlpha(0.5f);
    const auto line = Drawn([](E& e) { e.DrawLine(0, 0, 10, 0, 0.2f, 0.4f); });
    ASSERT_EQ(line.size(), 1u);
    ASSERT_EQ(line[0].m_vertices.size(), 8u);
    const auto& v = line[0].m_vertices;
    // Four rows run from +y to -y, each with the line's end before its start. The solid part
    // reaches 3 / 2 = 1.5 and half the fade width adds 1, giving 2.5 for the transparent rows.
    // Only here do the factors count: 0.5 * 0.4 = 0.2 at the end and 0.5 * 0.2 = 0.1 at the start.
    ExpectVertex(v[0], 10, 2.5f, 0);
    ExpectVertex(v[1], 0, 2.5f, 0);
    ExpectVertex(v[2], 10, 1.5f, 0.5f * 0.4f);
    ExpectVertex(v[3], 0, 1.5f, 0.5f * 0.2f);
    ExpectVertex(v[4], 10, -1.5f, 0.5f * 0.4f);
    ExpectVertex(v[5], 0, -1.5f, 0.5f * 0.2f);
    ExpectVertex(v[6], 10, -2.5f, 0);
    ExpectVertex(v[7], 0, -2.5f, 0);

    // Two points, x and y in turn; the count passed to DrawLines is that of segments, hence 1. The
    // outermost bands reach 1.5 + 2 = 3.5, the full fade width, where DrawLine stopped at 2.5.
    const float points[] = {0, 0, 10, 0};
    const auto bands = Drawn([&](E& e) { e.DrawLines(points, 1); });
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_FLOAT_EQ(KBoundsOf(bands[0]).top, -3.5f);
    EXPECT_FLOAT_EQ(KBoundsOf(bands[2]).bottom, 3.5f);
}

TEST_F(Drawing2DTest, WideOrSoftLineWithoutLengthDrawsNothing)
{
    // A line from a point to itself has no direction and so no normal to widen along. Only width 1
    // without fade needs no normal and still yields its primitive; a fade width alone is enough to
    // require one.
    const struct
    {
        float width, fade;
        size_t primitives;
    } cases[] = {{1, 0, 1}, {3, 0, 0}, {1, 2, 0}, {3, 2, 0}};
    for (const auto& c : cases) {
        m_engine->SetLineWidth(c.width);
        m_engine->SetLineFadeWidth(c.fade);
        const auto drawn = Drawn([](E& e) { e.DrawLine(5, 5, 5, 5, 1, 1); });
        EXPECT_EQ(drawn.size(), c.primitives) << c.width << " " << c.fade;
        for (const auto& p : drawn) {
            for (const auto& vertex : p.m_vertices) {
                // Dividing by the zero length would show up here as NaN or infinite coordinates.
                EXPECT_TRUE(std::isfinite(vertex.m_x) && std::isfinite(vertex.m_y));
            }
        }
    }
}

TEST_F(Drawing2DTest, RectOutlineIsClosedAndMitred)
{
    const auto thin = Drawn([](E& e) { e.DrawRect(10, 20, 30, 50); });
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].m_type, E::PT_LineStrip);
    ASSERT_EQ(thin[0].m_vertices.size(), 5u);
    // The first corner is repeated at the end, since a line strip does not close itself.
    const float corners[][2] = {{10, 20}, {30, 20}, {30, 50}, {10, 50}, {10, 20}};
    for (size_t i = 0; i < 5; ++i) {
        ExpectVertex(thin[0].m_vertices[i], corners[i][0], corners[i][1], 1);
    }

    m_engine->SetLineWidth(3);
    const auto wide = Drawn([](E& e) { e.DrawRect(KcRect<float>(10, 20, 30, 50)); });
    ASSERT_EQ(wide.size(), 1u);
    const auto& v = wide[0].m_vertices;
    // Two vertices for each of the five corners, the repeated one included, make a closed strip.
    ASSERT_EQ(v.size(), 10u);
    // Each corner's pair lies on its diagonal, 1.5 in and out on both axes.
    const float inner[][2] = {{11.5f, 21.5f}, {28.5f, 21.5f}, {28.5f, 48.5f}, {11.5f, 48.5f}, {11.5f, 21.5f}};
    const float outer[][2] = {{8.5f, 18.5f}, {31.5f, 18.5f}, {31.5f, 51.5f}, {8.5f, 51.5f}, {8.5f, 18.5f}};
    for (size_t i = 0; i < 5; ++i) {
        ExpectVertex(v[2 * i], inner[i][0], inner[i][1], 1);
        ExpectVertex(v[2 * i + 1], outer[i][0], outer[i][1], 1);
    }

    // Line width 3 is still set, so the integer overload has to give the same mitred strip as the
    // float one.
    ExpectSamePositions(Drawn([](E& e) { e.DrawRect(KcRect<int>(10, 20, 30, 50)); })[0], wide[0]);
    ExpectSamePositions(Drawn([](E& e) { e.DrawFilledRect(KcRect<int>(10, 20, 30, 50)); })[0],
                        Drawn([](E& e) { e.DrawFilledRect(10, 20, 30, 50); })[0]);
}

TEST_F(Drawing2DTest, StraightArcStillHasTwoSegments)
{
    // Each end is a point followed by a direction: from (0, 0) heading along +x to (100, 0), again
    // heading along +x. The curve is flat, so no tolerance would ask for a split, yet the middle
    // point at x = 50 is expected.
    const auto drawn = Drawn([](E& e) { e.DrawArc(0, 0, 1, 0, 100, 0, 1, 0); });
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].m_vertices.size(), 3u);
    ExpectVertex(drawn[0].m_vertices[0], 0, 0, 1);
    ExpectVertex(drawn[0].m_vertices[1], 50, 0, 1);
    ExpectVertex(drawn[0].m_vertices[2], 100, 0, 1);
    // Directions as angles: pi / 2 points right.
    ExpectSamePositions(Drawn([](E& e) { e.DrawArc(0, 0, KMathPi / 2, 100, 0, KMathPi / 2); })[0], drawn[0]);
}

TEST_F(Drawing2DTest, CurvedArcRunsBetweenItsEndsWithinTheTolerance)
{
    // Leaves upwards, arrives heading right: bulges above the chord.
    m_engine->SetChordTolerance(1);
    // Here the directions are angles: 0 points up and pi / 2 points right.
    const auto drawn = Drawn([](E& e) { e.DrawArc(0, 100, 0, 100, 0, KMathPi / 2); });
    ASSERT_EQ(drawn.size(), 1u);
    const auto& v = drawn[0].m_vertices;
    ASSERT_GT(v.size(), 5u);
    ExpectVertex(v.front(), 0, 100, 1);
    ExpectVertex(v.back(), 100, 0, 1);
    // The Hermite curve at its middle: (0 + 100) / 2 + (200 − 0) / 8 for x.
    bool through_middle = false;
    // Both coordinates of the middle come to 50 - 200 / 8 = 25. The chord is the line x + y = 100,
    // so the point (25, 25) lies above it, and a vertex must fall on the middle itself, not just
    // near the curve.
    for (const auto& p : v) {
        through_middle = through_middle || (std::fabs(p.m_x - 25) < 1e-3f && std::fabs(p.m_y - 25) < 1e-3f);
        EXPECT_LE(p.m_x + p.m_y, 100 + 1e-3f) << "on the upper side of the chord";
    }
    EXPECT_TRUE(through_middle);

    // A coarser tolerance has to give fewer vertices. The reference v stays valid because it
    // points into the local result, not into the device's record.
    m_engine->SetChordTolerance(20);
    EXPECT_LT(Drawn([](E& e) { e.DrawArc(0, 100, 0, 100, 0, KMathPi / 2); })[0].m_vertices.size(), v.size());
}

TEST_F(Drawing2DTest, FilledCircleIsAFanFromTheCentreGrownByHalfTheLineWidth)
{
    m_engine->SetLineWidth(4);
    const auto drawn = Drawn([](E& e) { e.DrawFilledCircle(200, 100, 50); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleFan);
    const auto& v = drawn[0].m_vertices;
    ASSERT_GE(v.size(), 4u);
    ExpectVertex(v[0], 200, 100, 1);
    // Half the line width is added to the radius: 50 + 4 / 2 = 52, so the top of the circle is at
    // y = 100 - 52 = 48.
    ExpectVertex(v[1], 200, 48, 1);
    // Compared exactly: the last rim vertex has to repeat the first bit for bit, or a hairline gap
    // could open where the fan closes.
    EXPECT_EQ(v[1].m_x, v.back().m_x);
    EXPECT_EQ(v[1].m_y, v.back().m_y);
    for (size_t i = 1; i < v.size(); ++i) {
        EXPECT_NEAR(std::hypot(v[i].m_x - 200, v[i].m_y - 100), 52, 1e-3);
    }
}

TEST_F(Drawing2DTest, SoftFilledEllipseAddsAFadingBandOutsideItsPerimeter)
{
    m_engine->SetLineWidth(2);
    m_engine->SetLineFadeWidth(3);
    const auto drawn = Drawn([](E& e) { e.DrawFilledEllipse(0, 0, 60, 30, 0, 2 * KMathPi); });
    ASSERT_EQ(drawn.size(), 2u);
    const auto& fan = drawn[0].m_vertices;
    const auto& band = drawn[1].m_vertices;
    EXPECT_EQ(drawn[1].m_type, E::PT_TriangleStrip);
    // The fan is the centre plus its rim points; the band has an inner and an outer vertex for
    // each rim point, so the centre is left out of the count.
    ASSERT_EQ(band.size(), 2 * (fan.size() - 1));
    // The offset of one skips the fan's centre. Each inner band vertex must coincide with a fan
    // vertex, so that no seam shows between the solid part and the fade.
    for (size_t i = 0; i + 1 < fan.size(); ++i) {
        const auto& edge = band[2 * i];
        const auto& rim = band[2 * i + 1];
        EXPECT_NEAR(edge.m_x, fan[i + 1].m_x, 1e-3) << i;
        EXPECT_NEAR(edge.m_y, fan[i + 1].m_y, 1e-3) << i;
        EXPECT_FLOAT_EQ(edge.m_state.m_alpha, 1);
        EXPECT_FLOAT_EQ(rim.m_state.m_alpha, 0);
        // The rim lies outside the perimeter (radii 61 and 31).
        const float rx = rim.m_x / 61, ry = rim.m_y / 31;
        EXPECT_GT(rx * rx + ry * ry, 1.0f) << i;
    }
    // At the top the band runs straight up, mitred a little past the fade
    // width.
    EXPECT_NEAR(band[1].m_x, 0, 1e-3);
    // Half the line width makes the vertical radius 31, and the fade adds 3, hence -34. The mitre
    // may push the vertex out by at most another 0.5.
    EXPECT_LT(band[1].m_y, -34 + 1e-3f);
    EXPECT_GT(band[1].m_y, -34.5f);
}

TEST_F(Drawing2DTest, PieSliceRunsFromItsStartAngleClockwise)
{
    // No line width is set here, and the radius still grows from 10 to 10.5. The slice starts at
    // the top, (0, -10.5), and ends at the right, (10.5, 0), so unlike a full circle its last
    // vertex does not repeat its first.
    const auto drawn = Drawn([](E& e) { e.DrawFilledEllipse(0, 0, 10, 10, 0, KMathPi / 2); });
    const auto& v = drawn.at(0).m_vertices;
    ASSERT_GE(v.size(), 4u);
    ExpectVertex(v[0], 0, 0, 1);
    ExpectVertex(v[1], 0, -10.5f, 1);
    ExpectVertex(v.back(), 10.5f, 0, 1);
}

TEST_F(Drawing2DTest, BillBoardDrawsATexturedQuadAndLetsItsImageGo)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    resources.Initialise();
    const char* const name = "texture:/images/tests/billboard";
    KiTextureImage* image = m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false);
    ASSERT_NE(image, nullptr);
    m_engine->SetColour(0.25f, 0.5f, 0.75f);
    m_engine->SetAlpha(0.5f);
    const KcRect<float> area(0.1f, 0.2f, 0.3f, 0.4f);
    // Position, depth, width and height come before the image, so the quad spans x from 10 to 50
    // and y from 20 to 50.
    const auto drawn = Drawn([&](E& e) { e.BillBoard(10, 20, 0.3f, 40, 30, image, area); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleStrip);
    EXPECT_EQ(drawn[0].m_texture, name);
    // Strip order: bottom left, top left, bottom right, top right. The area's left and top edges
    // go with the quad's, so the image is not flipped.
    const struct
    {
        float x, y, u, v;
    } corners[] = {{10, 50, 0.1f, 0.4f}, {10, 20, 0.1f, 0.2f}, {50, 50, 0.3f, 0.4f}, {50, 20, 0.3f, 0.2f}};
    ASSERT_EQ(drawn[0].m_vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto& v = drawn[0].m_vertices[i];
        ExpectVertex(v, corners[i].x, corners[i].y, 0.5f);
        EXPECT_FLOAT_EQ(v.m_z, 0.3f);
        EXPECT_FLOAT_EQ(v.m_state.m_u, corners[i].u);
        EXPECT_FLOAT_EQ(v.m_state.m_v, corners[i].v);
        EXPECT_FLOAT_EQ(v.m_state.m_g, 0.5f);
    }
    // The image is taken out of the engine's state afterwards, but the texture coordinates stay at
    // those of the last corner, (0.3, 0.2).
    EXPECT_EQ(m_engine->PolygonState().m_texture.Image(), nullptr);
    EXPECT_FLOAT_EQ(m_engine->State().m_vertex.m_u, 0.3f);
    EXPECT_FLOAT_EQ(m_engine->State().m_vertex.m_v, 0.2f);
    // The count is read only after an untextured draw has followed, and must then be zero. The
    // purge comes last because the raw pointer must not be used after it.
    m_engine->DrawFilledRect(0, 0, 1, 1);
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_TRUE(resources.PurgeResource(name));
}

// The pixel state undoes what a model left (transform, camera, depth, culling,
// colour) and keeps what its caller chose (blending, alpha, texture); the
// overlay state makes those opaque, unblended and unfiltered too.
TEST_F(Drawing2DTest, PixelStateDrawsFlatAndLeavesBlendingWhereTheOverlayStateResetsIt)
{
    // Everything set here differs from what is expected after the resets, so a setting that was
    // not touched would show.
    E::tMatrix moved(KIdentity);
    moved.m30 = 5;
    m_engine->SetTransform(moved);
    m_engine->SetPinholeCamera(E::tVector(0, 0, -10), E::tVector(0, 0, 0), E::tVector(0, 1, 0), 1.0f);
    m_engine->SetColour(1.0f, 0.0f, 0.0f);
    m_engine->SetBlend(E::B_OnePlusOne);
    m_engine->SetAlpha(0.5f);
    m_engine->SetUseTextureAlpha(true);

    m_engine->SetPixelState();
    EXPECT_EQ(m_engine->LocalToWorld(), E::tMatrix(KIdentity));
    EXPECT_TRUE(m_engine->Camera().m_orthographic);
    EXPECT_TRUE(m_engine->Camera().m_address_pixels);
    // Held as a reference across the next call, so the checks after SetOverlayState read the new
    // state without fetching it again.
    const E::sPolygonState& polygon = m_engine->PolygonState();
    EXPECT_EQ(polygon.m_cull, E::C_None);
    EXPECT_EQ(polygon.m_z_test, E::ZT_None);
    EXPECT_FALSE(polygon.m_z_write);
    EXPECT_EQ(m_engine->Colour(), KcColour(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(polygon.m_blend, E::B_OnePlusOne);
    EXPECT_FLOAT_EQ(m_engine->State().m_vertex.m_alpha, 0.5f);
    EXPECT_TRUE(polygon.m_use_texture_alpha);

    m_engine->SetOverlayState();
    EXPECT_EQ(polygon.m_blend, E::B_None);
    EXPECT_FLOAT_EQ(m_engine->State().m_vertex.m_alpha, 1.0f);
    EXPECT_FALSE(polygon.m_use_texture_alpha);
}
