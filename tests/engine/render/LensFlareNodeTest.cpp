/*
 * Draws single lens flares through a scene graph into a recording device and compares the
 * primitives it kept with quads and points worked out by hand. Flare() makes a node of intensity
 * 1, a test changes its options, and Draw() renders one frame and hands back the device's list.
 * That list is a reference into the device, so a test has to finish reading one result before it
 * draws again. The engine, the cached textures and the global distortion are shared by the whole
 * program, which is why the fixture resets them around each test.
 */
#include "engine/render/LensFlareNode.h"

#include "engine/render/SceneGraph.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "support/GraphicsTesting.h"
#include "support/SceneTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;
typedef KcLensFlareNode::sTexCoord sTexCoord;

struct sExpected
{
    tVector m_position;
    float m_r, m_g, m_b;
    float m_u, m_v;
};

// The two triangles of a quad over centre ± right ± up as the flare draws
// them: corners 0, 1, 3 and 3, 1, 2 of the texture quarter.
void AddQuad(std::vector<sExpected>& out, const tVector& centre, const tVector& right, const tVector& up,
             const sTexCoord* corners, float r, float g, float b)
{
    // The corners run round the quad from (-right, -up). The third vertex pushed is therefore
    // corner 3, centre - right + up, and that is why later tests read the half height from
    // m_vertices[2].m_y when the centre has y = 0.
    const tVector points[4] = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
    for (unsigned corner : {0u, 1u, 3u, 3u, 1u, 2u}) {
        out.push_back({points[corner], r, g, b, corners[corner].m_u, corners[corner].m_v});
    }
}

void ExpectVertices(const KcRecordingGraphicsDevice::sPrimitive& primitive, const std::vector<sExpected>& expected)
{
    // The assertion leaves only this helper, not the calling test, and keeps the loop from
    // indexing past a shorter vertex list.
    ASSERT_EQ(primitive.m_vertices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const E::sVertex& v = primitive.m_vertices[i];
        const sExpected& e = expected[i];
        EXPECT_NEAR(v.m_x, e.m_position.x, 1e-3f);
        EXPECT_NEAR(v.m_y, e.m_position.y, 1e-3f);
        EXPECT_NEAR(v.m_z, e.m_position.z, 1e-3f);
        EXPECT_NEAR(v.m_state.m_r, e.m_r, 1e-5f);
        EXPECT_NEAR(v.m_state.m_g, e.m_g, 1e-5f);
        EXPECT_NEAR(v.m_state.m_b, e.m_b, 1e-5f);
        EXPECT_FLOAT_EQ(v.m_state.m_u, e.m_u);
        EXPECT_FLOAT_EQ(v.m_state.m_v, e.m_v);
    }
}

class LensFlareNodeTest : public ::testing::Test
{
protected:
    // Runs after the members are built, so the engine is reset with the recording device already
    // in place.
    LensFlareNodeTest() { KResetSceneEngine(); }
    ~LensFlareNodeTest() override
    {
        m_graph.End();
        // The distortion is static and outlives the test. A value of 1.5 left behind would add a
        // streak to flares in the tests that follow.
        KcLensFlareNode::SetGlobalAnamorphicDistortion(1.0f);
        // The flare textures stay cached until nothing, the engine's state
        // included, holds them.
        KReleaseEngineTexture();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    // A flare at the position with intensity 1 and the options.
    std::unique_ptr<KcLensFlareNode> Flare(const tVector& position, unsigned options)
    {
        auto flare = std::make_unique<KcLensFlareNode>();
        flare->SetPosition(position);
        flare->SetIntensity(1.0f);
        flare->SetOptions(options);
        return flare;
    }

    // One frame with only this node; what the device drew.
    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& Draw(KiSceneNode& node)
    {
        // Without this the list would still hold the primitives of an earlier Draw() in the same
        // test.
        m_device->Forget();
        // The graph gets a plain pointer and the caller keeps the node, so the frame is ended
        // before returning, while the node still exists.
        m_graph.Add(&node);
        m_graph.Render();
        m_graph.End();
        return m_device->Primitives();
    }

    // Declared before the graph, so it is destroyed after it.
    KcRecordingDeviceScope m_device;
    KcSceneGraph m_graph;
};

TEST_F(LensFlareNodeTest, DefaultsAndCopies)
{
    KcLensFlareNode flare;
    EXPECT_EQ(flare.RenderPosition(), 20u);
    EXPECT_EQ(flare.Style(), 1);
    EXPECT_EQ(flare.Radius(), 0.0f);
    flare.SetStyle(3);
    flare.SetColour(KcColour(0.5f, 0.25f, 1.0f));
    flare.SetOptions(0x21);
    flare.SetNominalDistance(4);
    flare.SetIntensity(2.0f);
    // Clone() returns a plain pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<KcLensFlareNode> copy(flare.Clone());
    EXPECT_EQ(copy->Style(), 3);
    EXPECT_EQ(copy->Colour(), KcColour(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(copy->Options(), 0x21u);
    EXPECT_EQ(copy->NominalDistance(), 4.0f);
    // An intensity set from a single number is constant over time, so any time will do; 7 is
    // arbitrary.
    EXPECT_EQ(copy->Intensity().GetValue(7), 2.0f);
}

TEST_F(LensFlareNodeTest, TexturesLiveWhileAnyFlareLives)
{
    KiTextureImage* texture = nullptr;
    const sTexCoord* corners = nullptr;
    {
        KcLensFlareNode first;
        // The second flare is made by copying, so a copy has to count as a holder of the textures
        // just like a flare built directly.
        std::unique_ptr<KcLensFlareNode> second(first.Clone());
        KcLensFlareNode::GetStyleTexture(2, texture, corners);
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->Name(), "texture:/images/sfx/lens_flares");
        // Compares addresses: the call hands out a pointer into the static table, not a copy of
        // the coordinates.
        EXPECT_EQ(corners, KcLensFlareNode::m_tex_coords[2]);
        // One flare is left, so the textures must survive the end of the copy.
        second.reset();
        KcLensFlareNode::GetStyleTexture(0, texture, corners);
        EXPECT_NE(texture, nullptr);
    }
    // With both flares gone the texture comes back as null, so callers have to expect that.
    KcLensFlareNode::GetStyleTexture(0, texture, corners);
    EXPECT_EQ(texture, nullptr);
    // A style outside the table reads the first quarter.
    KcLensFlareNode::GetStyleTexture(9, texture, corners);
    EXPECT_EQ(corners, KcLensFlareNode::m_tex_coords[0]);
}

TEST_F(LensFlareNodeTest, QuadsFollowTheFormulasForAKnownCamera)
{
    const tVector p(2, 1, 10);
    auto flare = Flare(p, KcLensFlareNode::O_WhiteCentre | KcLensFlareNode::O_Streak | KcLensFlareNode::O_Reflections);
    flare->SetColour(KcColour(0.5f, 1.0f, 0.8f));
    flare->SetAnamorphicDistortion(2);
    const auto& drawn = Draw(*flare);
    // Two primitives because there are two textures: glow, streak and white centre share the
    // first, the reflections use the second.
    ASSERT_EQ(drawn.size(), 2u);

    // Camera at the origin along +z: right is x, up is y; size = intensity
    // times the depth the engine gives.
    const float h = 15 * E::Instance().TransformWorldToCameraZ(p), w = h * 2;
    const tVector r(w, 0, 0), u(0, h, 0);
    std::vector<sExpected> main;
    // The glow takes the square of the node's colour: 0.5 gives 0.25, 1 stays 1 and 0.8 gives
    // 0.64.
    AddQuad(main, p, r, u, KcLensFlareNode::m_tex_coords[1], 0.25f, 1.0f, 0.64f);
    // The streak keeps the full width at a sixth of the height, and of this colour only blue is
    // left.
    AddQuad(main, p, r, u / 6, KcLensFlareNode::m_tex_coords[0], 0, 0, 1);
    // Comes to almost exactly 1. The white centre ignores the node's colour and covers 0.3 of the
    // glow in both directions.
    const float white = 0.75f * 1.333333f;
    AddQuad(main, p, r * 0.3f, u * 0.3f, KcLensFlareNode::m_tex_coords[1], white, white, white);
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleList);
    EXPECT_EQ(drawn[0].m_blend, E::B_OnePlusOne);
    EXPECT_EQ(drawn[0].m_texture, "texture:/images/sfx/lens_flares");
    ExpectVertices(drawn[0], main);

    // Eight reflections stepping towards the screen centre.
    const tVector step = tVector(-2, -1, 0) * 0.15f;
    const float scales[] = {7.5f, 6.2f, 4.1f, 2.9f, 3.8f, 5.0f, 5.2f, 10.0f};
    const int quarters[] = {1, 2, 0, 0, 0, 2, 1, 3};
    // The colour is drawn 30 % towards white, (0.65, 1, 0.86), and then dimmed by 0.3 when the
    // quads are added, so red ends at 0.195.
    const KcColour c(0.7f * 0.5f + 0.3f, 1.0f, 0.7f * 0.8f + 0.3f);
    std::vector<sExpected> reflections;
    for (unsigned n = 0; n < 8; ++n) {
        // Reflections are squares whose size depends on neither depth nor distortion: the first
        // has a half side of 0.4 * 7.5 = 3.
        const float half = 0.4f * scales[n];
        AddQuad(reflections, p + step * float(n + 1), tVector(half, 0, 0), tVector(0, half, 0),
                KcLensFlareNode::m_tex_coords[quarters[n]], c.r * 0.3f, c.g * 0.3f, c.b * 0.3f);
    }
    EXPECT_EQ(drawn[1].m_texture, "texture:/images/sfx/lens_reflections");
    ExpectVertices(drawn[1], reflections);
}

TEST_F(LensFlareNodeTest, NothingOutsideTheClipPlanesInEitherPass)
{
    for (float z : {0.5f, 10001.0f}) {
        auto flare = Flare({0, 0, z}, KcLensFlareNode::O_Reflections);
        EXPECT_TRUE(Draw(*flare).empty()) << z;
    }
    // The same options well inside the planes give both primitives, which shows that the empty
    // results above come from the distance.
    auto flare = Flare({0, 0, 5000}, KcLensFlareNode::O_Reflections);
    EXPECT_EQ(Draw(*flare).size(), 2u);
}

// tan(half the field of view) 0.35, nominal distance 1, intensity 1: a quad
// up to 350, a point beyond it up to 1050, nothing beyond that.
TEST_F(LensFlareNodeTest, WorldSizedFlareBecomesAPointThenVanishes)
{
    KResetSceneEngine(2 * std::atan(0.35f));
    // The distances lie ten units to either side of the two limits, 350 and three times that,
    // 1050.
    const struct
    {
        float z;
        int type;  // -1 nothing drawn
    } cases[] = {{340, E::PT_TriangleList}, {360, E::PT_Points}, {1040, E::PT_Points}, {1060, -1}};
    for (const auto& c : cases) {
        auto flare = Flare({0, 0, c.z}, KcLensFlareNode::O_WorldSized);
        flare->SetNominalDistance(1);
        flare->SetColour(KcColour(0.5f, 0.5f, 1.0f));
        const auto& drawn = Draw(*flare);
        if (c.type < 0) {
            EXPECT_TRUE(drawn.empty()) << c.z;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.z;
        EXPECT_EQ(drawn[0].m_type, c.type) << c.z;
        if (c.type == E::PT_Points) {
            ASSERT_EQ(drawn[0].m_vertices.size(), 1u);
            EXPECT_EQ(drawn[0].m_blend, E::B_None);
            EXPECT_EQ(drawn[0].m_texture, "");
            EXPECT_EQ(drawn[0].m_vertices[0].m_z, 0.0f);  // the node's origin, drawn in its place
            // The point uses the squared colour as well: 0.5 * 0.5 = 0.25.
            EXPECT_FLOAT_EQ(drawn[0].m_vertices[0].m_state.m_r, 0.25f);
        } else {
            // World-sized: half height 15·k with k = 0.35.
            EXPECT_NEAR(drawn[0].m_vertices[2].m_y, 15 * 0.35f, 1e-3f);
        }
    }
}

TEST_F(LensFlareNodeTest, StreakAndWhiteCentreRules)
{
    const struct
    {
        unsigned options;
        float global_distortion;
        float alpha;
        unsigned quads;
    } cases[] = {
        {0, 1.0f, 1, 1},  // no streak at the default distortion
        {KcLensFlareNode::O_Streak, 1.0f, 1, 2},
        {0, 1.5f, 1, 2},  // a wide screen streaks every flare
        {KcLensFlareNode::O_WorldSized, 1.5f, 1, 1},  // but not world-sized ones
        {KcLensFlareNode::O_WhiteCentre, 1.0f, 0.25f, 1},
        {KcLensFlareNode::O_WhiteCentre, 1.0f, 0.26f, 2},
        // Scaled by world z 0.125: alpha 2·0.125·1 = 0.25.
        {KcLensFlareNode::O_WhiteCentre | KcLensFlareNode::O_ScaleByWorldZ, 1.0f, 1, 1},
    };
    for (const auto& c : cases) {
        // Set anew for every case, since the value is global and the previous case may have
        // changed it.
        KcLensFlareNode::SetGlobalAnamorphicDistortion(c.global_distortion);
        auto flare = Flare({0, 0, 10}, c.options);
        flare->SetNominalDistance(100);
        flare->SetAlpha(c.alpha);
        if (c.options & KcLensFlareNode::O_ScaleByWorldZ) {
            flare->SetScale({1, 1, 0.125f});
        }
        const auto& drawn = Draw(*flare);
        ASSERT_EQ(drawn.size(), 1u) << c.options;
        // Extra quads join the same primitive at six vertices each, so a streak or a white centre
        // shows as 12 instead of 6.
        EXPECT_EQ(drawn[0].m_vertices.size(), 6 * c.quads) << c.options << " " << c.alpha;
    }
}

TEST_F(LensFlareNodeTest, DirectionalFlareFadesAsItTurnsAway)
{
    auto facing = Flare({0, 0, 10}, KcLensFlareNode::O_Directional);
    // The rows are the node's axes. Turning x along with z keeps this a rotation, not a mirror
    // image.
    facing->SetOrientation(KiSceneNode::tMatrix(-1, 0, 0, 0, 1, 0, 0, 0, -1));  // z towards the camera
    const auto& drawn = Draw(*facing);
    ASSERT_EQ(drawn.size(), 1u);
    // Full size: 15·intensity·depth.
    EXPECT_NEAR(drawn[0].m_vertices[2].m_y, 15 * E::Instance().TransformWorldToCameraZ({0, 0, 10}), 1e-3f);

    // The reference to the first flare's primitives must not be read after the next Draw(), which
    // refills the same list.
    auto away = Flare({0, 0, 10}, KcLensFlareNode::O_Directional);  // z along the view: fully faded
    EXPECT_TRUE(Draw(*away).empty());
}

TEST_F(LensFlareNodeTest, HiddenWorldSizedFlareOnlyBuildsItsChildren)
{
    // Off to the side: drawn as a quad if it were queued.
    auto flare = Flare({1000, 0, 10}, KcLensFlareNode::O_WorldSized);
    flare->SetNominalDistance(100);
    // Not deleted here, because AddChild() hands it to the flare.
    auto* child = new KcLensFlareNode;
    child->SetIntensity(1.0f);
    // Relative to the parent: (1000, 0, 10) + (-1000, 0, 0) puts the child at (0, 0, 10).
    child->SetPosition({-1000, 0, 0});  // in front of the camera
    flare->AddChild(child);
    const auto& drawn = Draw(*flare);
    // The one primitive is the child's. Leaving out a hidden parent must not leave out the nodes
    // below it.
    EXPECT_EQ(drawn.size(), 1u);
}
}  // namespace
