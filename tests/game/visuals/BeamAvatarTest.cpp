/*
 * Renders beam avatars into a recording device and checks the primitives that come out. The
 * projected half-width picks the form: nothing, a fading line in the beam's own frame, or a
 * camera-facing strip in world space. Tests make a beam with fixed properties, place it before or
 * behind a camera at the origin that looks along z, draw it once and read the recorded vertices.
 * The scroll test first steps the frame clock, as the texture offset grows in Prepare() and not in
 * Render().
 */
#include "VisualsTesting.h"

#include <cmath>
#include <memory>

#include "game/visuals/BeamAvatar.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;
typedef KiSceneNode::tMatrix tMatrix;

constexpr float field_of_view = 1.2f;

class BeamAvatarTest : public VisualsTest
{
protected:
    BeamAvatarTest()
    {
        WriteTexture("images/sfx/beam");
        E::Instance().SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), field_of_view);
    }
    // The short texture name is looked up under images/sfx, so "beam" is drawn as
    // texture:/images/sfx/beam, which the fixture wrote. The repeat of 3 and speed of 2 come back
    // below as the span of u and the rate of scrolling.
    static std::unique_ptr<qcBeamAvatar> Beam(const char* texture)
    {
        auto beam = std::make_unique<qcBeamAvatar>();
        beam->SetProperty("texture", KcValue(KcString(texture)));
        beam->SetProperty("repeat", KcValue(3.0f));
        beam->SetProperty("speed", KcValue(2.0f));
        return beam;
    }
    // The beam at a depth with a half-width and length, laid along world x.
    static void Place(qcBeamAvatar& beam, float depth, float half_width, float length)
    {
        // The rotation turns the beam's own z axis onto world x, and the scale stretches its unit
        // length and half-width. A length of 50 thus runs from x = 0 to x = 50.
        beam.SetTransform(tVector(0, 0, depth), tMatrix(0, 0, -1, 0, 1, 0, 1, 0, 0),
                          tVector(half_width, half_width, length));
        beam.MarkTransformDirty();
    }
    // What one render of the beam, in its world transform, drew.
    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& Drawn(qcBeamAvatar& beam)
    {
        // Forgetting first leaves just this render in the list. The result refers to the device's
        // own list, so another call changes what an earlier result shows.
        m_device->Forget();
        E& engine = E::Instance();
        engine.SetTransform(beam.WorldTransform());
        engine.SetAlpha(0.5f);
        beam.Render(engine);
        EXPECT_EQ(engine.State().m_vertex.m_alpha, 0.5f) << "the vertex alpha is left for what draws next";
        return m_device->Primitives();
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
};

TEST_F(BeamAvatarTest, NothingBelowTheCutOffAFadingLineUpToTheThresholdThenTheWideStrip)
{
    const float t = std::tan(field_of_view / 2);
    auto beam = Beam("beam");
    EXPECT_EQ(beam->RenderPosition(), 23u);
    EXPECT_FLOAT_EQ(beam->Radius(), 1.1180340f);
    // The line's alpha is a straight ramp from 0 at 0.00002 to 1 at 0.001: (0.00051 - 0.00002) /
    // 0.00098 = 0.5. The engine's alpha of 0.5 is not multiplied in, as the 0.9898 row shows.
    // PT_Points stands for a row that draws nothing.
    const struct
    {
        float width;  // projected half-width over t
        E::ePrimitiveType drawn;
        float alpha;  // of the line; -1 for none or the strip
    } cases[] = {{0.000015f, E::PT_Points, -1},       {0.0000201f, E::PT_LineList, 0.0001f},
                 {0.00051f, E::PT_LineList, 0.5f},    {0.00099f, E::PT_LineList, 0.9898f},
                 {0.00101f, E::PT_TriangleStrip, -1}, {0.2f, E::PT_TriangleStrip, -1}};
    for (const auto& c : cases) {
        // Multiplying by t and the depth undoes the projection, leaving c.width as the projected
        // value. With t about 0.684, a width of 0.00051 needs a half-width of about 0.035 at depth
        // 100.
        Place(*beam, 100, c.width * t * 100, 50);
        const auto& drawn = Drawn(*beam);
        if (c.drawn == E::PT_Points) {
            EXPECT_TRUE(drawn.empty()) << c.width;
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u) << c.width;
        const auto& primitive = drawn[0];
        EXPECT_EQ(primitive.m_type, c.drawn) << c.width;
        EXPECT_EQ(primitive.m_texture, "texture:/images/sfx/beam");
        if (c.drawn == E::PT_LineList) {
            EXPECT_EQ(primitive.m_blend, E::B_AlphaPlusOne);
            ASSERT_EQ(primitive.m_vertices.size(), 2u);
            EXPECT_NEAR(primitive.m_vertices[0].m_state.m_alpha, c.alpha, 2e-3) << c.width;
            EXPECT_EQ(primitive.m_vertices[0].m_z, 0) << "in the beam's own frame";
            EXPECT_EQ(primitive.m_vertices[1].m_z, 1);
            EXPECT_FLOAT_EQ(primitive.m_vertices[0].m_state.m_v, 0.1f);
            EXPECT_FLOAT_EQ(primitive.m_vertices[1].m_state.m_u, 3);
            EXPECT_FLOAT_EQ(primitive.m_vertices[1].m_state.m_v, 0.5f);
        } else {
            EXPECT_EQ(primitive.m_blend, E::B_OnePlusOne);
            ASSERT_EQ(primitive.m_vertices.size(), 4u);
        }
    }
}

TEST_F(BeamAvatarTest, TheStripFacesTheCameraInWorldSpaceAndScrollsItsTexture)
{
    auto beam = Beam("beam");
    for (unsigned i = 0; i < 4; ++i) {
        m_frames.Step();
        beam->Prepare();
    }
    EXPECT_NEAR(beam->TextureScroll(), 0.4f, 1e-5) << "two lengths a second for 0.2 s";
    Place(*beam, 100, 2, 50);
    const auto& drawn = Drawn(*beam);
    ASSERT_EQ(drawn.size(), 1u);
    // The rows below hold x, y, z, u and v. Along the beam u goes from the scroll of 0.4 to 0.4 +
    // 3 repeats = 3.4, and v goes from 0 to 1 across it.
    const auto& v = drawn[0].m_vertices;
    ASSERT_EQ(v.size(), 4u);
    // The eye looks along z at a beam along x: the strip spans y.
    const float expected[4][5] = {
        {0, 2, 100, 0.4f, 0}, {50, 2, 100, 3.4f, 0}, {0, -2, 100, 0.4f, 1}, {50, -2, 100, 3.4f, 1}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(v[i].m_x, expected[i][0], 1e-3) << i;
        EXPECT_NEAR(v[i].m_y, expected[i][1], 1e-3) << i;
        EXPECT_NEAR(v[i].m_z, expected[i][2], 1e-3) << i;
        EXPECT_NEAR(v[i].m_state.m_u, expected[i][3], 1e-5) << i;
        EXPECT_EQ(v[i].m_state.m_v, expected[i][4]) << i;
    }
}

TEST_F(BeamAvatarTest, BehindTheCameraTheBeamIsWideAndWithoutATextureUntextured)
{
    auto beam = Beam("");
    EXPECT_EQ(beam->Image(), nullptr);
    // At the same distance in front of the eye this half-width would project to about 0.0001 /
    // 68.4 = 0.0000015, below the cut-off, and nothing would be drawn. Behind the eye the cut-off
    // must not apply.
    Place(*beam, -100, 0.0001f, 500);
    const auto& drawn = Drawn(*beam);
    ASSERT_EQ(drawn.size(), 1u) << "a hair-thin beam behind the eye still reaches forward";
    EXPECT_EQ(drawn[0].m_type, E::PT_TriangleStrip);
    EXPECT_EQ(drawn[0].m_texture, "");
    auto textured = Beam("beam");
    std::unique_ptr<qcBeamAvatar> copy(textured->Clone());
    EXPECT_EQ(copy->Image(), textured->Image()) << "a clone shares the image";
    EXPECT_EQ(copy->Property("texture").String(), KcString()) << "and has no texture name of its own";
}
}  // namespace
