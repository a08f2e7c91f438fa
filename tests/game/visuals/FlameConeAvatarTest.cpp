/*
 * Drives a flame cone from a channel on its parent node and checks the geometry, the texture
 * movement, the camera shake and the engine state left behind. Rendering goes mostly through one
 * helper, which sets thrust and camera, clears the recording, draws and hands back what the
 * recording device saw. Shakes reach the tests through a replaced director callback that adds to a
 * shared sum. That sum and the recording have to be cleared before a render, or an earlier one
 * would count again.
 */
#include "VisualsTesting.h"

#include <cmath>

#include "engine/render/SceneNode.h"
#include "game/visuals/DirectorView.h"
#include "game/visuals/FlameConeAvatar.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;

const KcString flame_thrust = "lz";
// The callback below captures nothing, so its total has to live at namespace scope.
float shaken = 0;

// A flame at the origin, one unit across, under a node holding the thrust;
// the shakes it asks of the director are summed here.
class FlameConeAvatarTest : public VisualsTest
{
protected:
    // The callback in force is saved before the body replaces it, so that the destructor can put
    // it back for whatever runs next.
    FlameConeAvatarTest() : m_shake(qcDirectorView::Shake())
    {
        WriteTexture("images/sfx/plasma");
        qcDirectorView::SetShake([](float amount) {
            shaken += amount;
            return true;
        });
        shaken = 0;
        m_root.AddChannel(flame_thrust, 0);
        m_flame = new qcFlameConeAvatar();
        // The channel is added as "lz" and asked for as "LZ": the flame finds it whatever the
        // case.
        m_flame->SetProperty("channel", KcValue(KcString("LZ")));
        m_flame->SetProperty("splay", KcValue(0.25f));
        m_flame->SetProperty("tint", KcValue(tVector(1, 0.5f, 0.2f)));
        m_root.AddChild(m_flame);
    }
    ~FlameConeAvatarTest() override { qcDirectorView::SetShake(m_shake); }

    // One render with the camera's eye at the place and the thrust at the value.
    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& Drawn(float value, const tVector& eye)
    {
        m_root.SetChannelValue(flame_thrust, value);
        // The camera looks along +z from wherever the eye is, so an eye at z = -100 has the flame
        // ahead of it.
        E::Instance().SetPinholeCamera(eye, eye + tVector(0, 0, 1), tVector(0, 1, 0), 1.2f);
        m_device->Forget();
        shaken = 0;
        E& engine = E::Instance();
        engine.SetColour(0.25f, 0.5f, 0.75f);
        engine.SetAlpha(0.5f);
        // The flame itself draws with B_AlphaPlusOne, so a blend it failed to restore would show
        // in the checks after the render.
        engine.SetBlend(E::B_AlphaPlusInvAlpha);
        engine.SetUseTextureAlpha(true);
        m_flame->Render(engine);
        EXPECT_EQ(engine.PolygonState().m_blend, E::B_AlphaPlusInvAlpha) << "the polygon state is put back";
        EXPECT_TRUE(engine.PolygonState().m_use_texture_alpha);
        // What draws next may read the engine's vertex state.
        EXPECT_EQ(engine.State().m_vertex.m_alpha, 0.5f) << "the vertex alpha is left as it was";
        EXPECT_EQ(engine.State().m_vertex.m_g, 0.5f) << "and the colour";
        return m_device->Primitives();
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
    KcSceneNode m_root;
    qcFlameConeAvatar* m_flame;
    qcDirectorView::tShake m_shake;
};

TEST_F(FlameConeAvatarTest, NoThrustDrawsAndShakesNothing)
{
    EXPECT_EQ(m_flame->RenderPosition(), 26u);
    EXPECT_FLOAT_EQ(m_flame->Radius(), 1.4142135f);
    // An eye 0.5 away is well within shaking distance, so the zero shake comes from the missing
    // thrust and not from the distance.
    EXPECT_TRUE(Drawn(0, tVector(0, 0, 0.5f)).empty());
    EXPECT_EQ(shaken, 0);
    // Strengths this close to zero count as none, although they are not equal to it.
    EXPECT_TRUE(Drawn(0.0000005f, tVector(0, 0, 0.5f)).empty());
    EXPECT_FALSE(Drawn(-0.5f, tVector(0, 0, -100)).empty()) << "reverse thrust is drawn too";
}

TEST_F(FlameConeAvatarTest, FourteenVerticesFromTheNozzleToTheSplayTexturedByStrength)
{
    // Each 50 ms frame takes 0.025 off the phase. Three frames give -0.075, which wraps to 0.925.
    for (unsigned i = 0; i < 3; ++i) {
        m_frames.Step();
        m_root.Prepare();
    }
    const float phase = m_flame->Phase();
    EXPECT_NEAR(phase, 0.925f, 1e-5) << "the plasma runs half a length a second and wraps";
    for (const float a : {0.3f, 1.0f}) {
        const auto& drawn = Drawn(a, tVector(0, 0, -100));
        ASSERT_EQ(drawn.size(), 1u);
        const auto& cone = drawn[0];
        EXPECT_EQ(cone.m_type, E::PT_TriangleStrip);
        EXPECT_EQ(cone.m_texture, qcFlameConeAvatar::texture_url);
        EXPECT_EQ(cone.m_blend, E::B_AlphaPlusOne);
        // Six sides need seven pairs of vertices: the pair at i = 6 lies at 360 degrees, on top of
        // the first, and closes the cone.
        ASSERT_EQ(cone.m_vertices.size(), 14u);
        for (unsigned i = 0; i <= 6; ++i) {
            const E::sVertex& near_end = cone.m_vertices[2 * i];
            const E::sVertex& far_end = cone.m_vertices[2 * i + 1];
            const float angle = static_cast<float>(i) * 3.14159265f / 3;
            EXPECT_NEAR(near_end.m_x, std::cos(angle), 1e-5) << i;
            EXPECT_NEAR(near_end.m_y, std::sin(angle), 1e-5) << i;
            EXPECT_EQ(near_end.m_z, 0);
            // The far ring's radius is the splay of 0.25 times the near radius of 1.
            EXPECT_NEAR(far_end.m_x, 0.25f * std::cos(angle), 1e-5) << i;
            EXPECT_EQ(far_end.m_z, 1);
            EXPECT_NEAR(near_end.m_state.m_alpha, 0.6f * a, 1e-6);
            EXPECT_EQ(far_end.m_state.m_alpha, 0);
            EXPECT_NEAR(near_end.m_state.m_u, static_cast<float>(i) / 6, 1e-6);
            EXPECT_EQ(far_end.m_state.m_u, near_end.m_state.m_u);
            EXPECT_EQ(near_end.m_state.m_v, phase);
            // The texture span from near to far end is 1.1 - a: 0.8 at strength 0.3 and 0.1 at
            // strength 1. The phase shifts both ends alike.
            EXPECT_NEAR(far_end.m_state.m_v, 1.1f - a + phase, 1e-5) << "fully textured only at strength 1";
            EXPECT_FLOAT_EQ(near_end.m_state.m_g, 0.5f);
            EXPECT_FLOAT_EQ(near_end.m_state.m_b, 0.2f);
        }
    }
    qcFlameConeAvatar* copy = m_flame->Clone();
    // The copy has to hang under the node that owns the channel before it renders. The channel
    // still holds 1 from the last pass of the loop.
    m_root.AddChild(copy);
    EXPECT_EQ(copy->Phase(), 0);
    m_device->Forget();
    copy->Render(E::Instance());
    EXPECT_EQ(m_device->Primitives().size(), 1u) << "the copy reads the same channel";
}

TEST_F(FlameConeAvatarTest, TheShakeIsAFifthAtTheCentreAndNoneBeyondTheReach)
{
    // The reach at full strength is three times the flame's radius, about 4.24.
    const float reach = 3 * 1.4142135f;
    const struct
    {
        float strength;
        tVector eye;
        float shake;
    } cases[] = {
        {1, tVector(0, 0, 0), 0.2f},
        {0.5f, tVector(0, 0, 0), 0.2f},
        {1, tVector(2, 0, 0), (1 - 2 / reach) * (1 - 2 / reach) * 0.2f},
        {1, tVector(0, 0, reach + 0.01f), 0},
        {1, tVector(0, 3.5f, 3.5f), 0},  // within the reach on each axis, not in all
        {0.25f, tVector(2.2f, 0, 0), 0},  // a weak flame reaches half as far
        {0.25f, tVector(1, 0, 0), (1 - 1 / (reach / 2)) * (1 - 1 / (reach / 2)) * 0.2f},
    };
    // The shake is 0.2 × (1 - distance / reach)². At distance 2 with full strength that is 0.2 ×
    // 0.529², about 0.056. Strength 0.25 halves the reach to 2.12, so distance 1 gives the same
    // 0.056 and distance 2.2 gives nothing. At the centre the strength makes no difference.
    for (const auto& c : cases) {
        Drawn(c.strength, c.eye);
        EXPECT_NEAR(shaken, c.shake, 1e-5) << c.strength << " " << c.eye.x << " " << c.eye.y << " " << c.eye.z;
    }
}
}  // namespace
