/*
 * Checks the star sky: how it is built from the class's static settings, and how each frame draws
 * the bright stars as points or streaks and the dim ones as prepared buckets beneath a darkening
 * quad. OnPropertiesChanged builds the sky, so a test changes the settings first, then calls it,
 * then draws with Frame and reads the recording. A frame's result also depends on the frame before
 * it, because a streak shows how far a star has moved between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "game/visuals/DirectorView.h"
#include "game/visuals/StarfieldAvatar.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingGraphicsResources.h"
#include "support/SceneTesting.h"

namespace
{
using E = KcGraphicsEngine;
using tVector = E::tVector;

// Works on its own copy, so temporaries can be passed; Frame's choice of an up vector takes its
// direction to be of length 1.
tVector Unit(tVector v)
{
    v.Normalise();
    return v;
}

// The class's settings, put back after each test; a small sky by default.
class StarfieldAvatarTest : public ::testing::Test
{
protected:
    StarfieldAvatarTest()
    {
        qcStarfieldAvatar::m_bright_star_count = 300;
        qcStarfieldAvatar::m_dim_star_count = 3000;
        qcStarfieldAvatar::m_high_quality = true;
        KResetSceneEngine(1.2f);
    }
    ~StarfieldAvatarTest() override
    {
        // OnPropertiesChanged may write the dim star count itself, for instance 0 without high
        // quality, so the saved value is put back whatever the test did.
        qcStarfieldAvatar::m_bright_star_count = m_bright;
        qcStarfieldAvatar::m_dim_star_count = m_dim;
        qcStarfieldAvatar::m_high_quality = m_high;
        qcStarfieldAvatar::m_tint = m_tint;
        qcStarfieldAvatar::m_seed = m_seed;
        qcDirectorView::SetLookup(m_lookup);
        s_camera_changed = false;
    }
    // A copy's destructor would put the settings back a second time.
    StarfieldAvatarTest(const StarfieldAvatarTest&) = delete;
    StarfieldAvatarTest& operator=(const StarfieldAvatarTest&) = delete;

    // Static, so that it can be installed as the director's lookup; that is why the flag it
    // reports is static too.
    static bool CutView(qsDirectorView& view)
    {
        view.m_camera_changed = s_camera_changed;
        return true;
    }

    // One frame looking along the direction.
    void Frame(qcStarfieldAvatar& field, const tVector& forward)
    {
        E& engine = E::Instance();
        // The up vector must not run along the view direction, or the camera has no sideways axis;
        // a view close to the y axis takes x instead.
        const tVector up = std::fabs(forward.y) > 0.9f ? tVector(1, 0, 0) : tVector(0, 1, 0);
        engine.SetPinholeCamera(tVector(0, 0, 0), forward, up, 1.2f);
        engine.SetIdentityTransform();
        // Clearing the recording first means that Drawn and BucketsDrawn see this frame alone.
        m_device->Forget();
        field.Render(engine);
    }
    // The pointers lead into the device's recording, so use them before the next Frame clears it.
    std::vector<const KcRecordingGraphicsDevice::sPrimitive*> Drawn(E::ePrimitiveType type) const
    {
        std::vector<const KcRecordingGraphicsDevice::sPrimitive*> drawn;
        for (const auto& primitive : m_device->Primitives()) {
            if (primitive.m_type == type) {
                drawn.push_back(&primitive);
            }
        }
        return drawn;
    }
    // Buckets are drawn as prepared primitives, which the device logs as calls. Searching
    // backwards from position 0 can match only at the start of the text, so this is a prefix test.
    unsigned BucketsDrawn() const
    {
        unsigned n = 0;
        for (const std::string& call : m_device->Calls()) {
            n += call.rfind("RenderPrimitive", 0) == 0;
        }
        return n;
    }

    static inline bool s_camera_changed = false;
    // The size matters to the tests: streak lengths are in pixels, and the darkening quad must
    // reach x = 1024.
    KcRecordingDeviceScope m_device{1024, 768};

private:
    // These initialisers run before the constructor's body, so they catch the settings as they
    // were before the small sky replaced them.
    int m_bright = qcStarfieldAvatar::m_bright_star_count;
    int m_dim = qcStarfieldAvatar::m_dim_star_count;
    bool m_high = qcStarfieldAvatar::m_high_quality;
    KcColour m_tint = qcStarfieldAvatar::m_tint;
    int m_seed = qcStarfieldAvatar::m_seed;
    qcDirectorView::tLookup m_lookup = qcDirectorView::Lookup();
};

TEST_F(StarfieldAvatarTest, TheBucketsRingTheSkyByElevation)
{
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    ASSERT_EQ(field.Buckets().Count(), 111u);
    std::map<int, int> per_ring;
    unsigned with_stars = 0;
    for (const auto& bucket : field.Buckets()) {
        // Turns a direction into its ring number, rings being 18 degrees apart: z = 1 gives asin =
        // pi / 2 and so ring 5, z = 0 gives ring 0. The clamp is needed because a length slightly
        // over 1 is allowed, and asin beyond 1 is NaN.
        ++per_ring[static_cast<int>(std::lround(std::asin(std::clamp(bucket.m_direction.z, -1.0f, 1.0f)) * 10 / M_PI))];
        with_stars += bucket.m_p_primitive != nullptr;
        EXPECT_NEAR(bucket.m_direction.Length(), 1.0f, 0.02f);
    }
    // Each ring has four buckets fewer than its neighbour nearer the equator, down to one at each
    // pole: 21 + 2 x (17 + 13 + 9 + 5 + 1) = 111.
    const std::map<int, int> expected = {{-5, 1}, {-4, 5}, {-3, 9}, {-2, 13}, {-1, 17}, {0, 21},
                                         {1, 17}, {2, 13}, {3, 9},  {4, 5},   {5, 1}};
    EXPECT_EQ(per_ring, expected);
    EXPECT_GT(with_stars, 100u);
    EXPECT_EQ(field.BrightStars().Count(), 300u);
    EXPECT_NEAR(field.BrightStars()[7].Length(), 500.0f, 0.01f);
}

TEST_F(StarfieldAvatarTest, OneSeedGivesTheSameSkyTwice)
{
    // Flattens a freshly built sky into one list of floats, so that a plain comparison covers
    // intensities, star positions, bucket sizes and vertices exactly.
    auto sky = [] {
        qcStarfieldAvatar field;
        field.OnPropertiesChanged();
        std::vector<float> values(field.Intensities(), field.Intensities() + 16);
        for (const tVector& star : field.BrightStars()) {
            values.insert(values.end(), {star.x, star.y, star.z});
        }
        for (const auto& bucket : field.Buckets()) {
            values.push_back(bucket.m_angular_radius);
            // An empty bucket has a null primitive, which casts to null and is passed over.
            if (auto* primitive = dynamic_cast<const KcRecordingPrimitive*>(bucket.m_p_primitive)) {
                for (const E::sVertex& v : primitive->Vertices()) {
                    values.insert(values.end(), {v.m_x, v.m_y, v.m_z, v.m_state.m_r, v.m_state.m_b});
                }
            }
        }
        return values;
    };
    qcStarfieldAvatar::m_tint = KcColour(0.5f, 0.75f, 1.0f);
    const std::vector<float> first = sky();
    // Without the buckets' vertices the list would hold just 16 + 300 x 3 + 111 = 1027 values, so
    // this shows that the dim stars really take part in the comparison.
    EXPECT_GT(first.size(), 15000u);
    EXPECT_EQ(sky(), first);
    qcStarfieldAvatar::m_seed = 271828;
    EXPECT_NE(sky(), first);
}

TEST_F(StarfieldAvatarTest, TheStreakTableFadesOutBy40Pixels)
{
    // The argument is the streak's length squared, in pixels: 36 is a streak of 6 pixels, 400 one
    // of 20, and 1599 falls just short of 40 x 40 = 1600.
    EXPECT_FLOAT_EQ(qcStarfieldAvatar::StreakBrightness(0), 1.0f);
    EXPECT_NEAR(qcStarfieldAvatar::StreakBrightness(1), 0.9f, 1e-4f);
    EXPECT_NEAR(qcStarfieldAvatar::StreakBrightness(36), 0.35f, 1e-4f);
    EXPECT_NEAR(qcStarfieldAvatar::StreakBrightness(400), 0.15f, 1e-4f);
    EXPECT_GE(qcStarfieldAvatar::StreakBrightness(1599), 0.0f);
    EXPECT_LT(qcStarfieldAvatar::StreakBrightness(1599), 1e-4f);
}

TEST_F(StarfieldAvatarTest, AStillCameraDrawsPointsAndDimsTheDimStars)
{
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    // The first frame has no earlier one to streak from, the second has one with the same view;
    // both must give points.
    for (int frame = 0; frame < 2; ++frame) {
        Frame(field, tVector(0, 0, 1));
        EXPECT_TRUE(Drawn(E::PT_LineList).empty());
        const auto points = Drawn(E::PT_Points);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_GT(points[0]->m_vertices.size(), 10u);
        EXPECT_EQ(points[0]->m_blend, E::B_AlphaPlusOne);
        for (const E::sVertex& v : points[0]->m_vertices) {
            EXPECT_GE(v.m_state.m_alpha, 0.4f - 1e-6f);
            EXPECT_FLOAT_EQ(v.m_z, 0.1f);
        }
        // Every star's brightness is 1, so the cover lets (1 - 0.15) x 0.65 through.
        const auto quads = Drawn(E::PT_TriangleStrip);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(quads[0]->m_blend, E::B_AlphaPlusInvAlpha);
        // The quad's alpha is what it holds back: 1 - 0.5525 = 0.4475.
        EXPECT_NEAR(quads[0]->m_vertices[0].m_state.m_alpha, 1.0f - 0.85f * 0.65f, 1e-5f);
        EXPECT_FLOAT_EQ(quads[0]->m_vertices[3].m_x, 1024.0f);
    }
}

// What draws after the sky takes the engine's state as it was: the
// darkening quad's alpha and the stars' blend and untextured state are not
// left behind.
TEST_F(StarfieldAvatarTest, DrawingTheSkyLeavesTheEngineStateAsItFoundIt)
{
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    E& engine = E::Instance();
    // Chosen to differ from what the sky sets: its stars blend with B_AlphaPlusOne, and its quad's
    // alpha is below 1.
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetColour(0.5f, 1.0f, 0.0f);
    engine.SetAlpha(1.0f);
    // A copy, taken before the frame, since drawing changes the engine's own state.
    const E::sPolygonState before = engine.PolygonState();
    Frame(field, tVector(0, 0, 1));
    // If the quad had not drawn, the alpha check below would prove nothing.
    ASSERT_EQ(Drawn(E::PT_TriangleStrip).size(), 1u) << "the dim stars' quad drew";
    EXPECT_FLOAT_EQ(engine.State().m_vertex.m_alpha, 1.0f);
    EXPECT_FLOAT_EQ(engine.Colour().g, 1.0f);
    EXPECT_FLOAT_EQ(engine.Colour().b, 0.0f);
    EXPECT_EQ(engine.PolygonState().m_blend, before.m_blend);
    EXPECT_EQ(engine.PolygonState().m_use_texture_alpha, before.m_use_texture_alpha);
    EXPECT_EQ(engine.PolygonState().m_z_test, before.m_z_test);
}

TEST_F(StarfieldAvatarTest, TurningDrawsStreaksUntilTheyAreTooLong)
{
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    // Gives the stars the positions from which the next frame's streaks start.
    Frame(field, tVector(0, 0, 1));
    // A slight turn: a few pixels a frame.
    Frame(field, Unit(tVector(0.01f, 0, 1)));
    const auto streaks = Drawn(E::PT_LineList);
    ASSERT_EQ(streaks.size(), 1u);
    const auto& line = streaks[0]->m_vertices;
    ASSERT_GE(line.size(), 2u);
    // Vertices of a line list come in pairs, so the first two are the ends of one streak. Its
    // squared length must lie between 1 and 40 x 40 = 1600.
    const float dx = line[1].m_x - line[0].m_x;
    const float dy = line[1].m_y - line[0].m_y;
    EXPECT_GT(dx * dx + dy * dy, 1.0f);
    EXPECT_LT(dx * dx + dy * dy, 1600.0f);
    // A sharp turn moves every star more than 40 pixels: nothing bright
    // draws, and with no brightness left the dim stars show in full.
    Frame(field, Unit(tVector(0.5f, 0, 1)));
    EXPECT_TRUE(Drawn(E::PT_LineList).empty());
    EXPECT_TRUE(Drawn(E::PT_Points).empty());
    EXPECT_TRUE(Drawn(E::PT_TriangleStrip).empty());
    EXPECT_EQ(BucketsDrawn(), 0u);
}

TEST_F(StarfieldAvatarTest, AfterACutOnlyPointsDraw)
{
    qcDirectorView::SetLookup(CutView);
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    Frame(field, tVector(0, 0, 1));
    // Without a cut, a quarter turn would move the stars far past 40 pixels and draw none of the
    // bright ones. The reported cut makes the new view a fresh start, so they come out as points.
    s_camera_changed = true;
    Frame(field, tVector(1, 0, 0));
    EXPECT_TRUE(Drawn(E::PT_LineList).empty());
    EXPECT_EQ(Drawn(E::PT_Points).size(), 1u);
}

TEST_F(StarfieldAvatarTest, WithoutHighQualityNoDimStarsExist)
{
    qcStarfieldAvatar::m_high_quality = false;
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    // The build writes 0 over the fixture's 3000 in the shared setting itself.
    EXPECT_EQ(qcStarfieldAvatar::m_dim_star_count, 0);
    for (const auto& bucket : field.Buckets()) {
        EXPECT_EQ(bucket.m_p_primitive, nullptr);
    }
    Frame(field, tVector(0, 0, 1));
    EXPECT_EQ(BucketsDrawn(), 0u);
    // The quad goes by the brightness of the bright stars, so it is drawn even with no buckets to
    // darken.
    EXPECT_EQ(Drawn(E::PT_TriangleStrip).size(), 1u);
}

TEST_F(StarfieldAvatarTest, OnlyTheBucketsInViewDraw)
{
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    unsigned filled = 0;
    for (const auto& bucket : field.Buckets()) {
        filled += bucket.m_p_primitive != nullptr;
    }
    for (const tVector& forward : {tVector(0, 0, 1), tVector(0, 0, -1), tVector(1, 0, 0)}) {
        Frame(field, forward);
        // The second, still frame is the one counted: after a turn as large as those between these
        // directions, the first draws no buckets.
        Frame(field, forward);
        const unsigned drawn = BucketsDrawn();
        EXPECT_GT(drawn, 0u);
        EXPECT_LT(drawn, filled / 2);
    }
}

TEST_F(StarfieldAvatarTest, HugeCountsAreBounded)
{
    qcStarfieldAvatar::m_bright_star_count = 2147483647;
    qcStarfieldAvatar::m_dim_star_count = 2147483647;
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    EXPECT_EQ(field.BrightStars().Count(), unsigned{qcStarfieldAvatar::most_bright_stars});
    // The bright stars' limit shows in the array, the dim stars' limit in the setting, which the
    // build writes back.
    EXPECT_EQ(qcStarfieldAvatar::m_dim_star_count, qcStarfieldAvatar::most_dim_stars);
}

TEST_F(StarfieldAvatarTest, NegativeCountsMakeAnEmptySky)
{
    qcStarfieldAvatar::m_bright_star_count = -5;
    qcStarfieldAvatar::m_dim_star_count = -7;
    qcStarfieldAvatar field;
    field.OnPropertiesChanged();
    // A negative count means none; taken as unsigned, -5 would ask for 4294967291 stars.
    EXPECT_EQ(field.BrightStars().Count(), 0u);
    Frame(field, tVector(0, 0, 1));
    EXPECT_TRUE(Drawn(E::PT_Points).empty());
    // With no bright stars there is no brightness to darken the sky for, so the quad is left out
    // as well.
    EXPECT_TRUE(Drawn(E::PT_TriangleStrip).empty());
}
}  // namespace
