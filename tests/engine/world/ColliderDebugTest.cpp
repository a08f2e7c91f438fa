/*
 * Renders the debug view of sphere and hull colliders through the shared engine and checks what
 * reached the recording device. The fixture sets up world, focus, camera and viewport, then clears
 * the record, so a test that makes a sim and calls DebugRender finds its own drawing there.
 * Circles and Drawn read back primitives, TextureRequests the texture calls. A test that draws
 * more than once has to call Forget in between, since the record otherwise keeps growing.
 */
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"
#include "engine/world/HullMesh.h"
#include "engine/world/World.h"

#include "support/ColliderTesting.h"
#include "support/GraphicsTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace KnColliderTesting;
using E = KcGraphicsEngine;

// The shared engine looking along +z from 10 in front of the graphics focus
// of an active world, into a 640 x 480 viewport; the state is put back after.
class ColliderDebugTest : public ::testing::Test
{
protected:
    // Push comes before the viewport and camera are changed, so that Pop can bring the old ones
    // back. The global alpha is saved by hand before it is overwritten. Forget stands last so that
    // nothing the setup sends to the device is counted as drawing.
    ColliderDebugTest()
    {
        m_world.SetAsActiveWorld();
        m_world.SetGraphicsFocus(m_focus);
        m_engine.Push(127);
        m_engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
        E::sCamera camera;
        camera.m_eye = tVector(0, 0, -10);
        m_engine.SetCamera(camera);
        m_alpha = m_engine.GlobalAlpha();
        m_engine.SetGlobalAlpha(0.5f);
        m_device->Forget();
    }

    ~ColliderDebugTest() override
    {
        m_engine.SetGlobalAlpha(m_alpha);
        m_engine.Pop();
    }

    // The circles drawn, as their colour and their extent.
    struct sCircle
    {
        float r, g, b, alpha;
        KcRect<float> extent;
    };
    // Takes each recorded primitive for one circle and reads its colour from the first vertex, so
    // a primitive must have at least one. A hull's triangles and lines would be listed too, which
    // is why the hull test looks at the leading entry.
    std::vector<sCircle> Circles() const
    {
        std::vector<sCircle> circles;
        for (const auto& primitive : m_device->Primitives()) {
            const auto& state = primitive.m_vertices.front().m_state;
            circles.push_back({state.m_r, state.m_g, state.m_b, state.m_alpha, KBoundsOf(primitive)});
        }
        return circles;
    }

    // The primitives of one type, in the order drawn.
    std::vector<KcRecordingGraphicsDevice::sPrimitive> Drawn(E::ePrimitiveType type) const
    {
        std::vector<KcRecordingGraphicsDevice::sPrimitive> drawn;
        for (const auto& primitive : m_device->Primitives())
            if (primitive.m_type == type)
                drawn.push_back(primitive);
        return drawn;
    }

    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test; the space that ends the prefix keeps longer call names out.
    unsigned TextureRequests() const
    {
        const auto& calls = m_device->Calls();
        return static_cast<unsigned>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("CreateTextureImage ", 0) == 0;
        }));
    }

    // Members are built in this order and destroyed in reverse, so the device is in place before
    // the world is made and goes after it.
    KcRecordingDeviceScope m_device;
    E& m_engine = E::Instance();
    KcWorld m_world;
    // Away from the origin, so that drawing in absolute coordinates could not pass for drawing
    // relative to the focus.
    const tPosition m_focus{1000, -50, 20};
    float m_alpha = 1;
};

TEST_F(ColliderDebugTest, SphereShowsItsRadiusAndTheSimBoundsAsCircles)
{
    // Sim radius 2 and collider radius 1 differ so that the circles can be told apart: 1 * 64 = 64
    // pixels for the collider, drawn first, and 2 * 64 = 128 for the sim's bounds.
    tSim sim = SphereSim(m_focus, 2);
    sim->Collider()->SetRadius(1);
    sim->Collider()->DebugRender();

    const std::vector<sCircle> circles = Circles();
    ASSERT_EQ(circles.size(), 2u);
    // 64 pixels per unit at 10 units from the camera; the lines are a pixel wide.
    const struct
    {
        float r, g, b, radius;
    } expected[] = {{0, 1, 1, 64}, {1, 0, 1, 128}};
    for (unsigned i = 0; i < 2; ++i) {
        const sCircle& c = circles[i];
        EXPECT_EQ(c.r, expected[i].r) << i;
        EXPECT_EQ(c.g, expected[i].g) << i;
        EXPECT_EQ(c.b, expected[i].b) << i;
        EXPECT_FLOAT_EQ(c.alpha, 0.2f) << i;
        EXPECT_NEAR((c.extent.left + c.extent.right) / 2, 320, 0.5f) << i;
        EXPECT_NEAR((c.extent.top + c.extent.bottom) / 2, 240, 0.5f) << i;
        EXPECT_NEAR((c.extent.right - c.extent.left) / 2, expected[i].radius, 1.5f) << i;
    }
    // The engine's own camera and viewport are back.
    EXPECT_EQ(m_engine.Camera().m_eye, tVector(0, 0, -10));
    EXPECT_FALSE(m_engine.Camera().m_address_pixels);
}

// The camera stands at z = -10 from the focus, so an offset of -20 lies 10 units behind it. An
// offset of 9 to the side puts the centre at 320 + 9 * 64 = 896 pixels, and even the 128 pixel
// circle then ends at 768, past the right edge at 640.
TEST_F(ColliderDebugTest, CirclesOutsideTheViewportOrBehindTheCameraAreLeftOut)
{
    const struct
    {
        tVector offset;
        unsigned circles;
    } cases[] = {
        {{0, 0, -20}, 0},
        // 3.2 units across is the viewport's half width at this depth: the
        // bounds circle still reaches in, the collider circle does not.
        {{4.6f, 0, 0}, 1},
        {{9, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        tPosition position = m_focus;
        KPositionAdd(position, c.offset);
        tSim sim = SphereSim(position, 2);
        sim->Collider()->SetRadius(1);
        m_device->Forget();
        sim->Collider()->DebugRender();
        EXPECT_EQ(Circles().size(), c.circles) << c.offset.x << " " << c.offset.z;
    }
}

TEST_F(ColliderDebugTest, HullShowsItsSphere)
{
    KcHullFolder hulls;
    tSim sim = HullSim(m_focus, identity, hulls.Write("debug_cube", KnHullTesting::Cube()));
    sim->Collider()->DebugRender();
    const std::vector<sCircle> circles = Circles();
    // A hull may draw more than its two circles, so this is a lower bound. The cube's sphere has
    // radius sqrt(3), about 111 pixels at this distance.
    ASSERT_GE(circles.size(), 2u);
    EXPECT_NEAR((circles[0].extent.right - circles[0].extent.left) / 2, 64 * std::sqrt(3.0f), 1.5f);
}

TEST_F(ColliderDebugTest, HullDrawsItsTrianglesAndNormalsWhereItsSimStands)
{
    KcHullFolder hulls;
    const tQuaternion turn = Turn(tVector(0, 1, 0), KMathPi / 2);
    tPosition position = m_focus;
    KPositionAdd(position, tVector(0.5f, 0, 3));
    tSim sim = HullSim(position, turn, hulls.Write("debug_drawn_cube", KnHullTesting::Cube()));
    m_world.AddSim(sim.get());
    auto* collider = static_cast<KcHullCollider*>(sim->Collider());
    collider->SetScale(2);
    m_device->Forget();
    collider->DebugRender();

    // The orientation's rows doubled, moved to the sim's place relative to
    // the focus.
    const KcGenericMatrix3x3<float>& o = sim->OrientationMatrix();
    // The translation sits in the last row and is not scaled, so the sim's offset of 0.5, 0, 3
    // appears as it is while the rotation rows carry the factor 2.
    const E::tMatrix expected(2 * o.m00, 2 * o.m01, 2 * o.m02, 0, 2 * o.m10, 2 * o.m11, 2 * o.m12, 0, 2 * o.m20,
                              2 * o.m21, 2 * o.m22, 0, 0.5f, 0, 3, 1);
    EXPECT_EQ(m_device->Transform(KiGraphicsDevice::T_LocalToWorld), expected);
    EXPECT_EQ(TextureRequests(), 1u);
    EXPECT_NE(std::find(m_device->Calls().begin(), m_device->Calls().end(),
                        "CreateTextureImage texture:/images/debug/triangle \"\" 0 0 0"),
              m_device->Calls().end());

    const KcHullMesh& hull = *collider->Mesh();
    const unsigned count = hull.Mesh().TriangleCount();
    ASSERT_EQ(count, 12u);
    const auto triangles = Drawn(E::PT_TriangleList);
    const auto lines = Drawn(E::PT_LineList);
    ASSERT_EQ(triangles.size(), count);
    ASSERT_EQ(lines.size(), count);
    const float uv[3][2] = {{0, 0}, {1, 1}, {0, 1}};
    for (unsigned i = 0; i < count; ++i) {
        tVector corners[3];
        hull.Mesh().GetVertices(i, corners);
        ASSERT_EQ(triangles[i].m_vertices.size(), 3u);
        EXPECT_EQ(triangles[i].m_texture, "texture:/images/debug/triangle") << i;
        for (unsigned j = 0; j < 3; ++j) {
            const E::sVertex& v = triangles[i].m_vertices[j];
            // The vertices stay in the hull's own space; scale, turn and place come from the
            // device transform checked above.
            EXPECT_EQ(tVector(v.m_x, v.m_y, v.m_z), corners[j]) << i << " " << j;
            EXPECT_EQ(tVector(v.m_state.m_r, v.m_state.m_g, v.m_state.m_b), tVector(1, 1, 1)) << i;
            EXPECT_EQ(v.m_state.m_u, uv[j][0]) << i << " " << j;
            EXPECT_EQ(v.m_state.m_v, uv[j][1]) << i << " " << j;
        }
        // Untextured, out of the triangle's sphere along three normals.
        EXPECT_EQ(lines[i].m_texture, "") << i;
        ASSERT_EQ(lines[i].m_vertices.size(), 2u);
        // Triangles, bounding spheres and planes share one index. The line is 3 normals long in
        // hull space, which the transform's scale of 2 doubles in the world.
        const tVector centre = hull.BoundingSpheres()[i].Position();
        const tVector tip = centre + hull.Mesh().Planes()[i].normal * 3;
        EXPECT_EQ(tVector(lines[i].m_vertices[0].m_x, lines[i].m_vertices[0].m_y, lines[i].m_vertices[0].m_z), centre);
        EXPECT_EQ(tVector(lines[i].m_vertices[1].m_x, lines[i].m_vertices[1].m_y, lines[i].m_vertices[1].m_z), tip);
    }
    // Every triangle is drawn before the first line.
    const auto& all = m_device->Primitives();
    EXPECT_EQ(all[all.size() - count - 1].m_type, E::PT_TriangleList);
    EXPECT_EQ(all.back().m_type, E::PT_LineList);

    // The texture was held only while drawing.
    const auto* texture =
        dynamic_cast<const KiTextureImage*>(KcResourceManager::Instance().Load("texture:/images/debug/triangle"));
    ASSERT_NE(texture, nullptr);
    // Load adds no reference of its own, so a count of zero means DebugRender released the one it
    // took.
    EXPECT_EQ(texture->RefCount(), 0u);
}

TEST_F(ColliderDebugTest, HullOutsideTheViewOrWithoutTrianglesDrawsOnlyItsSphere)
{
    KcHullFolder hulls;
    const KcString cube = hulls.Write("debug_hidden_cube", KnHullTesting::Cube());
    const struct
    {
        const char* url;
        tVector offset;
    } cases[] = {
        // Behind the camera.
        {cube.CString(), {0, 0, -20}},
        {"collision_hull:/hulls/debug_absent", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        tPosition position = m_focus;
        KPositionAdd(position, c.offset);
        tSim sim = HullSim(position, identity, c.url);
        m_world.AddSim(sim.get());
        m_device->Forget();
        sim->Collider()->DebugRender();
        EXPECT_EQ(TextureRequests(), 0u) << c.url;
        EXPECT_TRUE(Drawn(E::PT_TriangleList).empty()) << c.url;
        EXPECT_TRUE(Drawn(E::PT_LineList).empty()) << c.url;
        // The transform is set all the same.
        E::tMatrix expected(KIdentity);
        expected.m30 = c.offset.x;
        expected.m31 = c.offset.y;
        expected.m32 = c.offset.z;
        EXPECT_EQ(m_engine.LocalToWorld(), expected) << c.url;
    }

    // A hull without triangles draws nothing at all.
    m_device->Forget();
    // An empty call list, not just an empty drawing, shows that Render returns before it even asks
    // for the texture.
    KcHullMesh().Render(E::tMatrix(KIdentity));
    EXPECT_TRUE(m_device->Calls().empty());
    EXPECT_TRUE(m_device->Primitives().empty());
}

}  // namespace
