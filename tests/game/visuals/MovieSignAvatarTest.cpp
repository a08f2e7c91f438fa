/*
 * Checks two kinds of textured quad: movies that fade from one numbered image to the next, and
 * signs that switch between two images by time. Both are rendered into a recording device, whose
 * call log shows which textures were created and whose primitives show what was drawn. Movies of
 * one url share a set of frames that lasts as long as any of them, so the tests count sets and
 * creations as well as quads. The remaining tests cover the random numbers used for drawing and
 * the engine state left after it.
 */
#include "VisualsTesting.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/visuals/MovieAvatar.h"
#include "game/visuals/SignAvatar.h"

namespace
{
typedef KcGraphicsEngine E;

// Serves movies and signs alike. Helpers that draw or prepare take the common node type, and the
// recording is shared, so a helper that forgets it also discards what an earlier one recorded.
class FlipBookTest : public VisualsTest
{
protected:
    static std::unique_ptr<qcMovieAvatar> Movie(const char* url, int frame_count)
    {
        auto movie = std::make_unique<qcMovieAvatar>();
        movie->SetProperty("url", KcValue(KcString(url)));
        movie->SetProperty("frame_count", KcValue(frame_count));
        return movie;
    }
    // Every texture the device was asked for since the last Forget.
    std::vector<std::string> TexturesMade() const
    {
        std::vector<std::string> made;
        for (const std::string& call : m_device->Calls()) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the call begins with the prefix. The prefix is 19 characters long with its
            // space, and the name runs from there to the next space or the end.
            if (call.rfind("CreateTextureImage ", 0) == 0) {
                made.push_back(call.substr(19, call.find(' ', 19) - 19));
            }
        }
        return made;
    }
    // The quads of one render: the image and the first vertex's alpha of each.
    std::vector<std::pair<std::string, float>> Quads(KiSceneNode& node)
    {
        // The recording is cleared before the render and not after, so a test can still look at
        // the primitives behind the returned pairs.
        m_device->Forget();
        node.Render(E::Instance());
        std::vector<std::pair<std::string, float>> quads;
        for (const auto& primitive : m_device->Primitives()) {
            EXPECT_EQ(primitive.m_type, E::PT_TriangleStrip);
            EXPECT_EQ(primitive.m_vertices.size(), 4u);
            quads.emplace_back(primitive.m_texture, primitive.m_vertices[0].m_state.m_alpha);
        }
        return quads;
    }
    void Frame(KiSceneNode& node)
    {
        m_frames.Step();
        node.Prepare();
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
};

TEST_F(FlipBookTest, OneUrlLoadsItsFramesOnceForAHundredClonesAndGoesWithItsLastUser)
{
    m_device->Forget();
    // Sets are counted against this starting value, so any that already exist do not matter.
    const unsigned sets = qcMovieAvatar::FrameSetCount();
    auto movie = Movie("texture:/images/sfx/blast", 101);
    std::vector<std::unique_ptr<qcMovieAvatar>> clones;
    for (int i = 0; i < 100; ++i) {
        clones.emplace_back(movie->Clone());
    }
    const std::vector<std::string> made = TexturesMade();
    // The original and its hundred clones create 101 textures between them, one for each frame,
    // not 101 for each movie.
    ASSERT_EQ(made.size(), 101u);
    EXPECT_EQ(made[0], "texture:/images/sfx/blast00");
    EXPECT_EQ(made[9], "texture:/images/sfx/blast09");
    // Frame numbers are padded to two digits and simply grow a third from 100 on.
    EXPECT_EQ(made[100], "texture:/images/sfx/blast100");
    EXPECT_EQ(clones[5]->FrameSet(), movie->FrameSet());
    EXPECT_NE(clones[0]->FrameSet(), nullptr);
    EXPECT_EQ(qcMovieAvatar::FrameSetCount(), sets + 1);
    movie.reset();
    // One clone is kept after the original has gone, which shows that the set belongs to all its
    // users and not to the movie that loaded it.
    clones.resize(1);
    EXPECT_EQ(qcMovieAvatar::FrameSetCount(), sets + 1);
    clones.clear();
    EXPECT_EQ(qcMovieAvatar::FrameSetCount(), sets) << "the set goes with its last user";
    // A template's count beyond reason makes no more than the most frames.
    m_device->Forget();
    auto huge = Movie("texture:/images/sfx/huge", 1 << 30);
    EXPECT_EQ(TexturesMade().size(), static_cast<std::size_t>(qcMovieAvatar::most_frames));
}

TEST_F(FlipBookTest, FramesCrossFadeHalfAFramePerRenderedFrameAndHoldWhilePaused)
{
    WriteTexture("images/sfx/one00");
    auto single = Movie("texture:/images/sfx/one", 1);
    auto quads = Quads(*single);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0], std::make_pair(std::string("texture:/images/sfx/one00"), 1.0f));
    // One frame moves the position from 0 to 0.5, and frame 00 keeps the remaining half as its
    // alpha.
    Frame(*single);
    quads = Quads(*single);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].second, 0.5f) << "frame 00 fades over two rendered frames";
    // Paused: the frame holds.
    KnTimeWin32::GameTimerStop();
    // The frame is stepped and prepared as usual, but with the game timer stopped the position
    // must stay at 0.5.
    Frame(*single);
    EXPECT_EQ(single->FramePosition(), 0.5f);
    KnTimeWin32::GameTimerStart();
    Frame(*single);  // the restarted timer's first frame is empty
    Frame(*single);
    EXPECT_TRUE(Quads(*single).empty()) << "done, still in the scene, drawing nothing";

    // A later movie of the same url with more frames: its extra frame has no image.
    auto longer = Movie("texture:/images/sfx/one", 3);
    // The set is found by url alone. As the single movie is still alive, the longer one gets its
    // set, which was loaded for one frame.
    EXPECT_EQ(longer->FrameSet(), single->FrameSet());
    Frame(*longer);
    Frame(*longer);
    Frame(*longer);
    // Three frames bring the position to 1.5: frame 0 has faded out, and frames 1 and 2 have half
    // each. A frame with no image still gives a quad.
    quads = Quads(*longer);
    ASSERT_EQ(quads.size(), 2u) << "frames 1 and 2 at position 1.5";
    EXPECT_EQ(quads[0], std::make_pair(std::string(), 0.5f));
    EXPECT_EQ(quads[1], std::make_pair(std::string(), 0.5f));
    EXPECT_TRUE(Quads(*Movie("texture:/images/sfx/none", 0)).empty());
}

TEST_F(FlipBookTest, TheQuadFacesTheCameraAndDrawingLeavesTheGameSequence)
{
    KSRand(7);
    // The first number after seeding with 7 is noted, and the same seed is set again. Making,
    // cloning and rendering a movie must then leave that number as the next one drawn.
    const int expected = KRand();
    KSRand(7);
    auto movie = Movie("texture:/images/sfx/face", 1);
    std::unique_ptr<qcMovieAvatar> copy(movie->Clone());
    copy->Render(E::Instance());
    EXPECT_EQ(KRand(), expected) << "the axes come from the movie's own generator";
    // The copy's quad is dropped here, so the one primitive expected below is the original's.
    m_device->Forget();
    movie->Render(E::Instance());
    ASSERT_EQ(m_device->Primitives().size(), 1u);
    const auto& v = m_device->Primitives()[0].m_vertices;
    const E::tVector forward = E::Instance().Camera().m_forward;
    for (const E::sVertex& vertex : v) {
        // The movie sits at the origin, so a vertex's position is also its offset from the centre.
        // A zero dot product with the view direction puts it in the plane facing the camera.
        EXPECT_NEAR(E::tVector(vertex.m_x, vertex.m_y, vertex.m_z).Dot(forward), 0, 1e-5);
    }
}

// What draws after a flip book or a sign (the HUD's text, the director's
// fade) finds the polygon state, transform, colour and alpha it left.
TEST_F(FlipBookTest, FlipBooksAndSignsLeaveTheEngineStateAsTheyFoundIt)
{
    WriteTexture("images/sfx/a");
    // With four frames the movie is still running at position 0.5, so it has something to draw.
    auto movie = Movie("texture:/images/sfx/face", 4);
    Frame(*movie);
    qcSignAvatar sign;
    sign.SetProperty("texture", KcValue(KcString("a")));
    E& engine = E::Instance();
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (KiSceneNode* node : {static_cast<KiSceneNode*>(movie.get()), static_cast<KiSceneNode*>(&sign)}) {
        engine.SetPolygonState(E::sPolygonState(E::C_Clockwise, E::B_AlphaPlusInvAlpha, E::ZT_None, false, false,
                                                E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_None)));
        // A scale of 2 with a shift of 5 differs from the identity, so a transform left reset
        // would be noticed.
        engine.SetTransform(E::tMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1));
        engine.SetColour(0.25f, 0.5f, 0.75f);
        engine.SetAlpha(0.5f);
        const E::tMatrix transform = engine.State().m_local_to_world;
        // This stops the test when nothing was drawn, since the next line reads the first
        // primitive.
        ASSERT_FALSE(Quads(*node).empty());
        // The engine's red was set to 0.25, so a value of 1 can only come from the node's own
        // colour.
        EXPECT_FLOAT_EQ(m_device->Primitives()[0].m_vertices[0].m_state.m_r, 1) << "drawn white";
        EXPECT_EQ(engine.PolygonState().m_cull, E::C_Clockwise);
        EXPECT_EQ(engine.PolygonState().m_blend, E::B_AlphaPlusInvAlpha);
        EXPECT_EQ(engine.PolygonState().m_z_test, E::ZT_None);
        EXPECT_FALSE(engine.PolygonState().m_use_texture_alpha);
        EXPECT_EQ(engine.State().m_local_to_world, transform);
        EXPECT_FLOAT_EQ(engine.Colour().g, 0.5f);
        EXPECT_FLOAT_EQ(engine.State().m_vertex.m_alpha, 0.5f);
    }
    // The engine is used beyond this test, so its unusual state is cleared by hand.
    engine.SetPolygonState(E::sPolygonState());
    engine.SetIdentityTransform();
    engine.SetColour(1, 1, 1);
    engine.SetAlpha(1);
}

TEST_F(FlipBookTest, SignsAlternateTheirImagesByTheCycleLength)
{
    WriteTexture("images/sfx/a");
    WriteTexture("images/sfx/b");
    WriteTexture("images/sfx/c");
    qcSignAvatar sign;
    EXPECT_EQ(sign.RenderPosition(), 28u);
    sign.SetProperty("texture", KcValue(KcString("a")));
    KiTextureImage* a = sign.FirstImage();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sign.ImageAt(500), a) << "one image shows steadily";
    EXPECT_EQ(sign.ImageAt(1500), a);
    sign.SetProperty("texture_2", KcValue(KcString("b")));
    KiTextureImage* b = sign.SecondImage();
    ASSERT_NE(b, nullptr);
    // The value acts as the length of a whole cycle in seconds, not as images per second. With 2,
    // the second image shows for the first 1000 ms and the first image for the next 1000.
    sign.SetProperty("fps", KcValue(2.0f));
    const struct
    {
        unsigned time;
        KiTextureImage* image;
    } cases[] = {{0, b}, {400, b}, {900, b}, {1100, a}, {1900, a}, {2100, b}, {3500, a}};
    // Times past one cycle wrap: 3500 leaves 1500, which falls in the later half and gives the
    // first image.
    for (const auto& c : cases) {
        EXPECT_EQ(sign.ImageAt(c.time), c.image) << c.time;
    }
    sign.SetProperty("fps", KcValue(0.0f));
    // No cycle can be formed from 0, so the time has no effect. At 1100 a value of 2 gave the
    // first image.
    EXPECT_EQ(sign.ImageAt(1100), b) << "fps 0 shows the second image";
    sign.SetProperty("fps", KcValue(2.0f));
    sign.SetProperty("texture_2", KcValue(KcString()));
    EXPECT_EQ(sign.ImageAt(400), b) << "an empty second name keeps the old image";
    qcSignAvatar* copy = sign.Clone();
    // The clone holds the very same image objects, including the second one kept when its name was
    // emptied.
    EXPECT_EQ(copy->FirstImage(), a);
    EXPECT_EQ(copy->SecondImage(), b);
    delete copy;
    auto quads = Quads(sign);
    // Even with two images a sign draws one quad, as it switches between them and does not blend.
    ASSERT_EQ(quads.size(), 1u);
    const auto& drawn = m_device->Primitives()[0];
    EXPECT_EQ(drawn.m_blend, E::B_OnePlusOne);
    // The first and fourth vertices are opposite corners of the quad, so these checks pin its left
    // edge, its top and the texture corner found there.
    EXPECT_EQ(drawn.m_vertices[0].m_x, -0.5f);
    EXPECT_EQ(drawn.m_vertices[3].m_y, 1);
    EXPECT_EQ(drawn.m_vertices[3].m_state.m_u, 1);
    EXPECT_EQ(drawn.m_vertices[3].m_state.m_v, 0);
}
}  // namespace
