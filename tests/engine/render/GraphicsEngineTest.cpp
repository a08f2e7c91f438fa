#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/String.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcGraphicsEngine E;
typedef std::vector<std::string> tCalls;

class GraphicsEngineTest : public ::testing::Test
{
protected:
    GraphicsEngineTest() : m_engine(std::make_unique<KcGraphicsEngine>()) {}

    const KcRecordingGraphicsDevice::sPrimitive& LastPrimitive() const
    {
        EXPECT_FALSE(m_device->Primitives().empty());
        return m_device->Primitives().back();
    }

    void DrawTriangle()
    {
        m_engine->Begin(E::PT_TriangleList);
        m_engine->AddVertex(0, 0, 1);
        m_engine->AddVertex(1, 0, 1);
        m_engine->AddVertex(0, 1, 1);
        m_engine->End();
    }

    // Draws once so that the stale device is brought up to date, then forgets.
    void Settle()
    {
        DrawTriangle();
        m_device->Forget();
    }

    KcRecordingDeviceScope m_device;
    std::unique_ptr<KcGraphicsEngine> m_engine;
};

void ExpectVertex(const E::sVertex& v, float x, float y, float alpha)
{
    EXPECT_FLOAT_EQ(v.m_x, x);
    EXPECT_FLOAT_EQ(v.m_y, y);
    EXPECT_FLOAT_EQ(v.m_state.m_alpha, alpha);
}
}  // namespace

TEST_F(GraphicsEngineTest, ConstructionSendsTheWholeStateOnceInDispatchOrder)
{
    const tCalls expected = {"SetTransform 1",
                             "SetTransform 2",
                             "SetTransform 4",
                             "SetAddressPixels 0",
                             "SetViewport 0 0 640 480 0",
                             "SetCull 2",
                             "SetBlend 0",
                             "SetZTest 2",
                             "SetZWrite 1",
                             "SetUseTextureAlpha 1",
                             "SetTextureImage null",
                             "SetTextureFilter 1",
                             "SetTextureAddress 0 0",
                             "EnableFog 0",
                             "SetFogParameters 0.000000 1000.000000",
                             "SetSolidFill"};
    EXPECT_EQ(m_device->Calls(), expected);
}

TEST_F(GraphicsEngineTest, FirstDrawResetsTheStaleDeviceAndLaterDrawsSendOnlyChanges)
{
    m_device->Forget();
    DrawTriangle();
    const tCalls first = {"ResetSceneState",      "SetCull 2",          "SetBlend 0",
                          "SetZTest 2",           "SetZWrite 1",        "SetUseTextureAlpha 1",
                          "SetTextureImage null", "SetTextureFilter 1", "SetTextureAddress 0 0",
                          "DrawImmediate 3 3"};
    EXPECT_EQ(m_device->Calls(), first);

    m_device->Forget();
    m_engine->SetCull(E::C_Anticlockwise);  // the value it already has
    m_engine->SetZTest(E::ZT_Less);
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetZTest 1", "DrawImmediate 3 3"}));
}

TEST_F(GraphicsEngineTest, TextureImageIsCountedWhileBoundAndSentWhenItChanges)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    resources.Initialise();
    const char* const name = "texture:/images/tests/engine";
    KiTextureImage* image = m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_EQ(m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false), image);
    Settle();

    m_engine->SetTextureImage(image);
    EXPECT_EQ(image->RefCount(), 1u);
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{std::string("SetTextureImage ") + name, "DrawImmediate 3 3"}));
    EXPECT_EQ(LastPrimitive().m_texture, name);

    // The saved polygon state keeps its image.
    m_engine->Push(E::D_Cull);
    m_engine->SetTextureImage(nullptr);
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTextureImage null", "DrawImmediate 3 3"}));
    EXPECT_EQ(LastPrimitive().m_texture, "");
    m_engine->Pop();
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{std::string("SetTextureImage ") + name, "DrawImmediate 3 3"}));

    m_engine->SetTextureImage(image);
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"DrawImmediate 3 3"}));

    m_engine->SetTextureImage(nullptr);
    DrawTriangle();
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_TRUE(resources.PurgeResource(name));
}

TEST_F(GraphicsEngineTest, EmptyPrimitiveDrawsAndDispatchesNothing)
{
    m_device->Forget();
    m_engine->SetBlend(E::B_OnePlusOne);
    m_engine->Begin(E::PT_LineList);
    m_engine->End();
    EXPECT_TRUE(m_device->Calls().empty());
}

TEST_F(GraphicsEngineTest, VerticesTakeTheCurrentColourAlphaAndTextureCoordinates)
{
    m_engine->SetGlobalAlpha(0.5f);
    m_engine->SetColour(KcColour(0.25f, 0.5f, 0.75f));
    m_engine->SetAlpha(0.5f);
    m_engine->SetTexCoord(0.125f, 0.625f);
    m_engine->Begin(E::PT_Points);
    m_engine->AddVertex(KcGenericVector<float>(1, 2, 3));
    m_engine->End();
    const E::sVertex& v = LastPrimitive().m_vertices.at(0);
    EXPECT_EQ((std::vector<float>{v.m_x, v.m_y, v.m_z, v.m_state.m_r, v.m_state.m_g, v.m_state.m_b, v.m_state.m_alpha,
                                  v.m_state.m_u, v.m_state.m_v}),
              (std::vector<float>{1, 2, 3, 0.25f, 0.5f, 0.75f, 0.25f, 0.125f, 0.625f}));
    EXPECT_EQ(m_engine->Colour(), KcColour(0.25f, 0.5f, 0.75f));
}

TEST_F(GraphicsEngineTest, TranslucentPrimitiveIsBlendedOnlyForItsOwnDraw)
{
    Settle();
    m_engine->SetGlobalAlpha(0.5f);
    DrawTriangle();
    EXPECT_EQ(LastPrimitive().m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_EQ(m_engine->PolygonState().m_blend, E::B_None);

    m_engine->SetGlobalAlpha(1.0f);
    DrawTriangle();
    EXPECT_EQ(LastPrimitive().m_blend, E::B_None);

    m_engine->SetBlend(E::B_OnePlusOne);
    m_engine->SetGlobalAlpha(0.5f);
    DrawTriangle();
    EXPECT_EQ(LastPrimitive().m_blend, E::B_AlphaPlusOne);
}

TEST_F(GraphicsEngineTest, GlobalAlphaZeroSuppressesImmediateDrawing)
{
    m_device->Forget();
    m_engine->SetGlobalAlpha(0.0f);
    DrawTriangle();
    EXPECT_TRUE(m_device->Primitives().empty());
}

TEST_F(GraphicsEngineTest, PopRestoresTheGroupsThatPushSaved)
{
    Settle();
    m_engine->Push(127);
    E::tMatrix moved(KIdentity);
    moved.m30 = 5;
    m_engine->SetTransform(moved);
    m_engine->SetPixelCamera();
    m_engine->SetViewport(E::sViewport{10, 20, 30, 40}, true);
    m_engine->SetClipPlanes(1.0f, 50.0f);
    m_engine->SetCull(E::C_None);  // not in the mask
    DrawTriangle();
    EXPECT_EQ(m_device->Transform(KiGraphicsDevice::T_LocalToWorld), moved);

    m_engine->Pop();
    EXPECT_EQ(m_engine->LocalToWorld(), E::tMatrix(KIdentity));
    EXPECT_FALSE(m_engine->Camera().m_orthographic);
    EXPECT_EQ(m_engine->Viewport(), (E::sViewport{0, 0, 640, 480}));
    EXPECT_FLOAT_EQ(m_engine->NearClipPlane(), 0.1f);
    EXPECT_FLOAT_EQ(m_engine->FarClipPlane(), 10000.0f);
    EXPECT_EQ(m_engine->PolygonState().m_cull, E::C_None);

    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Transform(KiGraphicsDevice::T_LocalToWorld), E::tMatrix(KIdentity));
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTransform 1", "SetTransform 2", "SetTransform 4", "SetAddressPixels 0",
                                         "SetViewport 0 0 640 480 0", "DrawImmediate 3 3"}));
}

TEST_F(GraphicsEngineTest, PushOfAnyPolygonBitSavesTheWholePolygonStateAndGlobalAlpha)
{
    m_engine->Push(0x100 | E::D_GlobalAlpha);
    m_engine->SetBlend(E::B_OnePlusOne);
    m_engine->SetZWrite(false);
    m_engine->SetGlobalAlpha(0.25f);
    m_engine->Pop();
    EXPECT_EQ(m_engine->PolygonState().m_blend, E::B_None);
    EXPECT_TRUE(m_engine->PolygonState().m_z_write);
    EXPECT_FLOAT_EQ(m_engine->GlobalAlpha(), 1.0f);
}

TEST_F(GraphicsEngineTest, NestedPushesPopInReverseOrderAndAnUnmatchedPopChangesNothing)
{
    m_engine->Push(E::D_PolygonGroup);
    m_engine->SetCull(E::C_None);
    m_engine->Push(E::D_PolygonGroup);
    m_engine->SetCull(E::C_Clockwise);
    m_engine->Pop();
    EXPECT_EQ(m_engine->PolygonState().m_cull, E::C_None);
    m_engine->Pop();
    EXPECT_EQ(m_engine->PolygonState().m_cull, E::C_Anticlockwise);
    m_engine->SetCull(E::C_None);
    m_engine->Pop();
    EXPECT_EQ(m_engine->PolygonState().m_cull, E::C_None);
}

TEST_F(GraphicsEngineTest, TransformToViewportDividesByTheThirdColumn)
{
    E::tMatrix m(KIdentity);
    m.m00 = 2;
    m.m11 = 4;
    m.m30 = 0.5f;
    m.m31 = -0.5f;
    m.m32 = 1;  // W = z + 1
    // X = 2.5, Y = 7.5, W = 4 for (1, 2, 3); half the viewport is 320 x 240.
    KcArray<KcGenericVector<float>> points;
    points.Add(KcGenericVector<float>(1, 2, 3));
    points.Add(KcGenericVector<float>(0, 0, 0));
    m_engine->TransformToViewport(m, points);
    EXPECT_FLOAT_EQ(points[0].x, (2.5f / 4 + 1) * 320);
    EXPECT_FLOAT_EQ(points[0].y, (1 - 7.5f / 4) * 240);
    EXPECT_FLOAT_EQ(points[0].z, 4);
    EXPECT_FLOAT_EQ(points[1].x, 1.5f * 320);
    EXPECT_FLOAT_EQ(points[1].y, 1.5f * 240);
    EXPECT_FLOAT_EQ(points[1].z, 1);

    KcArray<KcGenericVector<float>> empty;
    m_engine->TransformToViewport(m, empty);
    EXPECT_EQ(empty.Count(), 0u);
}

TEST_F(GraphicsEngineTest, SinglePointTransformTellsWhetherItLiesInTheViewVolume)
{
    m_engine->SetCamera(E::sCamera());
    const E::tMatrix& screen = m_engine->WorldToScreen();
    KcGenericVector<float> centre(0, 0, 10);
    EXPECT_TRUE(m_engine->TransformToViewport(screen, centre));
    EXPECT_FLOAT_EQ(centre.x, 320);
    EXPECT_FLOAT_EQ(centre.y, 240);

    KcGenericVector<float> beside(100, 0, 10);
    EXPECT_FALSE(m_engine->TransformToViewport(screen, beside));
    EXPECT_GT(beside.x, 640);

    // The depth is compared with the clip distances as they stand.
    m_engine->SetClipPlanes(1.0f, 2.0f);
    const E::tMatrix& near_far = m_engine->WorldToScreen();
    for (float z : {1.0f, 2.0f, 3.0f}) {
        KcGenericVector<float> p(0, 0, z);
        const float depth = p.x * near_far.m02 + p.y * near_far.m12 + p.z * near_far.m22 + near_far.m32;
        EXPECT_EQ(m_engine->TransformToViewport(near_far, p), depth >= 1.0f && depth <= 2.0f) << z;
    }
}

TEST_F(GraphicsEngineTest, WorldToScreenFollowsTheCameraAndItsProjection)
{
    // Default pinhole camera: field of view 0.7, near 0.1, far 10000, aspect 640 / 480.
    const float cot = 1.0f / std::tan(0.35f);
    const float q = 10000.0f / (10000.0f - 0.1f);
    m_engine->SetCamera(E::sCamera());
    const E::tMatrix& pinhole = m_engine->WorldToScreen();
    EXPECT_FLOAT_EQ(pinhole.m00, cot);
    EXPECT_FLOAT_EQ(pinhole.m11, cot * 640 / 480);
    EXPECT_FLOAT_EQ(pinhole.m22, q);
    EXPECT_FLOAT_EQ(pinhole.m23, 1);
    EXPECT_FLOAT_EQ(pinhole.m32, -0.1f * q);

    E::sCamera camera;
    camera.m_eye = KcGenericVector<float>(3, 0, -20);
    m_engine->SetCamera(camera);
    KcGenericVector<float> ahead(3, 0, 0);
    m_engine->TransformToViewport(m_engine->WorldToScreen(), ahead);
    EXPECT_FLOAT_EQ(ahead.x, 320);
    EXPECT_FLOAT_EQ(ahead.z, (20 - 0.1f) * q);
}

TEST_F(GraphicsEngineTest, PixelCameraMapsTheViewportCorners)
{
    Settle();
    m_engine->SetPixelCamera();
    const E::tMatrix& screen = m_engine->WorldToScreen();
    KcGenericVector<float> top_left(0, 0, 1), bottom_right(640, 480, 1);
    m_engine->TransformToViewport(screen, top_left);
    m_engine->TransformToViewport(screen, bottom_right);
    EXPECT_NEAR(top_left.x, 0, 1e-4);
    EXPECT_NEAR(top_left.y, 0, 1e-4);
    EXPECT_NEAR(bottom_right.x, 640, 1e-3);
    EXPECT_NEAR(bottom_right.y, 480, 1e-3);
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(),
              (tCalls{"SetTransform 2", "SetTransform 4", "SetAddressPixels 1", "DrawImmediate 3 3"}));
}

TEST_F(GraphicsEngineTest, CameraMatricesStayIdentityUntilACameraIsSet)
{
    EXPECT_EQ(m_engine->WorldToScreen(), E::tMatrix(KIdentity));
    m_engine->SetCamera(E::sCamera());
    EXPECT_NE(m_engine->WorldToScreen(), E::tMatrix(KIdentity));
}

TEST_F(GraphicsEngineTest, ViewportChangeAloneKeepsTheProjection)
{
    m_engine->SetCamera(E::sCamera());
    const E::tMatrix before = m_engine->WorldToScreen();
    m_engine->SetViewport(E::sViewport{0, 0, 100, 400}, false);
    EXPECT_EQ(m_engine->WorldToScreen(), before);
    m_engine->SetClipPlanes(0.1f, 10000.0f);
    EXPECT_FLOAT_EQ(m_engine->WorldToScreen().m11, before.m00 * 0.25f);
}

TEST_F(GraphicsEngineTest, FrustumTestsOfPointsAndSpheres)
{
    // Half the horizontal field is tan(0.35) x z wide; vertically 3/4 of that.
    const float t = 10 * std::tan(0.35f);
    const float secant = 1 / std::cos(0.35f);
    struct sCase
    {
        KcGenericVector<float> centre;
        float radius;
        bool outside;
    } cases[] = {
        {{0, 0, 10}, 0, false},
        {{0, 0, -1}, 0, true},
        {{0, 0, 0.05f}, 0, true},
        {{0, 0, 20000}, 0, true},
        {{t + 0.01f, 0, 10}, 0, true},
        {{0, t * 0.75f - 0.01f, 10}, 0, false},
        {{0, t * 0.75f + 0.01f, 10}, 0, true},
        {{t + 0.9f * secant, 0, 10}, 1, false},
        {{t + 1.1f * secant, 0, 10}, 1, true},
        {{0, 0, -0.85f}, 1, false},
        {{0, 0, -0.95f}, 1, true},
        {{0, 0, 10000.9f}, 1, false},
        {{0, 0, 10001.1f}, 1, true},
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(m_engine->OutsideViewFrustrum(c.centre, c.radius), c.outside)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.radius;
    }
    EXPECT_TRUE(m_engine->OutsideViewFrustrum(KcGenericVector<float>(0, 0, std::nanf(""))));
}

TEST_F(GraphicsEngineTest, FilledRectIsAStripGrownByHalfTheLineWidth)
{
    m_engine->SetColour(KcColour::Yellow());
    m_engine->SetLineWidth(2);
    m_engine->DrawFilledRect(KcRect<float>(10, 20, 30, 50));
    const auto& strip = LastPrimitive();
    ASSERT_EQ(strip.m_type, E::PT_TriangleStrip);
    ASSERT_EQ(strip.m_vertices.size(), 4u);
    ExpectVertex(strip.m_vertices[0], 9, 51, 1);
    ExpectVertex(strip.m_vertices[1], 9, 19, 1);
    ExpectVertex(strip.m_vertices[2], 31, 51, 1);
    ExpectVertex(strip.m_vertices[3], 31, 19, 1);
    for (const auto& v : strip.m_vertices) {
        EXPECT_FLOAT_EQ(v.m_z, 0.5f);
        EXPECT_EQ(KcColour(v.m_state.m_r, v.m_state.m_g, v.m_state.m_b), KcColour::Yellow());
    }
}

TEST_F(GraphicsEngineTest, SoftFilledRectAddsAFadingBandOutside)
{
    m_engine->SetLineWidth(3);
    m_engine->SetLineFadeWidth(2);
    m_device->Forget();
    m_engine->DrawFilledRect(10, 20, 30, 50);
    ASSERT_EQ(m_device->Primitives().size(), 2u);
    const auto& band = m_device->Primitives()[1];
    ASSERT_EQ(band.m_vertices.size(), 10u);
    // The corners are mitred: 1.5 and 3.5 out along both axes.
    ExpectVertex(band.m_vertices[0], 8.5f, 18.5f, 1);
    ExpectVertex(band.m_vertices[1], 6.5f, 16.5f, 0);
    ExpectVertex(band.m_vertices[2], 31.5f, 18.5f, 1);
    ExpectVertex(band.m_vertices[3], 33.5f, 16.5f, 0);
    ExpectVertex(band.m_vertices[8], 8.5f, 18.5f, 1);
}

TEST_F(GraphicsEngineTest, WideLinesDrawThreeBandsAndThinOnesALineStrip)
{
    const float line[] = {0, 0, 10, 0};
    m_device->Forget();
    m_engine->DrawLines(line, 1);
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    EXPECT_EQ(LastPrimitive().m_type, E::PT_LineStrip);

    m_engine->SetLineWidth(3);
    m_engine->SetLineFadeWidth(2);
    m_device->Forget();
    m_engine->DrawLines(line, 1);
    ASSERT_EQ(m_device->Primitives().size(), 3u);
    float lowest = 0, highest = 0;
    for (const auto& band : m_device->Primitives()) {
        lowest = std::min(lowest, KBoundsOf(band).top);
        highest = std::max(highest, KBoundsOf(band).bottom);
    }
    EXPECT_FLOAT_EQ(lowest, -3.5f);
    EXPECT_FLOAT_EQ(highest, 3.5f);
    // Outer soft band, core, inner soft band; the normal of this line is -y.
    const auto& outer = m_device->Primitives()[0];
    ExpectVertex(outer.m_vertices[0], 0, -1.5f, 1);
    ExpectVertex(outer.m_vertices[1], 0, -3.5f, 0);
    const auto& core = m_device->Primitives()[1];
    ExpectVertex(core.m_vertices[0], 0, 1.5f, 1);
    ExpectVertex(core.m_vertices[1], 0, -1.5f, 1);
    const auto& inner = m_device->Primitives()[2];
    ExpectVertex(inner.m_vertices[0], 0, 3.5f, 0);
    ExpectVertex(inner.m_vertices[1], 0, 1.5f, 1);

    m_engine->SetLineFadeWidth(0);
    m_device->Forget();
    m_engine->DrawLines(line, 1);
    ASSERT_EQ(m_device->Primitives().size(), 1u) << "the core alone";
    EXPECT_EQ(KBoundsOf(LastPrimitive()), KcRect<float>(0, -1.5f, 10, 1.5f));
}

TEST_F(GraphicsEngineTest, CircleIsAClosedPolylineWithinTheChordTolerance)
{
    m_device->Forget();
    m_engine->DrawCircle(200, 100, 100);
    const auto& circle = LastPrimitive();
    ASSERT_EQ(circle.m_type, E::PT_LineStrip);
    const size_t n = circle.m_vertices.size();
    ASSERT_GE(n, 5u);
    EXPECT_EQ(circle.m_vertices.front().m_x, circle.m_vertices.back().m_x);
    EXPECT_EQ(circle.m_vertices.front().m_y, circle.m_vertices.back().m_y);
    ExpectVertex(circle.m_vertices.front(), 200, 0, 1);
    for (const auto& v : circle.m_vertices) {
        EXPECT_NEAR(std::hypot(v.m_x - 200, v.m_y - 100), 100, 1e-3);
    }
    // Each chord's sagitta is within the tolerance of 10.
    for (size_t i = 0; i + 1 < n; ++i) {
        const float chord = std::hypot(circle.m_vertices[i + 1].m_x - circle.m_vertices[i].m_x,
                                       circle.m_vertices[i + 1].m_y - circle.m_vertices[i].m_y);
        EXPECT_LE(100 - std::sqrt(100 * 100 - chord * chord / 4), 11.0f);
    }

    m_engine->SetChordTolerance(1);
    m_engine->DrawCircle(200, 100, 100);
    EXPECT_GT(LastPrimitive().m_vertices.size(), n);
}

TEST_F(GraphicsEngineTest, WideCircleIsAClosedMitredBand)
{
    m_engine->SetLineWidth(4);
    m_device->Forget();
    m_engine->DrawCircle(0, 0, 50);
    const auto& band = LastPrimitive();
    ASSERT_EQ(band.m_type, E::PT_TriangleStrip);
    for (size_t i = 0; i < band.m_vertices.size(); i += 2) {
        const auto& inner = band.m_vertices[i];
        const auto& outer = band.m_vertices[i + 1];
        EXPECT_GT(std::hypot(outer.m_x, outer.m_y), 51.9f);
        EXPECT_LT(std::hypot(inner.m_x, inner.m_y), 48.1f);
    }
}

TEST_F(GraphicsEngineTest, TextIsDrawnGlyphByGlyphFromTheAlignedPoint)
{
    const auto font = KMakeTestFont();
    struct sCase
    {
        E::eTextAlignment alignment;
        float left;
    } cases[] = {{E::AL_Left, 100}, {E::AL_Centre, 100 - 9}, {E::AL_Right, 100 - 18}};
    for (const sCase& c : cases) {
        m_device->Forget();
        m_engine->DrawText(KcPoint<float>(100, 50), "Hi!", font.get(), c.alignment);
        ASSERT_EQ(m_device->Primitives().size(), 1u);
        const auto& text = LastPrimitive();
        EXPECT_EQ(text.m_type, E::PT_TriangleList);
        EXPECT_EQ(KDecodeText(text), "Hi!");
        EXPECT_FLOAT_EQ(KTextOrigin(text).x, c.left);
        EXPECT_FLOAT_EQ(KTextOrigin(text).y, 50);
        EXPECT_EQ(KBoundsOf(text), KcRect<float>(c.left, 50, c.left + 18, 60));
        EXPECT_FLOAT_EQ(text.m_vertices[0].m_z, 0.1f);
    }
    m_device->Forget();
    m_engine->DrawText(KcPoint<float>(0, 0), "", font.get(), E::AL_Left);
    m_engine->DrawText(KcPoint<float>(0, 0), "x", nullptr, E::AL_Left);
    EXPECT_TRUE(m_device->Primitives().empty());
}

TEST_F(GraphicsEngineTest, TextStartsItsInkAtThePointAndAdvancesByCellAndKerning)
{
    // Two glyphs whose ink is inset by 1 on the left and 2 on the right of
    // an 8 wide cell, set 1 further apart by the font's kerning.
    KcFont font;
    font.SetFirstChar('A');
    font.SetLastChar('B');
    font.SetAscent(8);
    font.SetTextureWidth(64);
    font.SetTextureHeight(16);
    font.SetAdditionalFontKern(1);
    for (char c : {'A', 'B'}) {
        auto* glyph = new KcGlyph(&font);
        glyph->SetCharacterCell(KcRect<int>(0, -8, 8, 2));
        glyph->SetBlackBox(KcRect<int>(1, -8, 6, 2));
        glyph->SetOffsetX(static_cast<unsigned>(c - 'A') * 8);
        font.AddGlyph(glyph, static_cast<unsigned char>(c));
    }
    const struct
    {
        E::eTextAlignment alignment;
        float ink_left;
    } cases[] = {{E::AL_Left, 100}, {E::AL_Right, 100 - 14}, {E::AL_Centre, 100 - 7}};
    for (const auto& c : cases) {
        m_device->Forget();
        m_engine->DrawText(KcPoint<float>(100, 50), "AB", &font, c.alignment);
        ASSERT_EQ(m_device->Primitives().size(), 1u);
        const auto& v = LastPrimitive().m_vertices;
        ASSERT_EQ(v.size(), 12u);
        // Glyph quads: (X0, Y1), (X0, Y0), (X1, Y1), (X1, Y1), (X0, Y0), (X1, Y0).
        ExpectVertex(v[1], c.ink_left, 50, 1);
        ExpectVertex(v[5], c.ink_left + 5, 50, 1);
        ExpectVertex(v[6], c.ink_left + 9, 60, 1);
        ExpectVertex(v[11], c.ink_left + 14, 50, 1);
        EXPECT_FLOAT_EQ(v[7].m_state.m_u, 8.0f / 64);
        EXPECT_FLOAT_EQ(v[11].m_state.m_u, 13.0f / 64);
    }
}

TEST_F(GraphicsEngineTest, TextLeavesNoTextureImageBound)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    resources.Initialise();
    const char* const name = "texture:/images/tests/text";
    KiTextureImage* image = m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false);
    ASSERT_NE(image, nullptr);
    const auto font = KMakeTestFont();
    m_engine->SetTextureImage(image);
    m_engine->DrawText(KcPoint<float>(0, 0), "x", font.get(), E::AL_Left);
    EXPECT_EQ(m_engine->PolygonState().m_texture.Image(), nullptr);
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTextureImage null", "DrawImmediate 3 3"}));
    EXPECT_EQ(image->RefCount(), 0u) << "the device's copy of the state lets go as well";
    EXPECT_TRUE(resources.PurgeResource(name));
}

TEST(GraphicsEngineWithoutDevice, DrawsNothingAndDoesNotFail)
{
    KcGraphicsEngine engine;
    engine.DrawCircle(0, 0, 10);
    engine.DrawFilledRect(0, 0, 1, 1);
    EXPECT_EQ(engine.Viewport(), (E::sViewport{0, 0, 0, 0}));
}

TEST(GraphicsDeviceCreation, OnlyDeviceClassesBecomeTheDevice)
{
    EXPECT_FALSE(KiGraphicsDevice::Create("KcGraphicsEngine"));
    EXPECT_EQ(KiGraphicsDevice::Instance(), nullptr);
    EXPECT_FALSE(KiGraphicsDevice::Create("NoSuchDevice"));
    KcRecordingDeviceScope device;
    EXPECT_EQ(KiGraphicsDevice::Instance(), &*device);
    EXPECT_TRUE(KiGraphicsDevice::Instance()->IsKindOf(KiGraphicsDevice::StaticClass()));
}

TEST_F(GraphicsEngineTest, EllipseArcRunsClockwiseFromItsStartAngle)
{
    m_device->Forget();
    // From the right (pi/2) clockwise to the left (3pi/2) through the bottom.
    m_engine->DrawEllipse(0, 0, 200, 100, 1.5707964f, -1.5707964f);
    const auto& arc = LastPrimitive().m_vertices;
    ASSERT_GE(arc.size(), 3u);
    EXPECT_NEAR(arc.front().m_x, 200, 1e-3);
    EXPECT_NEAR(arc.front().m_y, 0, 1e-3);
    EXPECT_NEAR(arc.back().m_x, -200, 1e-3);
    EXPECT_NEAR(arc.back().m_y, 0, 1e-3);
    for (size_t i = 0; i + 1 < arc.size(); ++i) {
        EXPECT_GT(arc[i].m_x, arc[i + 1].m_x) << i;
        EXPECT_GE(arc[i].m_y, -1e-3) << i;
    }
}

TEST_F(GraphicsEngineTest, DegenerateCurvesAndLinesStayFinite)
{
    m_engine->SetLineWidth(2);
    m_device->Forget();
    const float dot[] = {5, 5, 5, 5};
    m_engine->DrawLines(dot, 1);
    EXPECT_TRUE(m_device->Primitives().empty()) << "a line without length has no direction";

    const float back[] = {0, 0, 10, 0, 0, 0.5f};
    m_engine->DrawLines(back, 2);
    for (const auto& v : LastPrimitive().m_vertices) {
        EXPECT_TRUE(std::isfinite(v.m_x) && std::isfinite(v.m_y));
    }

    m_engine->SetLineWidth(1);
    m_engine->DrawCircle(0, 0, 1e7f);
    EXPECT_EQ(LastPrimitive().m_vertices.front().m_y, LastPrimitive().m_vertices.back().m_y);
    m_engine->DrawCircle(0, 0, std::nanf(""));
    m_engine->DrawEllipse(0, 0, 10, 10, 1e30f, 0);
}
