/*
 * Displays hand-made particles through a billboard draw object and checks the primitives that
 * reach a recording device. A test passes property text to Draw, which makes a template, creates
 * the object from it and puts it on the fixture's emitter; OnDisplay then draws, and Drawn() gives
 * the recorded result. Particles come out either as squares gathered in one batch or, with
 * motion_blurred, as separate tapered strips. Emitter time and scale feed into the result, so
 * tests that depend on them set them before OnDisplay.
 */
#include "engine/render/ParticleDrawBillBoard.h"

#include "support/GraphicsTesting.h"

#include <memory>
#include <vector>

#include "ParticleTesting.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;

// Draw objects from templates, on an emitter, seen by the shared engine from
// the origin along +z.
class ParticleDrawBillBoardTest : public KcParticleFixture
{
protected:
    void SetUp() override
    {
        KcParticleFixture::SetUp();
        KLookAlongZ(1.0f, 100.0f);
    }
    // Nothing may hold the texture at the purge: neither the draw object
    // nor the engine, which keeps the image it last sent.
    void TearDown() override
    {
        m_emitter.SetDraw(nullptr);
        E& engine = E::Instance();
        engine.SetTextureImage(nullptr);
        // The engine lets go of the image it last sent when it draws again, so one point is drawn
        // after the image is set to null. The base TearDown has to come last, since the purge must
        // find the texture released.
        engine.Begin(E::PT_Points);
        engine.AddVertex(0, 0, 10);
        engine.End();
        KcParticleFixture::TearDown();
    }

    // The draw object of the template on the test's emitter.
    KcParticleDrawBillBoard& Draw(const std::string& properties)
    {
        const std::string url = Template("draw", "KcParticleDrawBillBoard", properties);
        m_emitter.SetDraw(static_cast<KcParticleDrawBillBoard*>(KiParticleDraw::Create(url.c_str())));
        EXPECT_NE(m_emitter.Draw(), nullptr);
        // Forget clears the device's record, so Drawn() starts with the test's own OnDisplay. A
        // second call to Draw replaces the emitter's draw object, so a reference from an earlier
        // call must not be used after it.
        m_device->Forget();
        return *static_cast<KcParticleDrawBillBoard*>(m_emitter.Draw());
    }
    static KcParticleBasic Particle(float age, const tVector& position, const tVector& previous = tVector(0, 0, 0))
    {
        KcParticleBasic p{};
        p.m_age = age;
        p.m_position = position;
        p.m_previous_position = previous;
        return p;
    }
    const std::vector<KcRecordingGraphicsDevice::sPrimitive>& Drawn() const { return m_device->Primitives(); }

    KcRecordingDeviceScope m_device;
    KcParticleEmitter m_emitter;
};

void ExpectColour(const E::sVertex& v, float r, float g, float b)
{
    EXPECT_NEAR(v.m_state.m_r, r, 1e-6f);
    EXPECT_NEAR(v.m_state.m_g, g, 1e-6f);
    EXPECT_NEAR(v.m_state.m_b, b, 1e-6f);
}

void ExpectPosition(const E::sVertex& v, const tVector& p)
{
    EXPECT_NEAR(v.m_x, p.x, 1e-5f);
    EXPECT_NEAR(v.m_y, p.y, 1e-5f);
    EXPECT_NEAR(v.m_z, p.z, 1e-5f);
}

const char* const red_to_blue = "colours[0]=(1,0,0)\r\ncolours[1]=(0,0,1)\r\n"
                                "colour_positions[0]=0\r\ncolour_positions[1]=1\r\n";

TEST_F(ParticleDrawBillBoardTest, ColourAndSizeFollowTheAge)
{
    KcParticleDrawBillBoard& draw =
        Draw(std::string(red_to_blue) + "max_age=2\r\nscale_on_birth=1\r\nscale_on_death=3\r\ntexture=fx/spark\r\n");
    EXPECT_EQ(draw.Colour(), KcColour(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(draw.Radius(), 3.0f);
    // Age counts down from max_age, so t is 1 - age / max_age, held between 0 and 1. Age 1 of 2
    // gives t 0.5 and size 1 + 0.5 * 2 = 2; age -0.5 gives t 1 and size 3; age 3 gives t 0 and
    // size 1.
    const KcParticleBasic particles[] = {Particle(1.0f, {0, 0, 10}), Particle(-0.5f, {0, 0, 10}),
                                         Particle(3.0f, {0, 0, 10})};
    draw.OnDisplay(particles, 3);
    ASSERT_EQ(Drawn().size(), 1u);
    const auto& batch = Drawn()[0];
    EXPECT_EQ(batch.m_blend, E::B_OnePlusOne);
    EXPECT_EQ(batch.m_texture, "texture:/fx/spark");
    // Three particles take six vertices each, two triangles to a square, so particle n starts at
    // vertex 6n.
    ASSERT_EQ(batch.m_vertices.size(), 18u);
    ExpectColour(batch.m_vertices[0], 0.5f, 0.0f, 0.5f);  // t 0.5: purple
    ExpectPosition(batch.m_vertices[0], tVector(-2, -2, 10));  // size 2
    ExpectColour(batch.m_vertices[6], 0.0f, 0.0f, 1.0f);  // past death: blue
    ExpectPosition(batch.m_vertices[6], tVector(-3, -3, 10));
    ExpectColour(batch.m_vertices[12], 1.0f, 0.0f, 0.0f);  // before max_age: red
    ExpectPosition(batch.m_vertices[12], tVector(-1, -1, 10));
    EXPECT_FALSE(E::Instance().PolygonState().m_z_write);
}

TEST_F(ParticleDrawBillBoardTest, MaxAgeZeroCountsAsOne)
{
    KcParticleDrawBillBoard& draw = Draw(std::string(red_to_blue) + "max_age=0\r\n");
    // With the zero taken as 1, t is 1 - 0.25 = 0.75, which gives red 0.25 and blue 0.75 without a
    // division by zero.
    const KcParticleBasic particle = Particle(0.25f, {0, 0, 10});
    draw.OnDisplay(&particle, 1);
    ASSERT_EQ(Drawn().size(), 1u);
    ExpectColour(Drawn()[0].m_vertices[0], 0.25f, 0.0f, 0.75f);
}

TEST_F(ParticleDrawBillBoardTest, AnEmptyTableDrawsWhiteAndUnequalTablesUseTheShorter)
{
    KcParticleDrawBillBoard& plain = Draw("");
    EXPECT_EQ(plain.Colour(), KcColour::White());
    const KcParticleBasic particle = Particle(0.5f, {0, 0, 10});
    plain.OnDisplay(&particle, 1);
    ASSERT_EQ(Drawn().size(), 1u);
    ExpectColour(Drawn()[0].m_vertices[0], 1.0f, 1.0f, 1.0f);

    KcParticleDrawBillBoard& uneven = Draw("colours[0]=(0,1,0)\r\ncolours[1]=(0,0,1)\r\ncolours[2]=(1,0,0)\r\n"
                                           "colour_positions[0]=0\r\ncolour_positions[1]=1\r\n");
    // The third colour has no position and drops out, so t 0.5 lies halfway between green and
    // blue.
    uneven.OnDisplay(&particle, 1);
    ASSERT_EQ(Drawn().size(), 1u);
    ExpectColour(Drawn()[0].m_vertices[0], 0.0f, 0.5f, 0.5f);
}

TEST_F(ParticleDrawBillBoardTest, EmitterScaleAndAgeApplyWhenAsked)
{
    KcParticleDrawBillBoard& draw = Draw("scale_by_emitter=1\r\nfade_on_emitter_age=1\r\n");
    m_emitter.SetTime(4.0f);
    m_emitter.SetTransform(tVector(0, 0, 0), KcGenericMatrix3x3<float>(KIdentity), tVector(1, 3, 2), tVector(0, 0, 0));
    const KcParticleBasic particle = Particle(0.5f, {0, 0, 10});
    draw.OnDisplay(&particle, 1);
    ASSERT_EQ(Drawn().size(), 1u);
    // The emitter scale (1, 3, 2) yields a single size, 3, used for both x and y so that the
    // billboard stays square.
    ExpectPosition(Drawn()[0].m_vertices[0], tVector(-3, -3, 10));
    ExpectColour(Drawn()[0].m_vertices[0], 1.0f, 1.0f, 1.0f);  // a fresh countdown: age 1
    m_device->Forget();
    m_emitter.SetTime(0.0f);  // eternal: age 0
    draw.OnDisplay(&particle, 1);
    // Without a colour table the particle is white, so its colour is the fade factor itself: 1 for
    // the first display and 0 here.
    ExpectColour(Drawn()[0].m_vertices[0], 0.0f, 0.0f, 0.0f);
}

TEST_F(ParticleDrawBillBoardTest, AMotionParticleIsATaperedStreak)
{
    KcParticleDrawBillBoard& draw = Draw("motion_blurred=1\r\n");
    m_emitter.SetTransform(tVector(0, 0, 0), KcGenericMatrix3x3<float>(KIdentity), tVector(2, 3, 1), tVector(0, 0, 0));
    // The particle moves along +y. Its head reaches past the position by the scale's y, 0 + 3 = 3,
    // with half width x = 2. The tail lies at the previous position, y = -1, with 0.6 of that
    // width, 1.2. Vertices alternate between head and tail, as the triangle strip needs.
    const KcParticleBasic particle = Particle(0.5f, {0, 0, 10}, {0, -1, 10});
    draw.OnDisplay(&particle, 1);
    ASSERT_EQ(Drawn().size(), 1u);
    const auto& streak = Drawn()[0];
    EXPECT_EQ(streak.m_type, E::PT_TriangleStrip);
    EXPECT_EQ(streak.m_blend, E::B_OnePlusOne);
    ASSERT_EQ(streak.m_vertices.size(), 4u);
    ExpectPosition(streak.m_vertices[0], tVector(-2, 3, 10));
    ExpectPosition(streak.m_vertices[1], tVector(-1.2f, -1, 10));
    ExpectPosition(streak.m_vertices[2], tVector(2, 3, 10));
    ExpectPosition(streak.m_vertices[3], tVector(1.2f, -1, 10));
    EXPECT_EQ(streak.m_vertices[1].m_state.m_v, 1.0f);
    EXPECT_EQ(streak.m_vertices[2].m_state.m_u, 1.0f);
}

TEST_F(ParticleDrawBillBoardTest, AWhiteCentreIsDrawnAgainAtTheRatio)
{
    KcParticleDrawBillBoard& draw =
        Draw(std::string(red_to_blue) + "motion_blurred=1\r\nwhite_centre_size_ratio=0.5\r\n");
    m_emitter.SetTransform(tVector(0, 0, 0), KcGenericMatrix3x3<float>(KIdentity), tVector(2, 3, 1), tVector(0, 0, 0));
    const KcParticleBasic particles[] = {Particle(0.5f, {0, 0, 10}, {0, -1, 10}),
                                         Particle(0.5f, {4, 0, 10}, {4, -1, 10})};
    draw.OnDisplay(particles, 2);
    ASSERT_EQ(Drawn().size(), 4u);
    ExpectColour(Drawn()[0].m_vertices[0], 0.5f, 0.0f, 0.5f);
    // A particle's white centre directly follows its coloured streak, so index 2 starts the second
    // particle. The ratio 0.5 halves the widths and the reach ahead, from 3 to 1.5, but the tail
    // stays at y = -1.
    const auto& centre = Drawn()[1];
    ExpectColour(centre.m_vertices[0], 1.0f, 1.0f, 1.0f);
    ExpectPosition(centre.m_vertices[0], tVector(-1, 1.5f, 10));
    ExpectPosition(centre.m_vertices[1], tVector(-0.6f, -1, 10));
    ExpectPosition(centre.m_vertices[2], tVector(1, 1.5f, 10));
    ExpectPosition(centre.m_vertices[3], tVector(0.6f, -1, 10));
    EXPECT_EQ(Drawn()[2].m_vertices.size(), 4u);
}

TEST_F(ParticleDrawBillBoardTest, AParticleThatHasNotMovedDrawsADegenerateStreak)
{
    KcParticleDrawBillBoard& draw = Draw("motion_blurred=1\r\n");
    const KcParticleBasic particle = Particle(0.5f, {1, 1, 10}, {1, 1, 10});
    draw.OnDisplay(&particle, 1);
    ASSERT_EQ(Drawn().size(), 1u);
    // Equal positions give no direction of travel, so the corners must collapse onto the point. A
    // NaN from dividing by the zero length would fail these comparisons.
    for (const E::sVertex& v : Drawn()[0].m_vertices) {
        ExpectPosition(v, tVector(1, 1, 10));
    }
}

}  // namespace
