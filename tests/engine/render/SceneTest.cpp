/*
 * Drives KcScene with scene texts and checks the tree, motion tracks and settings that come out. A
 * text, built by KcLWSWriter or written out literally, goes through the fixture's Load into a new
 * file in a temporary folder, which the resource manager searches for "lws:/" names. Elements are
 * then reached through Roots() and FindElement(), and their tracks are sampled by time in seconds.
 * The folder and the file counter are shared by the whole suite, while the scene belongs to one
 * test. A second load replaces the first one's elements, so pointers taken before it must not be
 * used afterwards.
 */
#include "engine/render/Scene.h"
#include "engine/utils/Maths.h"

#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "support/CostTesting.h"
#include "support/LWSWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

typedef KcMotionTrack::tVector tVector;
typedef KcMotionTrack::tQuaternion tQuaternion;

tVector PositionAt(const KcScene::sNull* element, float time)
{
    tVector position, scale;
    tQuaternion orientation;
    element->m_motion.GetFrame(time, position, orientation, scale);
    return position;
}

// Joins the names of one list level and doesn't go down to the children. An unnamed element after
// "a" leaves a bare comma, "a,"; an unnamed one at the front leaves no trace, because the
// separator depends on whether the text is still empty.
std::string Names(const KcList<KcScene::sNull*>& elements)
{
    std::string names;
    for (auto* node = elements.Head(); node; node = node->m_p_next) {
        names += (names.empty() ? "" : ",") + std::string(node->m_value->m_name);
    }
    return names;
}
}  // namespace

class SceneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    // Reads the error code before the test starts, so that one left by an earlier load isn't taken
    // for this test's. This relies on the read clearing the code.
    void SetUp() override { KDebugLastError(); }

    // Loads the text as a fresh scene file.
    bool Load(const std::string& text)
    {
        // The counter is static, so the names go on across tests and across several loads in one:
        // scene0, scene1 and so on.
        const std::string name = "scene" + std::to_string(m_next_name++);
        m_p_folder->Write(name + ".lws", text);
        return m_scene.Load(("lws:/" + name).c_str());
    }

    static KcTempFolder* m_p_folder;
    static unsigned m_next_name;
    KcScene m_scene;
};

KcTempFolder* SceneTest::m_p_folder = nullptr;
unsigned SceneTest::m_next_name = 0;

// An element is loaded first, since an empty scene would pass even if the failed load left the old
// tree in place.
TEST_F(SceneTest, MissingFileFailsAndLeavesTheSceneEmpty)
{
    KcLWSWriter writer;
    writer.AddNull("A");
    ASSERT_TRUE(Load(writer.Text()));
    EXPECT_FALSE(m_scene.Load("lws:/no/such/scene"));
    EXPECT_EQ(m_scene.Roots().Count(), 0u);
    EXPECT_EQ(m_scene.FindElement("A"), nullptr);
}

TEST_F(SceneTest, HeaderAloneLoadsWithoutElements)
{
    ASSERT_TRUE(Load("LWSC\n1\n"));
    EXPECT_EQ(m_scene.Roots().Count(), 0u);
    ASSERT_TRUE(Load(""));
    EXPECT_EQ(m_scene.Roots().Count(), 0u);
}

// Parents are given by number, counted from 1 in the order the elements are added, with 0 for a
// root. Body is 1 and Turret Mount 2, so the literal 2 puts Gun under the mount.
TEST_F(SceneTest, NullsFormATreeFoundByExactName)
{
    KcLWSWriter writer;
    const unsigned body = writer.AddNull("Body", 0, {sLWSKey::Pose(0, 1, 2, 3)});
    writer.AddNull("Turret Mount", body, {sLWSKey::Pose(0, 0, 5, 0, 90)});
    writer.AddNull("Gun", 2);
    writer.AddNull("Other");
    ASSERT_TRUE(Load(writer.Text()));

    EXPECT_EQ(Names(m_scene.Roots()), "Body,Other");
    KcScene::sNull* mount = m_scene.FindElement("Turret Mount");
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->m_type, KcScene::type_null);
    EXPECT_EQ(Names(mount->m_children), "Gun");
    EXPECT_EQ(m_scene.FindElement("Gun"), mount->m_children.Head()->m_value);
    EXPECT_EQ(m_scene.FindElement("gun"), nullptr);
    EXPECT_EQ(m_scene.FindElement("Turret"), nullptr);

    // The mount's own position comes back, without Body's (1, 2, 3) added: tracks are relative to
    // the parent.
    EXPECT_EQ(PositionAt(mount, 0), tVector(0, 5, 0));
    tVector position, scale;
    tQuaternion orientation;
    mount->m_motion.GetFrame(0, position, orientation, scale);
    // A turn of 90 degrees about y is stored with half the angle: w = cos(45 degrees) and y =
    // sin(45 degrees), both about 0.7071.
    EXPECT_NEAR(orientation.w, std::cos(KMathPi / 4), 1e-6f);
    EXPECT_NEAR(orientation.y, std::sin(KMathPi / 4), 1e-6f);
    EXPECT_EQ(scale, tVector(1, 1, 1));
}

// Early asks for element 3 when just one has been read, so the link must wait until Late arrives
// as the third. Early then appears once, under Late, and not among the roots.
TEST_F(SceneTest, ParentNamedBeforeItExistsAdoptsTheChildLater)
{
    KcLWSWriter writer;
    writer.AddNull("Early", 3);
    writer.AddNull("Middle");
    writer.AddNull("Late");
    ASSERT_TRUE(Load(writer.Text()));
    EXPECT_EQ(Names(m_scene.Roots()), "Middle,Late");
    EXPECT_EQ(Names(m_scene.FindElement("Late")->m_children), "Early");
}

// The numbers are Zero 1, Self 2, Top 3, Below 4 and Loop 5. Self names itself and stays a root.
// Loop goes under 4, then 3, then 1, and each move must take it out of the former parent's list,
// so it ends under Zero alone.
TEST_F(SceneTest, ParentThatWouldBreakTheTreeIsIgnored)
{
    KcLWSWriter writer;
    writer.AddNull("Zero");
    writer.Line("ParentObject 0");
    writer.AddNull("Self");
    writer.Line("ParentObject 2");
    writer.AddNull("Top");
    writer.AddNull("Below", 3);
    // Moved by each line in turn, never linked twice.
    writer.Line("AddNullObject Loop").Line("ParentObject 4").Line("ParentObject 3").Line("ParentObject 1");
    ASSERT_TRUE(Load(writer.Text()));
    EXPECT_EQ(Names(m_scene.Roots()), "Zero,Self,Top");
    EXPECT_EQ(Names(m_scene.FindElement("Top")->m_children), "Below");
    EXPECT_EQ(m_scene.FindElement("Below")->m_children.Count(), 0u);
    EXPECT_EQ(Names(m_scene.FindElement("Zero")->m_children), "Loop");

    // B adopts A, which waited for it; B under A would be a loop.
    ASSERT_TRUE(Load("AddNullObject A\nParentObject 2\nAddNullObject B\nParentObject 1\n"));
    EXPECT_EQ(Names(m_scene.Roots()), "B");
    EXPECT_EQ(Names(m_scene.FindElement("B")->m_children), "A");
    EXPECT_EQ(m_scene.FindElement("A")->m_children.Count(), 0u);
}

TEST_F(SceneTest, ChildrenWaitingForAParentThatNeverComesAreDropped)
{
    KcLWSWriter writer;
    writer.AddNull("Orphan", 9);
    writer.AddNull("Root");
    ASSERT_TRUE(Load(writer.Text()));
    EXPECT_EQ(Names(m_scene.Roots()), "Root");
    EXPECT_EQ(m_scene.FindElement("Orphan"), nullptr);
}

// The writer gets 30 frames a second and the frames 1 to 60, hence 1/30 s and 2 s. The key at
// frame 15 lands at 0.5 s, which ends Mover's own track well before the scene does.
TEST_F(SceneTest, FramesBecomeSecondsAtTheFileRate)
{
    KcLWSWriter writer(30, 1, 60);
    writer.AddNull("Mover", 0, {sLWSKey::Pose(0, 0, 0, 0), sLWSKey::Pose(15, 3, 0, 0)});
    ASSERT_TRUE(Load(writer.Text()));
    EXPECT_FLOAT_EQ(m_scene.StartTime(), 1.0f / 30);
    EXPECT_FLOAT_EQ(m_scene.EndTime(), 2.0f);
    const KcScene::sNull* mover = m_scene.FindElement("Mover");
    EXPECT_FLOAT_EQ(mover->m_motion.EndTime(), 0.5f);
    EXPECT_EQ(PositionAt(mover, 0.5f), tVector(3, 0, 0));
}

TEST_F(SceneTest, EndBehaviourChoosesTheExtendMode)
{
    const struct
    {
        int code;
        KcMotionTrack::eExtendMode mode;
    } cases[] = {{0, EXTEND_OSCILLATE}, {1, EXTEND_HOLD}, {2, EXTEND_REPEAT}};
    for (const auto& c : cases) {
        KcLWSWriter writer;
        writer.AddNull("N", 0, {sLWSKey::Pose(0, 0, 0, 0), sLWSKey::Pose(30, 1, 0, 0)}, c.code);
        ASSERT_TRUE(Load(writer.Text()));
        EXPECT_EQ(m_scene.FindElement("N")->m_motion.ExtendMode(), c.mode) << c.code;
    }
}

// Code 3 lies outside the known 0 to 2. The load still returns true, so the debug error is the
// sign that reading stopped. Bad was in the tree before its end behaviour was read and stays; Lost
// comes after the stop.
TEST_F(SceneTest, UnknownEndBehaviourEndsTheReadingWithAnError)
{
    KcLWSWriter writer;
    writer.AddNull("Kept");
    writer.AddNull("Bad", 0, {}, 3);
    writer.AddNull("Lost");
    ASSERT_TRUE(Load(writer.Text()));
    EXPECT_EQ(KDebugLastError(), 0x4012Du);
    EXPECT_EQ(Names(m_scene.Roots()), "Kept,Bad");
}

// The -1 stands where the number of keys belongs. A, already in the tree, stays, and B is not
// reached.
TEST_F(SceneTest, NegativeCountEndsTheReadingWithAnError)
{
    ASSERT_TRUE(Load("AddNullObject A\nObjectMotion (unnamed)\n 9\n -1\nAddNullObject B\n"));
    EXPECT_EQ(KDebugLastError(), 0x4012Du);
    EXPECT_EQ(Names(m_scene.Roots()), "A");
}

// The pivot is subtracted from the keys: (5, 5, 5) - (1, 2, 3) gives (4, 3, 2). Its line comes
// after the motion block, so the shift has to reach keys that were already read.
TEST_F(SceneTest, PivotPointMovesTheMotionBack)
{
    KcLWSWriter writer;
    writer.AddObject("Objects\\Hull Part.lwo", 0, {sLWSKey::Pose(0, 5, 5, 5), sLWSKey::Pose(30, 6, 6, 6)});
    writer.Line("PivotPoint 1 2 3");
    ASSERT_TRUE(Load(writer.Text()));
    const KcScene::sNull* object = m_scene.FindElement("Objects\\Hull Part.lwo");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_type, KcScene::type_object);
    EXPECT_EQ(PositionAt(object, 0), tVector(4, 3, 2));
    EXPECT_EQ(PositionAt(object, 1), tVector(5, 4, 3));
}

TEST_F(SceneTest, LightsReadTheirSettings)
{
    KcLWSWriter writer;
    writer.Line("AddLight").Line("LightName Sun Extra").Line("LightColor 255 0 51").Line("LightType 0");
    writer.Line("LgtIntensity 0.75").Line("LightFalloff 1").Line("LensFlare 1").Line("FlareStarFilter 12");
    writer.Line("LensFlareOptions 33").Line("LensFlareFade 5").Line("FlareDistortFactor 2.5");
    // An envelope in place of a plain number: one channel, two keys, each a value and then its
    // frame, and the end behaviour. The range is 10 at frame 0 and 20 at frame 30.
    writer.Line("LightRange (envelope)\n 1\n 2\n 10 0 1 0 0 0\n 20 30 1 0 0 0\nEndBehavior 2");
    writer.Line("AddLight").Line("LightName Lamp").Line("LightType 2").Line("FlareStarFilter -1");
    ASSERT_TRUE(Load(writer.Text()));

    auto* sun = static_cast<KcScene::sLight*>(m_scene.FindElement("Sun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->m_type, KcScene::type_light);
    EXPECT_EQ(m_scene.FindElement("Extra"), nullptr);
    // File codes map to another numbering: 0 becomes 2 here, and the lamp's 2 becomes 3 below.
    EXPECT_EQ(sun->m_light_type, 2u);
    EXPECT_FLOAT_EQ(sun->m_colour[0], 1);
    EXPECT_FLOAT_EQ(sun->m_colour[1], 0);
    EXPECT_FLOAT_EQ(sun->m_colour[2], 0.2f);
    // A plain number becomes a track of one key, so its value holds at 5 s as well.
    EXPECT_EQ(sun->m_intensity.KeyframeCount(), 1u);
    EXPECT_FLOAT_EQ(sun->m_intensity.GetValue(5), 0.75f);
    EXPECT_TRUE(sun->m_falloff);
    EXPECT_TRUE(sun->m_lens_flare);
    EXPECT_EQ(sun->m_flare_star_filter, 10u);
    // 33 has bits 0 and 5 set, so option 0 is on and option 1 off. The fade value 5 has bits 0 and
    // 2 set, yet flag 0 is off and flag 1 on: fade flags don't follow the bit numbers directly.
    EXPECT_TRUE(sun->m_flare_options[0]);
    EXPECT_FALSE(sun->m_flare_options[1]);
    EXPECT_FALSE(sun->m_flare_fade[0]);
    EXPECT_TRUE(sun->m_flare_fade[1]);
    EXPECT_FLOAT_EQ(sun->m_flare_distort_factor, 2.5f);
    EXPECT_EQ(sun->m_range.KeyframeCount(), 2u);
    EXPECT_EQ(sun->m_range.ExtendMode(), EXTEND_REPEAT);
    // Frame 30 is 1 s, the end of the track. Even in repeat mode that instant gives the last key's
    // 20 and doesn't wrap round to 10.
    EXPECT_FLOAT_EQ(sun->m_range.GetValue(1), 20);

    auto* lamp = static_cast<KcScene::sLight*>(m_scene.FindElement("Lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->m_light_type, 3u);
    EXPECT_EQ(lamp->m_flare_star_filter, 0u);
}

TEST_F(SceneTest, UnknownLightTypeEndsTheReading)
{
    ASSERT_TRUE(Load("AddLight\nLightName A\nLightType 5\nAddNullObject B\n"));
    EXPECT_EQ(Names(m_scene.Roots()), "A");
}

// The words would act on the element read last, a null here, and must be passed over: the name
// stays N, and type 7 doesn't end the reading, so M still comes.
TEST_F(SceneTest, LightKeywordsWithoutALightAreSkipped)
{
    ASSERT_TRUE(Load("AddNullObject N\nLightType 7\nLightName X\nZoomFactor 4\nAddNullObject M\n"));
    EXPECT_EQ(Names(m_scene.Roots()), "N,M");
}

TEST_F(SceneTest, CamerasAndMorphPluginsAreRead)
{
    KcLWSWriter writer;
    writer.AddObject("Objects\\base.lwo");
    writer.Line("Plugin ObjReplacementHandler 1 Morph_Gizmo_Render  *Morphs\\face.giz");
    writer.AddCamera();
    ASSERT_TRUE(Load(writer.Text()));
    // The plugin line replaces the object's name with its own file, less the asterisk. The comma
    // at the end comes from the camera, which has no name and so is fetched as the last root.
    EXPECT_EQ(Names(m_scene.Roots()), "Morphs\\face.giz,");
    auto* camera = static_cast<KcScene::sCamera*>(m_scene.Roots().Tail()->m_value);
    EXPECT_EQ(camera->m_type, KcScene::type_camera);
    EXPECT_FLOAT_EQ(camera->m_zoom_factor, 3.2f);
}

// Detaching hands the elements over: the scene forgets them without freeing them, and the caller
// must delete them. The pointer has to be taken beforehand, while the scene can still reach the
// element.
TEST_F(SceneTest, DetachedRootsBelongToTheCaller)
{
    KcLWSWriter writer;
    writer.AddNull("Kept");
    ASSERT_TRUE(Load(writer.Text()));
    KcScene::sNull* kept = m_scene.Roots().Head()->m_value;
    m_scene.DetachRoots();
    EXPECT_EQ(m_scene.FindElement("Kept"), nullptr);
    EXPECT_STREQ(kept->m_name, "Kept");
    delete kept;
}

TEST_F(SceneTest, TruncatedBlocksKeepWhatWasRead)
{
    // The cuts fall inside a second key, before the end behaviour's number, at a wrong word in the
    // end behaviour's place, after a block's keyword and after an element's. In the third, B must
    // not become a second root beside A.
    const std::string cuts[] = {
        "AddNullObject A\nObjectMotion (unnamed)\n 9\n 2\n 0 0 0 0 0 0 1 1 1\n 0 0 0 0 0\n 1 2",
        "AddNullObject A\nObjectMotion (unnamed)\n 9\n 1\n 0 0 0 0 0 0 1 1 1\n 0 0 0 0 0\nEndBehavior",
        "AddNullObject A\nObjDissolve (envelope)\n 1\n 1\n 0.5 0 0 0 0 0\nNotEnd 1\nAddNullObject B",
        "AddNullObject A\nObjectMotion",
        "AddNullObject",
    };
    for (const std::string& text : cuts) {
        ASSERT_TRUE(Load(text)) << text;
        EXPECT_LE(m_scene.Roots().Count(), 1u) << text;
    }
    KDebugLastError();
}

// Every element names the one before it as its parent, which makes a chain 100,000 levels deep.
// One call per level while searching or freeing could exhaust the stack. The second load is what
// frees the chain.
TEST_F(SceneTest, DeepChainsLoadSearchAndFreeWithoutRecursion)
{
    const unsigned depth = 100000;
    std::string text;
    for (unsigned i = 1; i <= depth; ++i) {
        text += "AddNullObject n" + std::to_string(i) + "\nParentObject " + std::to_string(i - 1) + "\n";
    }
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(Names(m_scene.Roots()), "n1");
    const KcScene::sNull* deepest = m_scene.FindElement(("n" + std::to_string(depth)).c_str());
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->m_children.Count(), 0u);
    ASSERT_TRUE(Load("AddNullObject other\n"));
    EXPECT_EQ(Names(m_scene.Roots()), "other");
}

// A key count far beyond the file's data ends the block at the end of the
// data rather than read billions of empty keys.
TEST_F(SceneTest, KeyCountsBeyondTheDataStopAtItsEnd)
{
    ASSERT_TRUE(Load("AddNullObject A\nObjectMotion (unnamed)\n 9\n 2000000000\n 1 2 3 0 0 0 1 1 1\n 0 0 0 0 0\n"));
    EXPECT_EQ(Names(m_scene.Roots()), "A");
    EXPECT_EQ(m_scene.FindElement("A")->m_motion.KeyframeCount(), 1u);
    EXPECT_EQ(PositionAt(m_scene.FindElement("A"), 0), tVector(1, 2, 3));

    ASSERT_TRUE(Load("AddNullObject B\nObjDissolve (envelope)\n 1\n 2000000000\n 0.5 0 0 0 0 0\n"));
    EXPECT_EQ(Names(m_scene.Roots()), "B");
    EXPECT_EQ(m_scene.FindElement("B")->m_dissolve.KeyframeCount(), 1u);
    EXPECT_EQ(m_scene.FindElement("B")->m_dissolve.GetValue(0), 0.5f);
}

// Each key once shifted every later one, so keys in falling time order
// loaded in quadratic time (100,000 took 12 s); they cost about what rising
// ones do now, and give the same track.
TEST_F(SceneTest, KeysInFallingTimeOrderLoadLikeRisingOnes)
{
    const unsigned count = 10000;
    std::vector<sLWSKey> rising, falling;
    // Both lists hold the same keys, one in reverse. The values run in cycles of 7 and 5, so a key
    // put in the wrong place can show in the sampled positions. Inserting at the front is slow in
    // itself, but happens before anything is timed.
    for (unsigned frame = 0; frame < count; ++frame) {
        rising.push_back(sLWSKey::Pose(frame, static_cast<float>(frame % 7), 0, static_cast<float>(frame % 5)));
        falling.insert(falling.begin(), rising.back());
    }
    KcLWSWriter rising_scene, falling_scene;
    rising_scene.AddNull("A", 0, rising);
    falling_scene.AddNull("A", 0, falling);
    m_p_folder->Write("rising.lws", rising_scene.Text());
    m_p_folder->Write("falling.lws", falling_scene.Text());
    KcScene rising_copy;
    const double ratio = KCostRatio([&] { ASSERT_TRUE(m_scene.Load("lws:/falling")); },
                                    [&] { ASSERT_TRUE(rising_copy.Load("lws:/rising")); });
    EXPECT_LT(ratio, 4.0);
    const KcScene::sNull* loaded = m_scene.FindElement("A");
    const KcScene::sNull* expected = rising_copy.FindElement("A");
    ASSERT_TRUE(loaded && expected);
    ASSERT_EQ(loaded->m_motion.KeyframeCount(), count);
    // A step of 7.3 s is 219 frames, so successive samples fall on different points of both
    // cycles.
    for (float time = 0; time < count / 30.0f; time += 7.3f) {
        EXPECT_EQ(PositionAt(loaded, time), PositionAt(expected, time)) << time;
    }
}
