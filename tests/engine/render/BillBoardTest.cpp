/*
 * Checks the vertices, texture coordinates, colours and render state that KcBillBoard sends to the
 * graphics device for quads and glows. The fixture fixes the view and the engine colour, and tests
 * compare what a recording device captured with corners worked out by hand. Quads pass through
 * Begin, Add and End and arrive as one triangle list, while a glow is a single Draw4x4 call that
 * arrives as a triangle fan. Recordings pile up until Forget is called, so a test can also compare
 * two draws side by side.
 */
#include "engine/render/BillBoard.h"

#include "engine/render/GraphicsEngine.h"
#include "support/GraphicsTesting.h"

#include "ParticleTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;

// The shared engine looks along +z from the origin (right +x, up +y) and
// clips at 1 and 100.
class BillBoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KLookAlongZ(1.0f, 100.0f);
        E::Instance().SetColour(0.25f, 0.5f, 0.75f);
        // Comes last so that nothing recorded during the set-up counts as drawn by the test.
        m_device->Forget();
    }

    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& Drawn() const { return m_device->Primitives(); }

    // One quad batch.
    void DrawQuad(const tVector& position, float size, float angle)
    {
        KcBillBoard::Begin();
        KcBillBoard::Add(position, size, angle, 0.25f, 0.5f, 0.75f, 1.0f);
        KcBillBoard::End();
    }

    KcRecordingDeviceScope m_device;
};

// The parameter w is the expected v coordinate, since v is already the vertex. The tolerance
// applies to the position only; texture coordinates must match to float precision.
void ExpectVertex(const E::sVertex& v, const tVector& p, float u, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.m_x, p.x, tolerance);
    EXPECT_NEAR(v.m_y, p.y, tolerance);
    EXPECT_NEAR(v.m_z, p.z, tolerance);
    EXPECT_FLOAT_EQ(v.m_state.m_u, u);
    EXPECT_FLOAT_EQ(v.m_state.m_v, w);
}

TEST_F(BillBoardTest, AQuadIsTwoTrianglesOfItsCorners)
{
    // The size is half the edge: x = 1 with size 0.5 spans 0.5 to 1.5.
    DrawQuad(tVector(1, 2, 10), 0.5f, 0.0f);
    ASSERT_EQ(Drawn().size(), 1u);
    const auto& quad = Drawn()[0];
    EXPECT_EQ(quad.m_type, E::PT_TriangleList);
    ASSERT_EQ(quad.m_vertices.size(), 6u);
    const tVector a(0.5f, 1.5f, 10), b(1.5f, 1.5f, 10), c(0.5f, 2.5f, 10), d(1.5f, 2.5f, 10);
    ExpectVertex(quad.m_vertices[0], a, 0.25f, 0.5f);
    ExpectVertex(quad.m_vertices[1], c, 0.25f, 1.0f);
    ExpectVertex(quad.m_vertices[2], b, 0.75f, 0.5f);
    ExpectVertex(quad.m_vertices[3], b, 0.75f, 0.5f);
    ExpectVertex(quad.m_vertices[4], d, 0.75f, 1.0f);
    ExpectVertex(quad.m_vertices[5], c, 0.25f, 1.0f);
    // Add takes no colour, so the green of 0.5 comes from the SetColour call in SetUp.
    EXPECT_FLOAT_EQ(quad.m_vertices[0].m_state.m_g, 0.5f);
    EXPECT_EQ(E::Instance().PolygonState().m_cull, E::C_None);
}

TEST_F(BillBoardTest, ExplicitCoordinatesGoToTheirCorners)
{
    // The pairs belong to the corners in the order A, B, C, D, but the vertices are emitted as A,
    // C, B, B, D, C. That is why v[1] carries the third pair and v[2] the second.
    const float uv[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    KcBillBoard::Begin();
    KcBillBoard::Add(tVector(0, 0, 5), 1.0f, 0.0f, uv);
    KcBillBoard::End();
    ASSERT_EQ(Drawn().size(), 1u);
    const auto& v = Drawn()[0].m_vertices;
    ASSERT_EQ(v.size(), 6u);
    ExpectVertex(v[0], tVector(-1, -1, 5), 0.1f, 0.2f);
    ExpectVertex(v[1], tVector(-1, 1, 5), 0.5f, 0.6f);
    ExpectVertex(v[2], tVector(1, -1, 5), 0.3f, 0.4f);
    ExpectVertex(v[4], tVector(1, 1, 5), 0.7f, 0.8f);
}

TEST_F(BillBoardTest, OnlyQuadsWithinTheClipDistancesAreAdded)
{
    // Both limits are inclusive: depths of exactly 1 and 100 are drawn. A batch whose only quad is
    // rejected must record no primitive at all.
    const struct
    {
        float m_depth;
        bool m_drawn;
    } cases[] = {{1.0f, true}, {100.0f, true}, {0.999f, false}, {100.01f, false}, {50.0f, true}};
    for (const auto& c : cases) {
        m_device->Forget();
        DrawQuad(tVector(0, 0, c.m_depth), 1.0f, 0.0f);
        EXPECT_EQ(!Drawn().empty(), c.m_drawn) << c.m_depth;
    }
}

TEST_F(BillBoardTest, ATinyAngleGivesTheCornersOfNone)
{
    DrawQuad(tVector(3, -2, 20), 1.5f, 0.0f);
    DrawQuad(tVector(3, -2, 20), 1.5f, 1e-6f);
    ASSERT_EQ(Drawn().size(), 2u);
    for (unsigned i = 0; i < 6; ++i) {
        const E::sVertex& plain = Drawn()[0].m_vertices[i];
        const E::sVertex& turned = Drawn()[1].m_vertices[i];
        EXPECT_NEAR(plain.m_x, turned.m_x, 1e-4f);
        EXPECT_NEAR(plain.m_y, turned.m_y, 1e-4f);
    }
}

TEST_F(BillBoardTest, AQuarterTurnSwapsTheAxes)
{
    DrawQuad(tVector(0, 0, 10), 1.0f, 1.5707964f);
    ASSERT_EQ(Drawn().size(), 1u);
    // s = 1, c = 0 (to the approximations' precision): A = P + R - U, the
    // corner that was B.
    ExpectVertex(Drawn()[0].m_vertices[0], tVector(1, -1, 10), 0.25f, 0.5f, 2e-3f);
}

TEST_F(BillBoardTest, AGlowIsATenVertexFanAboutItsCentre)
{
    KcBillBoard::Draw4x4(tVector(0, 0, 10), 0.0f, tVector(2, 3, 1), 0.5f, KcColour(1.0f, 0.5f, 0.0f), false, true);
    ASSERT_EQ(Drawn().size(), 1u);
    const auto& fan = Drawn()[0];
    EXPECT_EQ(fan.m_type, E::PT_TriangleFan);
    EXPECT_EQ(fan.m_blend, E::B_OnePlusOne);
    ASSERT_EQ(fan.m_vertices.size(), 10u);
    // These are 1/128 and 127/128. The coordinates run up towards the centre and down again, so
    // the four quarters of the glow mirror the same piece of texture.
    const float in = 0.0078125f, out = 0.9921875f;
    const struct
    {
        tVector m_position;
        float m_u, m_v;
    } expected[] = {{{0, 0, 10}, 1, 1},     {{-2, 3, 10}, in, in}, {{0, 3, 10}, out, in},  {{2, 3, 10}, in, in},
                    {{2, 0, 10}, in, out},  {{2, -3, 10}, in, in}, {{0, -3, 10}, out, in}, {{-2, -3, 10}, in, in},
                    {{-2, 0, 10}, in, out}, {{-2, 3, 10}, in, in}};
    for (unsigned i = 0; i < 10; ++i) {
        ExpectVertex(fan.m_vertices[i], expected[i].m_position, expected[i].m_u, expected[i].m_v);
    }
    // The colour is multiplied by the strength of 0.5: red 1.0 becomes 0.5 and green 0.5 becomes
    // 0.25.
    EXPECT_FLOAT_EQ(fan.m_vertices[0].m_state.m_r, 0.5f);
    EXPECT_FLOAT_EQ(fan.m_vertices[0].m_state.m_g, 0.25f);
}

TEST_F(BillBoardTest, AGlowFadesWithDistanceAndClipsWhenAsked)
{
    // The first flag turns fading on. At depth 75 with the far distance at 100, a quarter of the
    // brightness is left, as 1 - 75/100 gives.
    KcBillBoard::Draw4x4(tVector(0, 0, 75), 0.0f, tVector(1, 1, 1), 1.0f, KcColour::White(), true, true);
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_FLOAT_EQ(Drawn()[0].m_vertices[0].m_state.m_r, 0.25f);
    m_device->Forget();
    // Depth 0.5 lies in front of the near distance of 1, so the last flag alone decides whether
    // the glow is dropped.
    KcBillBoard::Draw4x4(tVector(0, 0, 0.5f), 0.0f, tVector(1, 1, 1), 1.0f, KcColour::White(), false, true);
    EXPECT_TRUE(Drawn().empty());
    KcBillBoard::Draw4x4(tVector(0, 0, 0.5f), 0.0f, tVector(1, 1, 1), 1.0f, KcColour::White(), false, false);
    EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(BillBoardTest, AGlowTurnsItsAxes)
{
    // A positive angle turns a glow the opposite way to a quad: here the upper left corner moves
    // to the upper right, whereas the quad's lower left corner moves to the lower right.
    KcBillBoard::Draw4x4(tVector(0, 0, 10), 1.5707964f, tVector(2, 1, 1), 1.0f, KcColour::White(), false, false);
    ASSERT_EQ(Drawn().size(), 1u);
    // R' = -U × 2, U' = R: the rim's second vertex P - R' + U'.
    ExpectVertex(Drawn()[0].m_vertices[1], tVector(1, 2, 10), 0.0078125f, 0.0078125f);
}

}  // namespace
