#include "VisualsTesting.h"

#include <cmath>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneGraph.h"
#include "engine/world/World.h"
#include "game/visuals/SceneryAvatars.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGraphicsEngine E;

// A cloud of far distance 4000 (spacing 1000) in an active world whose focus
// the tests move, seen by a camera looking along +z with its far plane
// beyond the backdrop.
class CloudAvatarTest : public VisualsTest
{
protected:
    static constexpr float spacing = 1000;

    CloudAvatarTest()
    {
        WriteTexture("images/sfx/cloud");
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        engine.SetClipPlanes(1, 10000);
        Look(tVector(0, 0, 1), tVector(0, 1, 0));
        m_world.SetAsActiveWorld();
        m_world.SetGraphicsFocus(m_focus);
        m_cloud.SetNebula(4 * spacing, "texture:/images/sfx/cloud", KcColour(0.8f, 0.4f, 0.2f));
        m_cloud.SetDensity(0.5f);
    }

    static void Look(const tVector& forward, const tVector& up)
    {
        E::Instance().SetPinholeCamera(tVector(0, 0, 0), forward, up, 1.0f);
    }
    // One frame: the focus moves by the offset, the cloud is drawn through a
    // scene graph; returns what it drew.
    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& Frame(const tVector& offset = tVector(0, 0, 0))
    {
        m_focus += tPosition(offset.x, offset.y, offset.z);
        m_world.SetGraphicsFocus(m_focus);
        m_device->Forget();
        KcSceneGraph graph;
        graph.Add(&m_cloud);
        graph.Render();
        graph.End();
        return m_device->Primitives();
    }
    std::vector<qcCloudAvatar::sLayer> Layers() const
    {
        std::vector<qcCloudAvatar::sLayer> layers;
        for (unsigned i = 0; i < qcCloudAvatar::layer_count; ++i) {
            layers.push_back(m_cloud.Layer(i));
        }
        return layers;
    }
    static bool Same(const qcCloudAvatar::sLayer& a, const qcCloudAvatar::sLayer& b)
    {
        return a.m_u == b.m_u && a.m_v == b.m_v && a.m_scale == b.m_scale;
    }

    KcRecordingDeviceScope m_device;
    KcWorld m_world;
    tPosition m_focus{5e6, 0, -2e6};
    qcCloudAvatar m_cloud;
};

TEST_F(CloudAvatarTest, ABackdropAndFourLayersAndNothingWithoutDensityOrDistance)
{
    E::Instance().EnableFog(true);
    const auto& drawn = Frame();
    ASSERT_EQ(drawn.size(), 2u);
    // The backdrop in the nebula's colour at the density, over what lies behind.
    EXPECT_EQ(drawn[0].m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_TRUE(drawn[0].m_texture.empty());
    ASSERT_EQ(drawn[0].m_vertices.size(), 6u);
    EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_alpha, 0.5f);
    EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_g, 0.4f);
    EXPECT_NEAR(drawn[0].m_vertices[0].m_z, 4 * spacing, 1e-2f);
    // The layers add their texture's light, unfogged.
    EXPECT_EQ(drawn[1].m_blend, E::B_AlphaPlusOne);
    EXPECT_EQ(drawn[1].m_texture, "texture:/images/sfx/cloud");
    EXPECT_EQ(drawn[1].m_vertices.size(), 24u);
    EXPECT_FALSE(drawn[1].m_fog);
    EXPECT_TRUE(E::Instance().FogEnabled());
    E::Instance().EnableFog(false);
    m_cloud.SetDensity(0);
    EXPECT_TRUE(Frame().empty());
    m_cloud.SetDensity(0.5f);
    m_cloud.SetNebula(0, "texture:/images/sfx/cloud", KcColour::White());
    EXPECT_TRUE(Frame().empty());
    m_cloud.SetNebula(std::nanf(""), "texture:/images/sfx/cloud", KcColour::White());
    EXPECT_TRUE(Frame().empty());
}

TEST_F(CloudAvatarTest, ASpacingForwardRetiresTheNearestLayerAndBackwardTheFarthest)
{
    // Half a spacing back: no layer is passed.
    Frame(tVector(0, 0, -spacing / 2));
    ASSERT_EQ(m_cloud.CurrentLayer(), 0u);
    EXPECT_FLOAT_EQ(m_cloud.DepthAccumulator(), spacing / 2);
    const std::vector<qcCloudAvatar::sLayer> before = Layers();
    // Forward: the nearest (the one before the current) comes back farthest.
    Frame(tVector(0, 0, spacing));
    EXPECT_EQ(m_cloud.CurrentLayer(), 3u);
    EXPECT_NEAR(m_cloud.DepthAccumulator(), spacing / 2, 1e-2f);
    std::vector<qcCloudAvatar::sLayer> after = Layers();
    EXPECT_FALSE(Same(after[3], before[3]));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(Same(after[i], before[i])) << i;
    }
    // Backward: the farthest (the current) is retired and the next is farthest.
    const std::vector<qcCloudAvatar::sLayer> middle = after;
    Frame(tVector(0, 0, -spacing));
    EXPECT_EQ(m_cloud.CurrentLayer(), 0u);
    EXPECT_NEAR(m_cloud.DepthAccumulator(), spacing / 2, 1e-2f);
    after = Layers();
    EXPECT_FALSE(Same(after[3], middle[3]));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_TRUE(Same(after[i], middle[i])) << i;
    }
}

TEST_F(CloudAvatarTest, TurningScrollsTheTextureAndRollingTurnsItsAxes)
{
    Frame();
    const float yaw = 0.1f;
    Look(tVector(std::sin(yaw), 0, std::cos(yaw)), tVector(0, 1, 0));
    Frame();
    EXPECT_NEAR(m_cloud.TextureU(), yaw, 1e-5f);
    EXPECT_NEAR(m_cloud.TextureV(), 0, 1e-5f);
    EXPECT_NEAR(m_cloud.TextureAngle(), 0, 1e-5f);
    // Pitching up scrolls the other way along the second axis; the offset
    // stays within [0, 1).
    const float pitch = 0.2f;
    Look(tVector(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)), tVector(0, 1, 0));
    Frame();
    EXPECT_NEAR(m_cloud.TextureV(), 1 - pitch, 1e-4f);
    // Sideways motion scrolls by spacings along the first axis.
    Look(tVector(0, 0, 1), tVector(0, 1, 0));
    Frame();
    const float u = m_cloud.TextureU();
    Frame(tVector(spacing / 4, 0, 0));
    EXPECT_NEAR(m_cloud.TextureU(), std::fmod(u + 0.25f, 1.0f), 1e-4f);
    // A roll turns the texture's axes by its angle, moving no offset.
    const float v = m_cloud.TextureV();
    const float roll = 0.3f;
    Look(tVector(0, 0, 1), tVector(-std::sin(roll), std::cos(roll), 0));
    const auto& drawn = Frame();
    EXPECT_NEAR(std::fabs(m_cloud.TextureAngle()), roll, 1e-5f);
    EXPECT_NEAR(m_cloud.TextureV(), v, 1e-5f);
    // The farthest layer's texture corners turn with the axes.
    ASSERT_EQ(drawn.size(), 2u);
    const auto& corners = drawn[1].m_vertices;
    const float du = corners[4].m_state.m_u - corners[0].m_state.m_u;
    const float dv = corners[4].m_state.m_v - corners[0].m_state.m_v;
    const float a = m_cloud.TextureAngle();
    // Corner 4 (+right +up) less corner 0 (-right -up) is 2k (A1 - A2).
    EXPECT_NEAR(std::atan2(dv, du), std::atan2(std::sin(a) - std::cos(a), std::cos(a) + std::sin(a)), 1e-4f);
}

TEST_F(CloudAvatarTest, LayersFadeInOverTheFirstSpacingAndOutBetweenTwoAndFour)
{
    const float fades[][2] = {{-1, 0}, {0, 0},    {0.5f, 0.5f},  {1, 1}, {1.5f, 1},
                              {2, 1},  {3, 0.5f}, {3.5f, 0.25f}, {4, 0}, {4.5f, 0}};
    for (const auto& f : fades) {
        EXPECT_FLOAT_EQ(qcCloudAvatar::LayerFade(f[0] * spacing, spacing), f[1]) << f[0];
    }
    // Half a spacing back: the layers stand at 3.5, 2.5, 1.5 and 0.5 spacings,
    // farthest first, at density 0.5 x 0.4 times their fade.
    Frame(tVector(0, 0, -spacing / 2));
    const auto& drawn = Frame();
    ASSERT_EQ(drawn.size(), 2u);
    const float alphas[] = {0.25f * 0.2f, 0.75f * 0.2f, 0.2f, 0.5f * 0.2f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(drawn[1].m_vertices[6 * i].m_state.m_alpha, alphas[i], 1e-5f) << i;
    }
}
}  // namespace
