/*
 * Drives the graphics engine against a device that records what reaches it, then compares the
 * recorded calls and primitives with exact expected lists. State set on the engine is held back
 * until something is drawn, so the usual pattern is to settle the engine with one draw, forget the
 * log, change state, draw again and read what was sent. Other tests check the matrices,
 * projections and frustum tests against hand-worked numbers or a separate double precision
 * working. Texture images live in a shared resource manager, so tests that create them must drop
 * every holder before purging them by name. The order of expected calls is part of the contract,
 * since whole lists are compared.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Primitive.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/String.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef KcGraphicsEngine E;
typedef std::vector<std::string> tCalls;

// Gives each test a fresh recording device and an engine attached to it. A new engine has already
// sent its whole state, yet its first draw still treats the device's scene state as stale, so
// tests interested only in changes call Settle() first.
class GraphicsEngineTest : public ::testing::Test
{
protected:
    GraphicsEngineTest() : m_engine(std::make_unique<KcGraphicsEngine>()) {}

    // Returns a reference into the device's own record, so it should be read before another draw
    // or Forget() alters that record. Tests that need a value afterwards copy it out first.
    const KcRecordingGraphicsDevice::sPrimitive& LastPrimitive() const
    {
        EXPECT_FALSE(m_device->Primitives().empty());
        return m_device->Primitives().back();
    }

    void DrawTriangle()
    {
        // Leaves the log entry "DrawImmediate 3 3": the first number is the primitive type, the
        // second the vertex count. A line strip of two points reads "DrawImmediate 2 2" in the
        // same way.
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
        // Forget() clears the recorded calls and primitives but not what the engine believes it
        // has sent, so the next draw logs differences alone.
        m_device->Forget();
    }

    // Must stay declared before m_engine. Members are built in this order, and the engine's
    // constructor already sends its state to the current device; they are destroyed in reverse, so
    // the engine goes while the device still exists.
    KcRecordingDeviceScope m_device;
    std::unique_ptr<KcGraphicsEngine> m_engine;
};

// Compares with gtest's float equality, which allows 4 units in the last place, not bit for bit.
// Depth is left out, so tests that care about z check it themselves.
void ExpectExactVertex(const E::sVertex& v, float x, float y, float alpha)
{
    EXPECT_FLOAT_EQ(v.m_x, x);
    EXPECT_FLOAT_EQ(v.m_y, y);
    EXPECT_FLOAT_EQ(v.m_state.m_alpha, alpha);
}
}  // namespace

// The whole state in dispatch order, as a device that knows nothing gets it.
const tCalls whole_state = {"SetTransform 1",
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

TEST_F(GraphicsEngineTest, ConstructionSendsTheWholeStateOnceInDispatchOrder)
{
    // Nothing was forgotten beforehand, so the log covers everything since the device was made. An
    // exact match therefore also shows that no part of the state is sent twice.
    EXPECT_EQ(m_device->Calls(), whole_state);
}

TEST_F(GraphicsEngineTest, FirstDrawResetsTheStaleDeviceAndLaterDrawsSendOnlyChanges)
{
    // Clearing the log does not clear the stale mark. The draw below still resets the scene and
    // sends the polygon state in full, although construction sent it before; transforms, viewport
    // and fog are not repeated.
    m_device->Forget();
    DrawTriangle();
    const tCalls first = {"ResetSceneState",      "SetCull 2",          "SetBlend 0",
                          "SetZTest 2",           "SetZWrite 1",        "SetUseTextureAlpha 1",
                          "SetTextureImage null", "SetTextureFilter 1", "SetTextureAddress 0 0",
                          "DrawImmediate 3 3"};
    EXPECT_EQ(m_device->Calls(), first);

    m_device->Forget();
    // The first setter repeats the current value and must leave no trace; the second moves the
    // depth test from 2 to 1, which is the one state call expected before the draw.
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
    // A created image starts with no holders, and asking again for the same name hands back the
    // same object instead of a second one.
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_EQ(m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false), image);
    Settle();

    m_engine->SetTextureImage(image);
    // Binding alone gives one holder, the engine's current state. The draw that follows adds
    // another, the copy of the state last sent, which is why the count is read before drawing.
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

    // The pop restored this image and the draw sent it, so binding it again is no change and the
    // next draw stands alone in the log.
    m_engine->SetTextureImage(image);
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"DrawImmediate 3 3"}));

    m_engine->SetTextureImage(nullptr);
    // This draw is needed before the count is checked: it replaces the image in the state last
    // sent by none, dropping the final holder. Without it the count would still be 1 and the image
    // could not be purged.
    DrawTriangle();
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_TRUE(resources.PurgeResource(name));
}

// The state last sent counts the image drawn last until the engine lets go of
// it; only then can the resources be purged of it.
TEST_F(GraphicsEngineTest, ReleasingTheTextureImageLetsTheSentStateGoOfIt)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    resources.Initialise();
    const char* const name = "texture:/images/tests/released";
    KiTextureImage* image = m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false);
    ASSERT_NE(image, nullptr);
    Settle();
    m_engine->SetTextureImage(image);
    DrawTriangle();
    m_engine->SetTextureImage(nullptr);
    EXPECT_EQ(image->RefCount(), 1u) << "held by the state last sent";

    m_device->Forget();
    // Acts at once, without waiting for a draw: the device is sent the null texture here, and the
    // sent state's hold on the image ends with it.
    m_engine->ReleaseTextureImage();
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTextureImage null"}));
    EXPECT_TRUE(resources.PurgeResource(name));
}

TEST_F(GraphicsEngineTest, EmptyPrimitiveDrawsAndDispatchesNothing)
{
    m_device->Forget();
    // Leaves a blend change waiting on a device that is still stale. If End() dispatched state for
    // a primitive without vertices, both the reset and this change would show up in the log.
    m_engine->SetBlend(E::B_OnePlusOne);
    m_engine->Begin(E::PT_LineList);
    m_engine->End();
    EXPECT_TRUE(m_device->Calls().empty());
}

TEST_F(GraphicsEngineTest, VerticesTakeTheCurrentColourAlphaAndTextureCoordinates)
{
    // The alpha stored in a vertex is the current alpha times the global alpha, here 0.5 x 0.5 =
    // 0.25, while the colour is left unscaled. All the values are exact binary fractions, so the
    // vectors can be compared with plain equality.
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

// A global alpha below 1 swaps the blend mode for that draw alone: none becomes alpha plus inverse
// alpha, and one plus one becomes alpha plus one. The engine's own polygon state keeps the mode
// that was set, so returning to alpha 1 needs no other change.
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
    // With a global alpha of zero the vertices are added as usual but no primitive reaches the
    // device. Capturing differs: it ignores the global alpha altogether.
    DrawTriangle();
    EXPECT_TRUE(m_device->Primitives().empty());
}

TEST_F(GraphicsEngineTest, PopRestoresTheGroupsThatPushSaved)
{
    Settle();
    // The mask sets the seven lowest bits, which cover the transform, camera, viewport and clip
    // planes changed below but not the cull mode. The cull change is there to prove that Pop()
    // leaves groups outside the mask alone.
    m_engine->Push(127);
    E::tMatrix moved(KIdentity);
    moved.m30 = 5;
    m_engine->SetTransform(moved);
    m_engine->SetPixelCamera();
    m_engine->SetViewport(E::sViewport{10, 20, 30, 40}, true);
    m_engine->SetClipPlanes(1.0f, 50.0f);
    m_engine->SetCull(E::C_None);  // not in the mask
    // Sends the changed state, so that the pop has something to undo on the device as well as in
    // the engine. It also sends the new cull mode, which is why no SetCull appears in the final
    // list.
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
    // Pop() changes only the engine. The device gets the restored transforms, pixel addressing and
    // viewport with this next draw.
    DrawTriangle();
    EXPECT_EQ(m_device->Transform(KiGraphicsDevice::T_LocalToWorld), E::tMatrix(KIdentity));
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTransform 1", "SetTransform 2", "SetTransform 4", "SetAddressPixels 0",
                                         "SetViewport 0 0 640 480 0", "DrawImmediate 3 3"}));
}

TEST_F(GraphicsEngineTest, PushOfAnyPolygonBitSavesTheWholePolygonStateAndGlobalAlpha)
{
    // One polygon bit together with the global alpha bit. Blend and depth writing both come back
    // below, although a single bit cannot name the two of them, because polygon state is saved as
    // one unit.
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
    // Each Push() stacks its own copy: the first pop yields the none set between the pushes, the
    // second the original anticlockwise. The third finds the stack empty and must leave the
    // current cull mode as it is.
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
    // Points are row vectors, so m30 to m32 hold the translation. The divisor comes from the third
    // column (m02, m12, m22, m32), not the fourth, which in this matrix would give 1 for both
    // points.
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
    // The array form rewrites points in place, inside the viewport or not. The first lands at x =
    // (0.625 + 1) x 320 = 520 and y = (1 - 1.875) x 240 = -210, with its divisor 4 left in z; the
    // second lands at (480, 360) with z = 1.
    m_engine->TransformToViewport(m, points);
    EXPECT_FLOAT_EQ(points[0].x, (2.5f / 4 + 1) * 320);
    EXPECT_FLOAT_EQ(points[0].y, (1 - 7.5f / 4) * 240);
    EXPECT_FLOAT_EQ(points[0].z, 4);
    EXPECT_FLOAT_EQ(points[1].x, 1.5f * 320);
    EXPECT_FLOAT_EQ(points[1].y, 1.5f * 240);
    EXPECT_FLOAT_EQ(points[1].z, 1);

    // An empty array is accepted and stays empty.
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

    // A point outside is reported by the return value, yet its coordinates are still overwritten:
    // x ends up to the right of the 640 pixel viewport. The Checked variants differ in leaving
    // such points untouched.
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
    // Moves the eye sideways and back. The point (3, 0, 0) is then straight ahead at a distance of
    // 20, so it must land in the middle column with depth (20 - 0.1) x q.
    camera.m_eye = KcGenericVector<float>(3, 0, -20);
    m_engine->SetCamera(camera);
    KcGenericVector<float> ahead(3, 0, 0);
    m_engine->TransformToViewport(m_engine->WorldToScreen(), ahead);
    EXPECT_FLOAT_EQ(ahead.x, 320);
    EXPECT_FLOAT_EQ(ahead.z, (20 - 0.1f) * q);
}

// With the pixel camera, world x and y are viewport pixels counted from the top left, so both
// corners must map onto themselves. Only the two camera transforms and the addressing mode are
// sent; the local transform has not changed and is not repeated.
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

// Until a camera is set the combined matrix is identity, although the default camera already has a
// field of view. The fog test relies on this to have screen depth equal to z.
TEST_F(GraphicsEngineTest, CameraMatricesStayIdentityUntilACameraIsSet)
{
    EXPECT_EQ(m_engine->WorldToScreen(), E::tMatrix(KIdentity));
    m_engine->SetCamera(E::sCamera());
    EXPECT_NE(m_engine->WorldToScreen(), E::tMatrix(KIdentity));
}

TEST_F(GraphicsEngineTest, ViewportChangeAloneKeepsTheProjection)
{
    m_engine->SetCamera(E::sCamera());
    // Taken by value on purpose: WorldToScreen() returns a reference to the engine's own matrix,
    // which would follow later changes and make the comparison meaningless.
    const E::tMatrix before = m_engine->WorldToScreen();
    // The false argument leaves the projection alone even though the aspect changes from 640 / 480
    // to 100 / 400. Setting the clip planes, even to the values they already have, works the
    // projection out again, and m11 then becomes the cotangent times 0.25.
    m_engine->SetViewport(E::sViewport{0, 0, 100, 400}, false);
    EXPECT_EQ(m_engine->WorldToScreen(), before);
    m_engine->SetClipPlanes(0.1f, 10000.0f);
    EXPECT_FLOAT_EQ(m_engine->WorldToScreen().m11, before.m00 * 0.25f);
}

TEST_F(GraphicsEngineTest, FrustumTestsOfPointsAndSpheres)
{
    // Half the horizontal field is tan(0.35) x z wide; vertically 3/4 of that.
    const float t = 10 * std::tan(0.35f);
    // The side planes are slanted, so a sphere of radius r touches one when its centre lies r /
    // cos(0.35) beyond it measured along x. Hence the radius 1 cases at 0.9 and 1.1 times this
    // value fall on either side of the limit.
    const float secant = 1 / std::cos(0.35f);
    // A radius of zero tests a bare point. For spheres of radius 1 the near limit moves from 0.1
    // to -0.9 and the far one from 10000 to 10001, and the last four cases sit just to either side
    // of those.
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
    // A coordinate that is not a number must count as outside, so that nothing is drawn on the
    // strength of a comparison that cannot be made.
    EXPECT_TRUE(m_engine->OutsideViewFrustrum(KcGenericVector<float>(0, 0, std::nanf(""))));
}

TEST_F(GraphicsEngineTest, FilledRectIsAStripGrownByHalfTheLineWidth)
{
    m_engine->SetColour(KcColour::Yellow());
    m_engine->SetLineWidth(2);
    // Half the line width of 2 is added on every side, so 10..30 by 20..50 becomes 9..31 by
    // 19..51. The strip runs bottom left, top left, bottom right, top right, at a fixed depth of
    // 0.5.
    m_engine->DrawFilledRect(KcRect<float>(10, 20, 30, 50));
    const auto& strip = LastPrimitive();
    ASSERT_EQ(strip.m_type, E::PT_TriangleStrip);
    ASSERT_EQ(strip.m_vertices.size(), 4u);
    ExpectExactVertex(strip.m_vertices[0], 9, 51, 1);
    ExpectExactVertex(strip.m_vertices[1], 9, 19, 1);
    ExpectExactVertex(strip.m_vertices[2], 31, 51, 1);
    ExpectExactVertex(strip.m_vertices[3], 31, 19, 1);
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
    // Draws two primitives: the solid rectangle, then the soft band around it. The band begins 1.5
    // out, half the line width, at full alpha and reaches zero 2 further out, at 3.5.
    m_engine->DrawFilledRect(10, 20, 30, 50);
    ASSERT_EQ(m_device->Primitives().size(), 2u);
    const auto& band = m_device->Primitives()[1];
    // Four corners give an inner and an outer vertex each, and the first pair is repeated to close
    // the strip: 4 x 2 + 2 = 10. Vertex 8 therefore equals vertex 0.
    ASSERT_EQ(band.m_vertices.size(), 10u);
    // The corners are mitred: 1.5 and 3.5 out along both axes.
    ExpectExactVertex(band.m_vertices[0], 8.5f, 18.5f, 1);
    ExpectExactVertex(band.m_vertices[1], 6.5f, 16.5f, 0);
    ExpectExactVertex(band.m_vertices[2], 31.5f, 18.5f, 1);
    ExpectExactVertex(band.m_vertices[3], 33.5f, 16.5f, 0);
    ExpectExactVertex(band.m_vertices[8], 8.5f, 18.5f, 1);
}

TEST_F(GraphicsEngineTest, WideLinesDrawThreeBandsAndThinOnesALineStrip)
{
    const float line[] = {0, 0, 10, 0};
    m_device->Forget();
    // The second argument counts segments, not points, so four floats make one line. At the
    // default width it goes out as a plain line strip.
    m_engine->DrawLines(line, 1);
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    EXPECT_EQ(LastPrimitive().m_type, E::PT_LineStrip);

    m_engine->SetLineWidth(3);
    m_engine->SetLineFadeWidth(2);
    m_device->Forget();
    m_engine->DrawLines(line, 1);
    ASSERT_EQ(m_device->Primitives().size(), 3u);
    // The bands together must span from -3.5 to 3.5: half the width of 3 plus the fade of 2 on
    // both sides of a line lying on y = 0. Here y grows downwards, so a band's top is its smallest
    // y.
    float lowest = 0, highest = 0;
    for (const auto& band : m_device->Primitives()) {
        lowest = std::min(lowest, KBoundsOf(band).top);
        highest = std::max(highest, KBoundsOf(band).bottom);
    }
    EXPECT_FLOAT_EQ(lowest, -3.5f);
    EXPECT_FLOAT_EQ(highest, 3.5f);
    // Outer soft band, core, inner soft band; the normal of this line is -y.
    const auto& outer = m_device->Primitives()[0];
    ExpectExactVertex(outer.m_vertices[0], 0, -1.5f, 1);
    ExpectExactVertex(outer.m_vertices[1], 0, -3.5f, 0);
    const auto& core = m_device->Primitives()[1];
    ExpectExactVertex(core.m_vertices[0], 0, 1.5f, 1);
    ExpectExactVertex(core.m_vertices[1], 0, -1.5f, 1);
    const auto& inner = m_device->Primitives()[2];
    ExpectExactVertex(inner.m_vertices[0], 0, 3.5f, 0);
    ExpectExactVertex(inner.m_vertices[1], 0, 1.5f, 1);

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
    // Copied out because the second circle further down is drawn while this count is still needed
    // for comparison.
    const size_t n = circle.m_vertices.size();
    ASSERT_GE(n, 5u);
    EXPECT_EQ(circle.m_vertices.front().m_x, circle.m_vertices.back().m_x);
    EXPECT_EQ(circle.m_vertices.front().m_y, circle.m_vertices.back().m_y);
    // The curve starts at the top, one radius above the centre: (200, 100 - 100). The first and
    // last vertices are compared exactly, since the smallest difference between them would leave
    // the outline open.
    ExpectExactVertex(circle.m_vertices.front(), 200, 0, 1);
    for (const auto& v : circle.m_vertices) {
        EXPECT_NEAR(std::hypot(v.m_x - 200, v.m_y - 100), 100, 1e-3);
    }
    // Each chord's sagitta is within the tolerance of 10.
    for (size_t i = 0; i + 1 < n; ++i) {
        const float chord = std::hypot(circle.m_vertices[i + 1].m_x - circle.m_vertices[i].m_x,
                                       circle.m_vertices[i + 1].m_y - circle.m_vertices[i].m_y);
        // The sagitta is the largest gap between chord and arc: r - sqrt(r² - (chord / 2)²) with r
        // = 100. The bound of 11 leaves some room above the tolerance of 10.
        EXPECT_LE(100 - std::sqrt(100 * 100 - chord * chord / 4), 11.0f);
    }

    // A tighter tolerance has to shorten the chords, so the same circle needs more vertices.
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
    // Vertices come in pairs, inner then outer. Half the width of 4 puts the edges near 48 and 52,
    // and mitring pushes each corner a little further from the centre line than that, so the
    // limits are one-sided.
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
    // The three characters measure 18 across, so centring shifts the start left by 9 and right
    // alignment by 18. The height runs from the given y = 50 down to 60, and everything goes out
    // as one triangle list.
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
    // An empty string and a missing font are both accepted, and both draw nothing.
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
    // Each glyph has ink from 1 to 6 in a cell 8 wide, so the ink is 5 wide. B follows A after 8 +
    // 1 = 9, and the ink of "AB" measures 9 + 5 = 14. That is the width used for alignment; the
    // empty margins at either end do not count.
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
        ExpectExactVertex(v[1], c.ink_left, 50, 1);
        ExpectExactVertex(v[5], c.ink_left + 5, 50, 1);
        ExpectExactVertex(v[6], c.ink_left + 9, 60, 1);
        ExpectExactVertex(v[11], c.ink_left + 14, 50, 1);
        // B's image starts at pixel 8 of a texture 64 wide and covers just the 5 pixels of ink,
        // which gives the texture coordinates 8 / 64 and 13 / 64.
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
    {
        // Text is drawn with the font's own page, and then with none.
        KcFont font;
        font.Default();
        // Bound first to show that drawing text replaces the caller's image and does not put it
        // back afterwards: the current state ends with none. Callers that want their image kept
        // have to bind it again.
        m_engine->SetTextureImage(image);
        m_engine->DrawText(KcPoint<float>(0, 0), "x", &font, E::AL_Left);
        EXPECT_EQ(LastPrimitive().m_texture, "texture:/default");
        EXPECT_EQ(m_engine->PolygonState().m_texture.Image(), nullptr);
        m_device->Forget();
        // After the text, the device still has the font's page, so this draw must send the change
        // to none. It also moves the state last sent on to no image.
        DrawTriangle();
        EXPECT_EQ(m_device->Calls(), (tCalls{"SetTextureImage null", "DrawImmediate 3 3"}));
    }
    EXPECT_EQ(image->RefCount(), 0u) << "the device's copy of the state lets go as well";
    EXPECT_TRUE(resources.PurgeResource(name));
    // The font is destroyed at the end of the block above, before this purge looks for resources
    // that nobody holds.
    resources.PurgeUnreferencedResources();
}

TEST_F(GraphicsEngineTest, AFramesEndLetsGoOfTheLastImageSentOnceItsUsersHave)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    resources.Initialise();
    const char* const name = "texture:/images/tests/frame";
    const std::string image_call = std::string("SetTextureImage ") + name;
    KiTextureImage* image = m_device->CreateTextureImage(name, "", E::TT_Colour, E::TQ_Normal, false);
    ASSERT_NE(image, nullptr);
    Settle();

    // Still bound at the frame's end: the next frame's draw sends it, and a
    // draw between frames has nothing to send.
    m_engine->BeginFrame();
    m_engine->SetTextureImage(image);
    DrawTriangle();
    // Ending the frame drops the hold of the state last sent, but the engine's current state still
    // has the image bound, so the count goes to 1 and not to 0.
    m_engine->EndFrame();
    EXPECT_EQ(image->RefCount(), 1u);
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"DrawImmediate 3 3"}));
    m_engine->BeginFrame();
    m_device->Forget();
    DrawTriangle();
    // The first draw in a frame sends the whole polygon state, so the image call is counted
    // instead of comparing the full list.
    EXPECT_EQ(std::count(m_device->Calls().begin(), m_device->Calls().end(), image_call), 1);

    // Let go after its last draw: the frame's end lets go too, and the
    // device, which still holds it, is sent the change by the next draw.
    m_engine->SetTextureImage(nullptr);
    // No draw follows the unbinding, so the frame's end alone must free the image. The engine
    // still knows that the device was left with a texture, which is why the draw after the purge
    // sends the null.
    m_engine->EndFrame();
    EXPECT_EQ(image->RefCount(), 0u);
    EXPECT_TRUE(resources.PurgeResource(name));
    m_device->Forget();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTextureImage null", "DrawImmediate 3 3"}));
}

// Uses no fixture, so no device exists. Drawing must then be a quiet no-op, and the viewport is
// empty because there is no device to take a size from.
TEST(GraphicsEngineWithoutDevice, DrawsNothingAndDoesNotFail)
{
    KcGraphicsEngine engine;
    engine.DrawCircle(0, 0, 10);
    engine.DrawFilledRect(0, 0, 1, 1);
    EXPECT_EQ(engine.Viewport(), (E::sViewport{0, 0, 0, 0}));
}

TEST(GraphicsDeviceCreation, OnlyDeviceClassesBecomeTheDevice)
{
    // Names an existing class that is not a device, while the second attempt names no class at
    // all. Both must fail and leave the current instance null.
    EXPECT_FALSE(KiGraphicsDevice::Create("KcGraphicsEngine"));
    EXPECT_EQ(KiGraphicsDevice::Instance(), nullptr);
    EXPECT_FALSE(KiGraphicsDevice::Create("NoSuchDevice"));
    KcRecordingDeviceScope device;
    // The scope makes its recording device the current instance, which is how engines built inside
    // it find the device.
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

    // Three points that turn back almost on themselves. A mitre at such a sharp corner tends
    // towards infinity, so every vertex is checked to be finite.
    const float back[] = {0, 0, 10, 0, 0, 0.5f};
    m_engine->DrawLines(back, 2);
    for (const auto& v : LastPrimitive().m_vertices) {
        EXPECT_TRUE(std::isfinite(v.m_x) && std::isfinite(v.m_y));
    }

    m_engine->SetLineWidth(1);
    // The radius is so large that the number of chords and float rounding both become critical;
    // the outline must still close.
    m_engine->DrawCircle(0, 0, 1e7f);
    EXPECT_EQ(LastPrimitive().m_vertices.front().m_y, LastPrimitive().m_vertices.back().m_y);
    // For a radius that is not a number and for an enormous angle, returning at all is what is
    // tested; no particular output is expected.
    m_engine->DrawCircle(0, 0, std::nanf(""));
    m_engine->DrawEllipse(0, 0, 10, 10, 1e30f, 0);
}

// ---------------------------------------------------------------- state dispatch, lights, frames and surfaces

namespace
{
const char* const dispatch_texture = "texture:/images/tests/dispatch";

// The polygon state the first draw of a frame sends whole.
const tCalls whole_polygon_state = {"ResetSceneState",      "SetCull 2",          "SetBlend 0",
                                    "SetZTest 2",           "SetZWrite 1",        "SetUseTextureAlpha 1",
                                    "SetTextureImage null", "SetTextureFilter 1", "SetTextureAddress 0 0"};

// Takes the first list by value and appends to that copy, so the shared constant lists can be
// passed in and stay unchanged.
tCalls Joined(tCalls a, const tCalls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the dispatch table. The steps get a settled engine, a callback that draws one
// triangle and an image they may bind; the expected list is the complete log of those steps, draws
// included.
struct sDispatchCase
{
    const char* m_name;
    std::function<void(KcGraphicsEngine&, const std::function<void()>& draw, KiTextureImage* image)> m_steps;
    tCalls m_expected;
};

class DispatchTest : public GraphicsEngineTest
{
protected:
    DispatchTest()
    {
        KcResourceManager::Instance().Initialise();
        m_image = m_device->CreateTextureImage(dispatch_texture, "", E::TT_Colour, E::TQ_Normal, false);
    }
    ~DispatchTest() override
    {
        // A derived destructor runs before the fixture's members are destroyed, so the engine has
        // to go explicitly here. Otherwise its current and last sent states could still hold the
        // image when it is purged.
        m_engine.reset();
        KcResourceManager::Instance().PurgeResource(dispatch_texture);
    }

    // Not counted by the test: the image is kept by the resource manager, and the engine adds
    // holders of its own while it is bound.
    KiTextureImage* m_image;
};
}  // namespace

TEST_F(DispatchTest, OnlyChangedGroupsReachTheDeviceInDispatchOrder)
{
    const std::string image_call = std::string("SetTextureImage ") + dispatch_texture;
    const sDispatchCase cases[] = {
        {"a cull mode it already has",
         [](E& e, auto draw, auto) { e.SetCull(E::C_Anticlockwise), draw(); },
         {"DrawImmediate 3 3"}},
        {"a texture set and set back",
         [](E& e, auto draw, KiTextureImage* image) {
             // Changes are judged at the draw against what was last sent, not at each setter.
             // Image and addressing are back at their old values by then, so nothing but the draw
             // is logged.
             e.SetTextureImage(image);
             e.SetTextureAddress(E::TA_Clamp, E::TA_Wrap);
             e.SetTextureImage(nullptr);
             e.SetTextureAddress(E::TA_Tile, E::TA_Tile);
             draw();
         },
         {"DrawImmediate 3 3"}},
        {"the first draw after BeginFrame",
         [](E& e, auto draw, auto) {
             // A new frame makes the polygon state stale, so all of it goes out again after a
             // scene reset. Transforms, viewport and fog are not part of that.
             e.BeginFrame();
             draw();
         },
         Joined(Joined({"BeginFrame"}, whole_polygon_state), {"DrawImmediate 3 3"})},
        {"a fill style pushed, drawn and popped",
         [](E& e, auto draw, auto) {
             e.Push(E::D_FillStyle);
             e.SetRenderFillStyle(E::RF_Wireframe);
             draw();
             e.Pop();
             draw();
         },
         {"SetWireframeFill", "DrawImmediate 3 3", "SetSolidFill", "DrawImmediate 3 3"}},
        {"the fill style it already has",
         [](E& e, auto draw, auto) { e.SetRenderFillStyle(E::RF_Solid), draw(); },
         {"DrawImmediate 3 3"}},
        {"one polygon bit pushes the whole polygon state",
         [](E& e, auto draw, KiTextureImage* image) {
             // The mask names the cull mode alone, yet blend and texture return to their defaults
             // after the pop, and the second draw sends both back.
             e.Push(E::D_Cull);
             e.SetBlend(E::B_OnePlusOne);
             e.SetTextureImage(image);
             draw();
             e.Pop();
             draw();
         },
         {"SetBlend 1", image_call, "DrawImmediate 3 3", "SetBlend 0", "SetTextureImage null", "DrawImmediate 3 3"}},
        {"fog and texture addressing",
         [](E& e, auto draw, KiTextureImage* image) {
             // Fog is set first here but arrives last: calls follow the fixed dispatch order, not
             // the order of the setters. The log shows the fog's two distances, 10 and 20, and not
             // its colour.
             e.SetFogParameters(E::sFogParameters{0.5f, 0.5f, 0.5f, 10, 20});
             e.EnableFog(true);
             e.SetTexture(E::sTexture(image, E::TA_Clamp, E::TA_Wrap, E::TF_None));
             e.SetZWrite(false);
             draw();
         },
         {"SetZWrite 0", image_call, "SetTextureFilter 0", "SetTextureAddress 1 2", "EnableFog 1",
          "SetFogParameters 10.000000 20.000000", "DrawImmediate 3 3"}},
        {"a whole polygon state",
         [](E& e, auto draw, auto) { e.SetPolygonState(E::sPolygonState()), draw(); },
         {"DrawImmediate 3 3"}},
        {"another whole polygon state",
         [](E& e, auto draw, KiTextureImage* image) {
             // Every part differs from the default, so each polygon setter of the device must
             // appear exactly once.
             e.SetPolygonState(E::sPolygonState(E::C_None, E::B_OnePlusOne, E::ZT_Less, false, false,
                                                E::sTexture(image, E::TA_Clamp, E::TA_Clamp, E::TF_None)));
             draw();
         },
         {"SetCull 0", "SetBlend 1", "SetZTest 1", "SetZWrite 0", "SetUseTextureAlpha 0", image_call,
          "SetTextureFilter 0", "SetTextureAddress 1 1", "DrawImmediate 3 3"}},
        {"fog and fill pushed and popped",
         [](E& e, auto draw, auto) {
             // Everything is undone before anything is drawn, so the device never hears of it. The
             // global alpha returns to 1 as well, or the draw would have been blended.
             e.Push(E::D_LateGroup);
             e.EnableFog(true);
             e.SetRenderFillStyle(E::RF_Points);
             e.SetGlobalAlpha(0.5f);
             e.Pop();
             draw();
         },
         {"DrawImmediate 3 3"}},
    };
    for (const sDispatchCase& c : cases) {
        // A new engine per case starts from default state, with no leftovers from the previous
        // steps. Settle() then removes its construction calls and first reset from the log.
        m_engine = std::make_unique<KcGraphicsEngine>();
        Settle();
        c.m_steps(
            *m_engine, [this] { DrawTriangle(); }, m_image);
        EXPECT_EQ(m_device->Calls(), c.m_expected) << c.m_name;
        m_device->Forget();
    }
}

TEST_F(DispatchTest, PopWithoutPushKeepsEveryState)
{
    Settle();
    // The unmatched pop must not undo this change, which has not yet been sent; the draw still has
    // to deliver it.
    m_engine->SetCull(E::C_None);
    m_engine->Pop();
    DrawTriangle();
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetCull 0", "DrawImmediate 3 3"}));
}

TEST_F(DispatchTest, PushedLightsAndClipPlanesComeBack)
{
    E::sLight light;
    m_engine->AddLight(light);
    const E::tPlane plane(E::tVector(0, 1, 0), 2);
    m_engine->SetClipPlanes(1, 50, plane);
    m_engine->Push(E::D_Lights | E::D_ClipPlanes);
    m_engine->ClearLights();
    // The form without a plane switches the extra clip plane off. The pop must therefore bring
    // back three things: the plane, its enabled flag and the two distances.
    m_engine->SetClipPlanes(2, 60);
    EXPECT_FALSE(m_engine->IsClipPlaneEnabled());
    m_engine->Pop();
    EXPECT_EQ(m_engine->Lights().m_count, 1u);
    EXPECT_TRUE(m_engine->IsClipPlaneEnabled());
    EXPECT_EQ(m_engine->ClippingPlane(), plane);
    EXPECT_FLOAT_EQ(m_engine->FarClipPlane(), 50);
}

TEST_F(GraphicsEngineTest, WorldToLocalIsWorkedOutOncePerChange)
{
    // A scale by 2 with a translation of (4, 6, 8). The inverse scales by 0.5 and translates by -4
    // / 2, -6 / 2 and -8 / 2, that is by -2, -3 and -4.
    const E::tMatrix move(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 6, 8, 1);
    m_engine->SetTransform(move);
    const E::tMatrix& inverse = m_engine->WorldToLocal();
    EXPECT_FLOAT_EQ(inverse.m00, 0.5f);
    EXPECT_FLOAT_EQ(inverse.m30, -2.0f);
    EXPECT_FLOAT_EQ(inverse.m32, -4.0f);
    EXPECT_FLOAT_EQ(inverse.m33, 1.0f);
    // Changed behind the engine's back, the cache is still served...
    const_cast<E::tMatrix&>(m_engine->LocalToWorld()).m30 = 100;
    EXPECT_FLOAT_EQ(m_engine->WorldToLocal().m30, -2.0f);
    // ... until a real change.
    m_engine->ConcatenateTransform(E::tMatrix(KIdentity));
    EXPECT_FLOAT_EQ(m_engine->WorldToLocal().m30, -50.0f);
    m_engine->SetIdentityTransform();
    EXPECT_EQ(m_engine->WorldToLocal(), E::tMatrix(KIdentity));
}

TEST_F(GraphicsEngineTest, ConcatenationAppliesTheGivenTransformFirst)
{
    const E::tMatrix scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    const E::tMatrix move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
    m_engine->SetTransform(move);
    // The scale acts before the move already in place: 1 x 2 + 5 = 7. In the other order the
    // result would be (1 + 5) x 2 = 12.
    m_engine->ConcatenateTransform(scale);
    E::tVector p(1, 0, 0);
    p *= m_engine->LocalToWorld();
    EXPECT_FLOAT_EQ(p.x, 7);
    // A field of view of zero stands for the default of 0.7.
    m_engine->SetPinholeCamera(E::tVector(0, 0, -10), E::tVector(0, 0, 0), E::tVector(0, 1, 0), 0);
    EXPECT_FLOAT_EQ(m_engine->Camera().m_field_of_view, 0.7f);
    const E::tMatrix to_camera = m_engine->LocalToWorld() * m_engine->WorldToCamera();
    // Row vectors make the left factor act first, so this goes from camera to local space and back
    // to the camera, which must give the identity. The loop walks the sixteen elements as one run
    // starting at m00.
    const E::tMatrix back = m_engine->CameraToLocal() * to_camera;
    const E::tMatrix identity(KIdentity);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_NEAR((&back.m00)[i], (&identity.m00)[i], 1e-5) << i;
    }
    const E::tMatrix world = m_engine->CameraToWorld() * m_engine->WorldToCamera();
    EXPECT_NEAR(world.m30, 0, 1e-5);
    EXPECT_NEAR(world.m00, 1, 1e-5);
}

namespace
{
// Sixteen doubles row by row, so element [i * 4 + j] matches the engine's m<i><j>, and the
// translation sits at 12 to 14.
typedef std::array<double, 16> tMatrixD;

tMatrixD Multiply(const tMatrixD& a, const tMatrixD& b)
{
    // The braces zero the result, which the loops need because they add into it. With row vectors
    // the product applies a first and then b.
    tMatrixD r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
            }
        }
    }
    return r;
}

// The length must not be zero; the vectors passed in below are all well away from it.
std::array<double, 3> Normalise(std::array<double, 3> v)
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// With up (0, 1, 0) and forward (0, 0, 1) this gives (1, 0, 0), so up x forward points to the
// right, as the engine's camera expects.
std::array<double, 3> CrossD(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The expected projection of one point: pixels, depth and whether inside.
struct sProjected
{
    double x, y, d;
    bool inside;
};

// Repeats the engine's rule in double precision: the depth comes from the third column and is also
// the divisor, x and y run from -1 to 1 with y flipped for the screen, and points on a limit count
// as inside.
sProjected Project(const tMatrixD& m, const E::tVector& p, double w, double h, double n, double f)
{
    const double px = p.x, py = p.y, pz = p.z;
    const double d = px * m[2] + py * m[6] + pz * m[10] + m[14];
    const double x = (px * m[0] + py * m[4] + pz * m[8] + m[12]) / d;
    const double y = (px * m[1] + py * m[5] + pz * m[9] + m[13]) / d;
    return {(x + 1) * w / 2, (1 - y) * h / 2, d, n <= d && d <= f && -1 <= x && x <= 1 && -1 <= y && y <= 1};
}

// Away from the volume's edges, where float and double may disagree.
bool Clear(const sProjected& p, double w, double h, double n, double f)
{
    // Scaled by the size of each range: for a width of 640 it amounts to about 0.64 pixels, and
    // for depths from 0.5 to 400 to about 0.4. Points nearer than this to any limit are skipped,
    // whatever their other coordinates are.
    const double margin = 1e-3;
    auto away = [&](double v, double lo, double hi) {
        return std::fabs(v - lo) > margin * (hi - lo + 1) && std::fabs(v - hi) > margin * (hi - lo + 1);
    };
    return away(p.x, 0, w) && away(p.y, 0, h) && away(p.d, n, f);
}
}  // namespace

TEST_F(GraphicsEngineTest, ProjectionsAgreeWithADoublePrecisionWorking)
{
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    const double w = 640, h = 480, n = 0.5, f = 400;
    const std::array<double, 3> eye{3, -2, -40}, target{1, 2, 0}, up{0, 1, 0};
    const double fov = 1.1;
    m_engine->SetClipPlanes(static_cast<float>(n), static_cast<float>(f));
    m_engine->SetPinholeCamera(E::tVector(3, -2, -40), E::tVector(1, 2, 0), E::tVector(0, 1, 0),
                               static_cast<float>(fov));
    // A quarter turn about z followed by a move of (2, 3, 4): the point (1, 0, 0) turns to (0, 1,
    // 0) and ends at (2, 4, 4). Mixing axes and offsets like this exposes swapped rows, columns or
    // factors.
    const E::tMatrix local(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1);
    m_engine->SetTransform(local);

    const auto forward = Normalise({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const auto right = Normalise(CrossD(up, forward));
    const auto new_up = CrossD(forward, right);
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // Takes world points to the camera: right, up and forward fill the columns, and the last row
    // holds minus the eye's position along each of them, so that the eye itself maps to the
    // origin.
    const tMatrixD camera{
        right[0], new_up[0], forward[0], 0, right[1],         new_up[1],         forward[1],         0,
        right[2], new_up[2], forward[2], 0, -dot(right, eye), -dot(new_up, eye), -dot(forward, eye), 1};
    const double cot = 1 / std::tan(fov / 2);
    const tMatrixD projection{cot, 0, 0, 0, 0, w / h * cot, 0, 0, 0, 0, f / (f - n), 1, 0, 0, -n * f / (f - n), 0};
    const tMatrixD local_d{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
    const tMatrixD world_to_screen = Multiply(camera, projection);
    const tMatrixD local_to_screen = Multiply(local_d, world_to_screen);

    const E::tMatrix& p = m_engine->CameraToScreen();
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_NEAR((&p.m00)[i], projection[i], 1e-4 * (1 + std::fabs(projection[i]))) << i;
    }
    unsigned inside = 0;
    for (int i = 0; i < 200; ++i) {
        // Adding 60 puts z between 10 and 110, well in front of an eye at z = -40, so that a fair
        // share of the points is visible.
        const E::tVector point(coordinate(random), coordinate(random), coordinate(random) + 60);
        const struct
        {
            const tMatrixD& m_matrix;
            bool m_local;
        } forms[] = {{world_to_screen, false}, {local_to_screen, true}};
        for (const auto& form : forms) {
            const sProjected expected = Project(form.m_matrix, point, w, h, n, f);
            if (!Clear(expected, w, h, n, f)) {
                continue;
            }
            const double tolerance = 1e-3 * (1 + std::fabs(expected.d));
            // Two copies, because the transforms rewrite their argument. The plain form does so in
            // any case, while the checked form must do so only for points inside.
            E::tVector single = point, checked = point;
            KcArray<E::tVector> array;
            array.Add(point);
            const bool in =
                form.m_local ? m_engine->TransformLocalToViewport(single) : m_engine->TransformWorldToViewport(single);
            const bool checked_in = form.m_local ? m_engine->TransformLocalToViewportChecked(checked)
                                                 : m_engine->TransformWorldToViewportChecked(checked);
            const float depth =
                form.m_local ? m_engine->TransformLocalToCameraZ(point) : m_engine->TransformWorldToCameraZ(point);
            if (form.m_local) {
                m_engine->TransformLocalToViewport(array);
            } else {
                m_engine->TransformWorldToViewport(array);
            }
            EXPECT_EQ(in, expected.inside) << i;
            EXPECT_EQ(checked_in, expected.inside) << i;
            EXPECT_NEAR(depth, expected.d, tolerance) << i;
            EXPECT_NEAR(single.z, expected.d, tolerance) << i;
            // The array form has no inside result and also writes points far off screen, where
            // coordinates become large, so the tolerance grows with the expected value.
            EXPECT_NEAR(array[0].x, expected.x, 1e-2 * (1 + std::fabs(expected.x))) << i;
            EXPECT_NEAR(array[0].y, expected.y, 1e-2 * (1 + std::fabs(expected.y))) << i;
            if (expected.inside) {
                ++inside;
                EXPECT_NEAR(single.x, expected.x, 1e-2) << i;
                EXPECT_NEAR(single.y, expected.y, 1e-2) << i;
                EXPECT_NEAR(checked.x, expected.x, 1e-2) << i;
            } else {
                // A point that is rejected must come back exactly as it was passed in.
                EXPECT_EQ(checked, point) << i;
            }
        }
    }
    // Both outcomes are exercised.
    EXPECT_GT(inside, 20u);
    EXPECT_LT(inside, 380u);
}

TEST_F(GraphicsEngineTest, PixelSizesScaleByTheLargerViewportSide)
{
    m_engine->SetPinholeCamera(E::tVector(0, 0, 0), E::tVector(0, 0, 1), E::tVector(0, 1, 0), 0.7f);
    // The point is sqrt(30² + 40²) = 50 away, so a radius of 5 covers 5 x 640 / 50 = 64 pixels.
    // The distance call is the reverse: a size of 2 covers 64 pixels at 2 x 640 / 64 = 20. Both
    // use the width of 640, not the height of 480.
    EXPECT_FLOAT_EQ(m_engine->PixelRadius(E::tVector(0, 30, 40), 5), 5 * 640 / 50.0f);
    EXPECT_FLOAT_EQ(m_engine->PixelDistance(2, 64), 20);
}

namespace
{
E::sLight LightAt(E::sLight::eType type, float x, float range = 1)
{
    E::sLight light;
    light.m_type = type;
    light.m_position = E::tVector(x, 0, 0);
    light.m_range = range;
    return light;
}

class LightTest : public GraphicsEngineTest
{
protected:
    // A call without surfaces still sends pending lights, which keeps light tests free of
    // geometry.
    void RenderNothing() { m_engine->RenderSurfaces(nullptr, 0); }
    unsigned SetLightsSent() const
    {
        unsigned n = 0;
        for (const std::string& call : m_device->Calls()) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test, and the comparison adds 0 or 1.
            n += call.rfind("SetLights", 0) == 0;
        }
        return n;
    }
};
}  // namespace

TEST_F(LightTest, DirectionalLightsComeFirstThenTheEarliestReachingPointLights)
{
    // Point lights at x = 10, 20, ... 100 with range 1; the sphere at x = 0
    // with radius 75 reaches those up to x = 76: six of them.
    for (int i = 1; i <= 10; ++i) {
        // Directional lights are added between the point lights, so their place at the front of
        // the result must come from the selection and not from the order of adding.
        m_engine->AddLight(LightAt(E::sLight::LT_Point, 10.0f * i));
        if (i <= 3) {
            m_engine->AddLight(LightAt(i == 2 ? E::sLight::LT_Directional2 : E::sLight::LT_Directional, -1.0f * i));
        }
    }
    m_engine->ActivateLightsNear(E::tVector(0, 0, 0), 75);
    const KcCompactArray<E::sLight>& active = m_engine->ActiveLights();
    ASSERT_EQ(active.Count(), 8u);
    // There are eight places. The three directional lights take theirs first, leaving five for the
    // point lights at 10 to 50, although the one at 60 is within reach too.
    const float expected[] = {-1, -2, -3, 10, 20, 30, 40, 50};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(active[i].m_position.x, expected[i]) << i;
    }
    // Without a position to sort around, the lights are taken as they were added: the point light
    // at 10, then the directional one at -1, which is now second. The reference taken above sees
    // the new selection.
    m_engine->ActivateLights();
    ASSERT_EQ(active.Count(), 8u);
    EXPECT_FLOAT_EQ(active[1].m_position.x, -1.0f);
}

TEST_F(LightTest, AChosenSelectionIsSentOnceWithTheNextSurfaces)
{
    m_engine->AddLight(LightAt(E::sLight::LT_Point, 1));
    m_engine->ActivateLightsNear(E::tVector(0, 0, 0), 5);
    RenderNothing();
    EXPECT_EQ(SetLightsSent(), 1u);
    // A draw clears the lights' dirty bit that the surfaces left.
    DrawTriangle();
    m_device->Forget();
    // Choosing with the same centre and radius again is no change, so the lights are not resent.
    m_engine->ActivateLightsNear(E::tVector(0, 0, 0), 5);
    RenderNothing();
    EXPECT_EQ(SetLightsSent(), 0u);
    // The moved centre makes it a new selection, and it is sent again although the one light is
    // still within reach.
    m_engine->ActivateLightsNear(E::tVector(0, 0, 1), 5);
    RenderNothing();
    EXPECT_EQ(SetLightsSent(), 1u);
}

TEST_F(LightTest, TheListHoldsAtMost128Lights)
{
    // Two more than fit. The surplus is dropped without disturbing the list, so the last slot
    // keeps the light added as number 128, at x = 127.
    for (int i = 0; i < 130; ++i) {
        m_engine->AddLight(LightAt(E::sLight::LT_Point, static_cast<float>(i)));
    }
    EXPECT_EQ(m_engine->Lights().m_count, 128u);
    EXPECT_FLOAT_EQ(m_engine->Lights().m_lights[127].m_position.x, 127.0f);
}

namespace
{
// Blend and alpha as set on the engine, then what must reach the device: the vertex alpha, the
// blend mode, and whether the device's own fog stays on for the draw.
struct sFogCase
{
    E::eBlend m_blend;
    float m_alpha;
    float m_drawn_alpha;
    E::eBlend m_drawn_blend;
    bool m_device_fog;
};
}  // namespace

TEST_F(GraphicsEngineTest, AdditiveDrawingFadesWithFogInsteadOfUsingTheDevicesFog)
{
    // With identity camera matrices the screen depth is z.
    const sFogCase cases[] = {
        {E::B_OnePlusOne, 0.8f, 0.5f, E::B_AlphaPlusOne, false},
        {E::B_AlphaPlusOne, 0.8f, 0.4f, E::B_AlphaPlusOne, false},
        {E::B_None, 0.8f, 0.8f, E::B_None, true},
        {E::B_AlphaPlusInvAlpha, 0.8f, 0.8f, E::B_AlphaPlusInvAlpha, true},
    };
    for (const sFogCase& c : cases) {
        m_engine = std::make_unique<KcGraphicsEngine>();
        // Fog runs from 100 to 200, so at depth 150 a share of (200 - 150) / 100 = 0.5 remains.
        // One plus one takes that as its alpha, ignoring the 0.8 set; alpha plus one multiplies,
        // 0.8 x 0.5 = 0.4.
        m_engine->SetFogParameters(E::sFogParameters{0, 0, 0, 100, 200});
        m_engine->EnableFog(true);
        m_engine->SetBlend(c.m_blend);
        // Unlike the global alpha, this current alpha does not switch blending on: the case
        // without blending is still drawn unblended at 0.8.
        m_engine->SetAlpha(c.m_alpha);
        Settle();
        m_engine->Begin(E::PT_TriangleList);
        m_engine->AddVertex(0, 0, 150);
        m_engine->AddVertex(1, 0, 150);
        // Lies far beyond the fog's end, yet must get the same alpha as the others: the fade is
        // one factor for the whole primitive, not one per vertex.
        m_engine->AddVertex(0, 1, 400);
        m_engine->End();
        const auto& drawn = LastPrimitive();
        EXPECT_EQ(drawn.m_blend, c.m_drawn_blend) << c.m_blend;
        EXPECT_EQ(drawn.m_fog, c.m_device_fog) << c.m_blend;
        for (const E::sVertex& v : drawn.m_vertices) {
            EXPECT_FLOAT_EQ(v.m_state.m_alpha, c.m_drawn_alpha) << c.m_blend;
        }
        // The device's fog is switched off around the draw only.
        if (!c.m_device_fog) {
            const tCalls& calls = m_device->Calls();
            ASSERT_GE(calls.size(), 3u);
            // Only the last three calls are compared, because the changed blend mode may be sent
            // ahead of them.
            EXPECT_EQ(tCalls(calls.end() - 3, calls.end()),
                      (tCalls{"EnableFog 0", "DrawImmediate 3 3", "EnableFog 1"}));
        }
        EXPECT_TRUE(m_device->FogEnabled());
        EXPECT_EQ(m_engine->PolygonState().m_blend, c.m_blend);
        // Without fog nothing is left to fade, so the draw uses the blend mode that was set.
        m_engine->EnableFog(false);
        DrawTriangle();
        EXPECT_EQ(LastPrimitive().m_blend, c.m_blend);
    }
}

TEST_F(GraphicsEngineTest, AddedVerticesFollowTheOnesAlreadyAdded)
{
    E::sVertex more[2];
    more[0] = E::sVertex{5, 5, 5, E::sVertexState{0.5f, 0.5f, 0.5f, 0.25f, 1, 1}};
    more[1] = more[0];
    more[1].m_x = 6;
    KcArray<E::sVertex> array;
    array.Add(more[0]);
    m_engine->Begin(E::PT_Points);
    m_engine->AddVertex(1, 0, 0);
    m_engine->AddVertex(2, 0, 0);
    // Ready-made vertices keep their own colour and alpha; the current ones are not applied, as
    // the 0.25 below shows. Both overloads append behind what Begin() has collected so far.
    m_engine->AddVertices(more, 2);
    m_engine->AddVertices(array);
    m_engine->End();
    const auto& v = LastPrimitive().m_vertices;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ((std::vector<float>{v[0].m_x, v[1].m_x, v[2].m_x, v[3].m_x, v[4].m_x}),
              (std::vector<float>{1, 2, 5, 6, 5}));
    EXPECT_FLOAT_EQ(v[2].m_state.m_alpha, 0.25f);
}

namespace
{
// A surface of n triangles over three vertices.
std::unique_ptr<KiSurface> Triangles(unsigned n, KiShader* shader)
{
    std::unique_ptr<KiSurface> surface(KiSurface::Create());
    // Six floats per vertex, a position and then the normal (0, 0, 1), in the same order as the
    // declaration below. Every triangle uses the same three vertices, because only their number
    // matters to these tests.
    const float vertices[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    std::vector<unsigned short> indices;
    for (unsigned i = 0; i < n; ++i) {
        indices.insert(indices.end(), {0, 1, 2});
    }
    KiSurface::cVertexDeclaration declaration;
    declaration.Add(KiSurface::cVertexDeclaration::C_Position);
    declaration.Add(KiSurface::cVertexDeclaration::C_Normal);
    surface->SetGeometry(3, vertices, declaration, static_cast<unsigned>(indices.size()), indices.data());
    // Passes a plain pointer, so the caller keeps the shader. The callers declare it before the
    // surface, which makes the surface go first.
    surface->SetShader(shader);
    return surface;
}
}  // namespace

TEST_F(GraphicsEngineTest, SurfacesCountTrianglesAndLeaveThePolygonStateToBeSentAgain)
{
    std::unique_ptr<KiShader> shader(KiShader::Create());
    auto hundred = Triangles(100, shader.get());
    auto fifty = Triangles(50, shader.get());
    KiSurface* first[] = {hundred.get()};
    KiSurface* second[] = {fifty.get()};
    Settle();
    m_engine->BeginFrame();
    EXPECT_EQ(m_engine->TrianglesRendered(), 0u);

    // Surfaces bring their own shaders: the cull mode waits, the transform
    // goes, and no scene reset is made for them.
    m_engine->SetCull(E::C_None);
    m_engine->SetTransform(E::tMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
    m_device->Forget();
    EXPECT_EQ(m_engine->RenderSurfaces(first, 1), 100u);
    EXPECT_EQ(m_device->Calls(), (tCalls{"SetTransform 1", "SetLights 0", "RenderSurfaces 1 100"}));
    m_device->Forget();
    // The transform and lights are already on the device, so a second batch of surfaces sends
    // nothing but itself.
    EXPECT_EQ(m_engine->RenderSurfaces(second, 1), 50u);
    EXPECT_EQ(m_device->Calls(), (tCalls{"RenderSurfaces 1 50"}));
    EXPECT_EQ(m_engine->TrianglesRendered(), 150u);

    m_device->Forget();
    // Surfaces leave the device's polygon state unknown, so this draw resets the scene and sends
    // it in full, now with the cull mode that had been waiting since before them.
    DrawTriangle();
    tCalls expected = whole_polygon_state;
    expected[1] = "SetCull 0";
    expected.push_back("DrawImmediate 3 3");
    EXPECT_EQ(m_device->Calls(), expected);

    m_engine->BeginFrame();
    EXPECT_EQ(m_engine->TrianglesRendered(), 0u);
    m_engine->EndFrame();
}

// The device that follows another, after the engine sent the first all its
// state and surfaces cleared the stale mark, gets the whole state from
// whichever draw comes first, surfaces their lights as well; a stale scene
// state is reset first as before.
TEST(GraphicsEngineDeviceTest, ANewDeviceGetsTheWholeStateFromItsFirstDraw)
{
    // Surfaces belong to the device they were made by.
    const std::function<void(E&)> draw_surfaces = [](E& engine) {
        // Made and destroyed inside the function, while the device that made them is still
        // current. Their creation is logged too, which accounts for the head of the surfaces case.
        std::unique_ptr<KiShader> shader(KiShader::Create());
        auto ten = Triangles(10, shader.get());
        KiSurface* list[] = {ten.get()};
        engine.RenderSurfaces(list, 1);
    };
    const std::function<void(E&)> draw_immediate = [](E& engine) {
        engine.Begin(E::PT_TriangleList);
        engine.AddVertex(0, 0, 1);
        engine.AddVertex(1, 0, 1);
        engine.AddVertex(0, 1, 1);
        engine.End();
    };
    const struct
    {
        const std::function<void(E&)>& draw;
        tCalls head, tail;
    } cases[] = {{draw_surfaces, {"CreateShader", "CreateSurface"}, {"SetLights 0", "RenderSurfaces 1 10"}},
                 {draw_immediate, {"ResetSceneState"}, {"DrawImmediate 3 3"}}};
    for (const auto& c : cases) {
        // Declared outside the block on purpose: the engine has to outlive the first device and
        // meet the second with its memory of what it sent.
        std::unique_ptr<E> engine;
        {
            KcRecordingDeviceScope first;
            engine = std::make_unique<E>();
            engine->SetPinholeCamera(E::tVector(0, 0, -5), E::tVector(0, 0, 0), E::tVector(0, 1, 0), 0.9f);
            // The order matters: the immediate draw brings the first device fully up to date, and
            // the surfaces then clear the stale mark. What remains to trigger a full dispatch is
            // the change of device itself.
            draw_immediate(*engine);
            draw_surfaces(*engine);
        }
        KcRecordingDeviceScope second;
        c.draw(*engine);
        EXPECT_EQ(second->Calls(), Joined(Joined(c.head, whole_state), c.tail));
    }
}

TEST_F(GraphicsEngineTest, CapturedPrimitivesAreDrawnAgainAndCounted)
{
    Settle();
    // Zero would suppress an immediate draw, so a capture that still holds its five vertices shows
    // that the global alpha plays no part in it.
    m_engine->SetGlobalAlpha(0.0f);
    m_engine->Begin(E::PT_TriangleStrip);
    for (int i = 0; i < 5; ++i) {
        m_engine->AddVertex(static_cast<float>(i), static_cast<float>(i % 2), 1);
    }
    // Set between Begin() and Capture() and still unsent afterwards: the log must hold the capture
    // alone.
    m_engine->SetCull(E::C_None);
    std::unique_ptr<KiPrimitive> primitive(m_engine->Capture());
    ASSERT_NE(primitive, nullptr);
    // No state is sent, and no alpha applied, for a capture.
    EXPECT_EQ(m_device->Calls(), (tCalls{"Capture 5 5"}));
    EXPECT_EQ(static_cast<KcRecordingPrimitive&>(*primitive).Vertices().size(), 5u);
    m_engine->BeginFrame();
    // A strip of five vertices makes 5 - 2 = 3 triangles. Each replay adds to the frame's count,
    // so two of them give 6.
    EXPECT_EQ(m_engine->RenderPrimitive(*primitive), 3u);
    EXPECT_EQ(m_engine->RenderPrimitive(*primitive), 3u);
    EXPECT_EQ(m_engine->TrianglesRendered(), 6u);
    EXPECT_EQ(m_device->Calls().back(), "RenderPrimitive 3");
}

// Extreme and non-finite inputs: every call returns and nothing that cannot
// be compared reads as visible.
TEST_F(GraphicsEngineTest, ExtremeAndNonFiniteInputsNeverReadAsVisible)
{
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::max(),
                              -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::denorm_min(),
                              0.0f,
                              -0.0f,
                              1e-30f,
                              1e30f};
    std::mt19937 random(42);
    // Draws from 0 to 19 for ten special values, so about half of all values are special and the
    // rest ordinary. The fixed seed keeps the generator's sequence the same from run to run.
    std::uniform_int_distribution<int> pick(0, 2 * std::size(specials) - 1);
    std::uniform_real_distribution<float> ordinary(-100, 100);
    auto value = [&] {
        const int i = pick(random);
        return i < static_cast<int>(std::size(specials)) ? specials[i] : ordinary(random);
    };
    auto vector = [&] { return E::tVector(value(), value(), value()); };
    auto is_nan = [](const E::tVector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); };
    for (int round = 0; round < 400; ++round) {
        // Clip planes, camera and viewport go wrong on different cycles, so bad values meet both
        // good and bad surroundings. Width is zero on every third round and height on every fifth,
        // hence both on every fifteenth.
        if (round % 4 == 0) {
            m_engine->SetClipPlanes(value(), value());
        } else {
            m_engine->SetClipPlanes(0.1f, 1000.0f);
        }
        if (round % 2) {
            m_engine->SetPinholeCamera(vector(), vector(), vector(), value());
        } else {
            m_engine->SetCamera(E::sCamera());
        }
        m_engine->SetViewport(E::sViewport{0, 0, round % 3 ? 640 : 0, round % 5 ? 480 : 0}, false);
        m_engine->SetTransform(E::tMatrix(value(), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, value(), 0, 0, 1));
        const E::tVector point = vector();
        const float radius = value();
        const bool outside_point = m_engine->OutsideViewFrustrum(point);
        const bool outside_sphere = m_engine->OutsideViewFrustrum(point, radius);
        // Separate copies, since each transform may overwrite its argument and the original point
        // is needed for the checks below.
        E::tVector world = point, local = point, checked = point;
        const bool in_world = m_engine->TransformWorldToViewport(world);
        const bool in_local = m_engine->TransformLocalToViewport(local);
        const bool in_checked = m_engine->TransformWorldToViewportChecked(checked);
        // The results are not looked at; these calls merely have to return for any input.
        m_engine->TransformWorldToCameraZ(point);
        m_engine->PixelRadius(point, radius);
        // Infinite or huge values may fall either way. Only those that are not numbers have a
        // fixed answer: outside, and not in the viewport.
        if (is_nan(point) || std::isnan(radius)) {
            EXPECT_TRUE(outside_sphere) << round;
        }
        if (is_nan(point)) {
            EXPECT_TRUE(outside_point) << round;
            EXPECT_FALSE(in_world) << round;
            EXPECT_FALSE(in_local) << round;
        }
        if (in_world) {
            EXPECT_FALSE(is_nan(world)) << round;
        }
        if (!in_checked) {
            // A value that is not a number never equals itself, so for such points the comparison
            // fails even when nothing was touched; the second condition lets them pass.
            EXPECT_TRUE(checked == point || is_nan(point)) << round;
        }
        m_engine->ClearLights();
        // Twelve lights, more than the eight that can be active, with every fourth one
        // directional. The position is replaced as a whole, so all three coordinates may be
        // extreme.
        for (int i = 0; i < 12; ++i) {
            E::sLight light = LightAt(i % 4 ? E::sLight::LT_Point : E::sLight::LT_Directional, value(), value());
            light.m_position = vector();
            m_engine->AddLight(light);
        }
        m_engine->ActivateLightsNear(vector(), value());
        EXPECT_LE(m_engine->ActiveLights().Count(), 8u);
        for (unsigned i = 0; i < m_engine->ActiveLights().Count(); ++i) {
            const E::sLight& light = m_engine->ActiveLights()[i];
            // A point light at an undefined position cannot be within reach and must not be
            // chosen. Directional lights are let through whatever their position is.
            EXPECT_TRUE(light.m_type != E::sLight::LT_Point || !is_nan(light.m_position)) << round;
        }
    }
}

namespace
{
// A triangle list of count vertices, each at (first + i, 0).
void DrawList(KcGraphicsEngine& engine, int first, int count)
{
    // The x values number the vertices, so Xs() can show afterwards which lists were joined and in
    // what order. The count need not be a multiple of three; the batch test uses 4 to leave a part
    // triangle.
    engine.Begin(E::PT_TriangleList);
    for (int i = 0; i < count; ++i) {
        engine.AddVertex(static_cast<float>(first + i), 0, 1);
    }
    engine.End();
}

std::vector<float> Xs(const KcRecordingGraphicsDevice::sPrimitive& primitive)
{
    std::vector<float> xs;
    for (const E::sVertex& v : primitive.m_vertices) {
        xs.push_back(v.m_x);
    }
    return xs;
}
}  // namespace

// In a batch, lists in one state become one draw with their vertices in the
// order drawn; a state change, another kind of primitive and a list with a
// part triangle each send what is held first, and the batch's end sends the
// rest.
TEST_F(GraphicsEngineTest, BatchedListsInOneStateReachTheDeviceAsOneDrawInTheirOrder)
{
    Settle();
    m_engine->BeginBatch();
    DrawList(*m_engine, 0, 3);
    DrawList(*m_engine, 3, 6);
    // Setting what is already set is no change.
    m_engine->SetBlend(E::B_None);
    DrawList(*m_engine, 9, 3);
    // 3 + 6 + 3 = 12 vertices are held by now, and none has been sent.
    EXPECT_TRUE(m_device->Calls().empty());
    m_engine->SetBlend(E::B_OnePlusOne);
    DrawList(*m_engine, 12, 3);
    m_engine->Begin(E::PT_LineStrip);
    m_engine->AddVertex(20, 0, 1);
    m_engine->AddVertex(21, 0, 1);
    m_engine->End();
    DrawList(*m_engine, 30, 3);
    // Has one vertex too many for whole triangles. Joined with the next list, vertex 36 would form
    // a triangle with 40 and 41, so this list travels alone and the held one goes before it.
    DrawList(*m_engine, 33, 4);
    DrawList(*m_engine, 40, 3);
    // Batches nest: the inner end sends nothing, so the log still has six entries after it. The
    // outer end sends the last two lists as one draw of 6.
    m_engine->BeginBatch();
    DrawList(*m_engine, 43, 3);
    m_engine->EndBatch();
    EXPECT_EQ(m_device->Calls().size(), 6u);
    m_engine->EndBatch();
    EXPECT_EQ(m_device->Calls(), (tCalls{"DrawImmediate 3 12", "SetBlend 1", "DrawImmediate 3 3", "DrawImmediate 2 2",
                                         "DrawImmediate 3 3", "DrawImmediate 3 4", "DrawImmediate 3 6"}));
    const auto& drawn = m_device->Primitives();
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(Xs(drawn[0]), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Xs(drawn[3]), (std::vector<float>{30, 31, 32}));
    EXPECT_EQ(Xs(drawn[4]), (std::vector<float>{33, 34, 35, 36}));
    EXPECT_EQ(Xs(drawn[5]), (std::vector<float>{40, 41, 42, 43, 44, 45}));

    // Outside a batch each list is drawn at once, as before.
    m_device->Forget();
    DrawList(*m_engine, 0, 3);
    DrawList(*m_engine, 3, 3);
    EXPECT_EQ(m_device->Calls(), (tCalls{"DrawImmediate 3 3", "DrawImmediate 3 3"}));
}

// Whatever else reaches the device in a batch finds the held list drawn
// before it, and a primitive captured in a batch holds only its own vertices.
TEST_F(GraphicsEngineTest, TheHeldListIsSentBeforeAnythingElseReachesTheDevice)
{
    KcResourceManager::Instance().Initialise();
    const char* const texture_name = "texture:/images/tests/engine";
    std::unique_ptr<KiShader> shader(KiShader::Create());
    auto surface = Triangles(1, shader.get());
    KiSurface* surfaces[] = {surface.get()};
    std::unique_ptr<KiPrimitive> captured;
    const struct
    {
        // Each case names one way to reach the device and the first call it makes itself, which
        // must come directly after the held list.
        const char* m_name;
        std::function<void()> m_reach;
        std::string m_first_own_call;
    } cases[] = {
        {"frame end", [&] { m_engine->EndFrame(); }, "EndFrame"},
        {"frame start", [&] { m_engine->BeginFrame(); }, "BeginFrame"},
        {"surfaces", [&] { m_engine->RenderSurfaces(surfaces, 1); }, "SetLights 0"},
        {"texture release", [&] { m_engine->ReleaseTextureImage(); }, "SetTextureImage null"},
        {"capture",
         [&] {
             m_engine->Begin(E::PT_TriangleList);
             // A single vertex, so that "Capture 3 1" proves the three held vertices were drawn
             // separately and not swept into the capture.
             m_engine->AddVertex(7, 0, 1);
             captured.reset(m_engine->Capture());
         },
         "Capture 3 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_name);
        m_engine = std::make_unique<KcGraphicsEngine>();
        KiTextureImage* image = m_device->CreateTextureImage(texture_name, "", E::TT_Colour, E::TQ_Normal, false);
        // Bound in every case, since releasing the texture logs a call only when there is one to
        // release. The image is created anew each time because the end of the loop purges it.
        m_engine->SetTextureImage(image);
        Settle();
        m_engine->BeginBatch();
        DrawList(*m_engine, 0, 3);
        c.m_reach();
        ASSERT_GE(m_device->Calls().size(), 2u);
        EXPECT_EQ(m_device->Calls()[0], "DrawImmediate 3 3");
        EXPECT_EQ(m_device->Calls()[1], c.m_first_own_call);
        m_engine->EndBatch();
        // Engine and capture are let go before the purge, which succeeds only when nothing holds
        // the image any more.
        m_engine.reset();
        captured.reset();
        EXPECT_TRUE(KcResourceManager::Instance().PurgeResource(texture_name));
    }
}
