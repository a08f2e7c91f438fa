/*
 * Tests how KcAvatarLoader turns scene files and templates into trees of scene nodes. A test
 * writes its scene with KcLWSWriter into a folder on the resource search path, loads it through a
 * "lws:/" or "ini:/" request and checks the classes, order, poses and names of the nodes, or that
 * the load was refused. Children are added at the front, so expected lists run from the last
 * element to the first. Elements count from 1 in the order they are written, and those numbers
 * name the parents.
 */
#include "engine/render/AvatarLoader.h"

#include "engine/render/CameraNode.h"
#include "engine/render/ChannelNodes.h"
#include "engine/render/DetailNodes.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/LightNode.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/render/MotionNodes.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/SceneTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
typedef KiSceneNode::tVector tVector;

// Counts the node itself and everything below it. It recurses once per level, so it is meant for
// shallow trees; the long chains further down are walked with a loop.
unsigned CountNamed(const KiSceneNode& node, const char* name)
{
    unsigned count = std::string(node.Name()) == name ? 1 : 0;
    for (const KiSceneNode* child = node.FirstChildNode(); child; child = child->NextSiblingNode()) {
        count += CountNamed(*child, name);
    }
    return count;
}

// A thread function takes a single pointer, so this carries the request in and the tree out.
struct sLoadJob
{
    const char* m_name;
    KiSceneNode* m_p_result;
};

// The tree leaves the thread as a bare pointer in the job; whoever started the load has to delete
// it.
void* RunLoad(void* argument)
{
    sLoadJob* job = static_cast<sLoadJob*>(argument);
    KcAvatarLoader loader;
    job->m_p_result = loader.Load(job->m_name, false, false, true);
    return nullptr;
}

// Loads on a thread with a stack far smaller than a recursion over the
// scene's element tree would need.
KiSceneNode* LoadOnSmallStack(const char* name)
{
    // The result starts as null, so a thread that could not be started looks like a failed load.
    sLoadJob job{name, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, RunLoad, &job) == 0) {
        // The job lives in this function's frame and the thread writes into it, so the join must
        // come before the result is read and before the function returns.
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attributes);
    return job.m_p_result;
}

// Turns "a\nb" into "a\r\nb". The text must come with bare line feeds, since one that already has
// a carriage return would get a second.
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}
}  // namespace

// The folder is made once for the whole suite and stays on the search path, so files written by
// one test are still there for the next, and tests keep to names of their own or write the file
// anew. The recording device is made afresh for each test.
class AvatarLoaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        m_p_folder->Write("avatars/node.ini", Crlf("[Class]\nname=KcSceneNode\n[Properties]\nname=templated\n"));
        m_p_folder->Write("avatars/tree.ini", Crlf("[Class]\nname=KcTree\n"));
        // An empty file is enough to bring the ships folder into being before the script writes
        // hull.tmo there. That model is what the scenes with "Objects\\Hull.lwo" load.
        m_p_folder->Write("avatars/ships/made", "");
        EXPECT_EQ(RunSupportScript("make_tmo.py", "merge '" + m_p_folder->Path("avatars/ships/hull.tmo") + "'"), "");
    }
    static void TearDownTestSuite()
    {
        // Setting the pointer back to null lets the suite be set up again in the same run.
        delete m_p_folder;
        m_p_folder = nullptr;
    }

    // Writes the scene under avatars/ and loads it as a sim avatar would.
    std::unique_ptr<KiSceneNode> Load(const std::string& name, const KcLWSWriter& scene, bool group = true)
    {
        // The file is written on each call, so a name used twice loads the later text. The name
        // may hold a folder, as in "ships/moving", which puts the scene beside the hull model.
        m_p_folder->Write("avatars/" + name + ".lws", scene.Text());
        KcAvatarLoader loader;
        return std::unique_ptr<KiSceneNode>(loader.Load(("lws:/avatars/" + name).c_str(), false, false, group));
    }

    static KcTempFolder* m_p_folder;
    // The lens flare textures stay cached until nothing holds them.
    void TearDown() override { KcResourceManager::Instance().PurgeUnreferencedResources(); }

    // Models and lens flares are made through the device.
    KcRecordingDeviceScope m_device;
};

KcTempFolder* AvatarLoaderTest::m_p_folder = nullptr;

// Covers a missing file for both kinds of request, a text that is no request at all, and the
// wireframe path, which has its own entry point.
TEST_F(AvatarLoaderTest, MissingOrUnreadableResourcesGiveNull)
{
    KcAvatarLoader loader;
    EXPECT_EQ(loader.Load("lws:/avatars/absent", false, false, true), nullptr);
    EXPECT_EQ(loader.Load("ini:/avatars/absent", false, false, true), nullptr);
    EXPECT_EQ(loader.Load("no request", false, false, true), nullptr);
    EXPECT_EQ(loader.LoadWireframe("lws:/avatars/absent"), nullptr);
}

TEST_F(AvatarLoaderTest, TemplateGivesItsNodeAndRefusesOtherObjects)
{
    KcAvatarLoader loader;
    std::unique_ptr<KiSceneNode> node(loader.Load("ini:/avatars/node", false, false, true));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->Name(), "templated");
    // This template names a KcTree, which is not a scene node, so the loader has nothing it may
    // return.
    EXPECT_EQ(loader.Load("ini:/avatars/tree", false, false, true), nullptr);
}

TEST_F(AvatarLoaderTest, SceneWithoutRootsGivesNull)
{
    EXPECT_EQ(Load("empty", KcLWSWriter()), nullptr);
}

TEST_F(AvatarLoaderTest, SingleStaticNullTreeIsPlacedAtItsFirstFrame)
{
    KcLWSWriter scene(30, 0, 30);
    // The pose is frame 0, position (1,2,3) and a heading of 90 degrees. AddNull returns the
    // element's number for use as a parent; the literal 2 further down is the second element, the
    // plain grouping.
    const unsigned hull = scene.AddNull("<node class=KcSceneNode name=hull>", 0, {sLWSKey::Pose(0, 1, 2, 3, 90)});
    scene.AddNull("plain grouping", hull, {sLWSKey::Pose(0, 0, 0, 5)});
    scene.AddNull("<node class=KcSceneNode name=gun>", 2, {sLWSKey::Pose(0, 4, 0, 0)});
    scene.AddNull("<node class=KcSceneNode name=aerial>", 2);

    KcAvatarLoader loader;
    m_p_folder->Write("avatars/ship.lws", scene.Text());
    std::unique_ptr<KiSceneNode> root(loader.Load("lws:/avatars/ship", false, false, true));
    ASSERT_NE(root, nullptr);
    // Thirty frames at thirty a second end at 1.0 s.
    EXPECT_FLOAT_EQ(loader.EndTime(), 1.0f);
    EXPECT_STREQ(root->Name(), "hull");
    EXPECT_EQ(root->Position(), tVector(1, 2, 3));
    // A heading of 90 degrees turns the forward axis (0,0,1) into (1,0,0), which shows the
    // direction of the turn and not just its size.
    tVector forward(0, 0, 1);
    forward *= root->Orientation();
    EXPECT_NEAR(forward.x, 1, 1e-6f);
    EXPECT_NEAR(forward.z, 0, 1e-6f);

    // The plain null becomes a group node; its children were added in
    // order, so the last stands first.
    KiSceneNode* grouping = root->FirstChildNode();
    ASSERT_NE(grouping, nullptr);
    EXPECT_STREQ(grouping->ClassName(), "KcSceneNode");
    EXPECT_EQ(grouping->Position(), tVector(0, 0, 5));
    EXPECT_EQ(KSceneChildNames(*grouping), "aerial,gun");
    KiSceneNode* gun = grouping->FindChild("gun");
    ASSERT_NE(gun, nullptr);
    tVector gun_world;
    gun->FindWorldPosition(gun_world);
    // The gun stands at (4,0,0) in the group and the group at (0,0,5) in the hull, so at (4,0,5)
    // in the hull. The hull's quarter turn makes that (5,0,-4), and its position (1,2,3) brings it
    // to (6,2,-1).
    EXPECT_NEAR(gun_world.x, 1 + 5, 1e-5f);
    EXPECT_NEAR(gun_world.y, 2, 1e-5f);
    EXPECT_NEAR(gun_world.z, 3 - 4, 1e-5f);
}

TEST_F(AvatarLoaderTest, SeveralRootsAreGroupedUnlessOneAloneIsAllowed)
{
    KcLWSWriter two;
    two.AddNull("<node class=KcSceneNode name=a>");
    two.AddNull("<node class=KcSceneNode name=b>");
    std::unique_ptr<KiSceneNode> group = Load("two", two);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(KSceneChildNames(*group), "b,a");

    KcLWSWriter one_builds;
    one_builds.AddNull("<node class=KcSceneNode name=only>");
    one_builds.AddNull("just a marker");
    // The marker makes no node, so one node is left from two roots. With grouping off it is
    // returned itself; with grouping on, the same file gives a group around it.
    std::unique_ptr<KiSceneNode> alone = Load("one_builds", one_builds, false);
    ASSERT_NE(alone, nullptr);
    EXPECT_STREQ(alone->Name(), "only");
    EXPECT_EQ(alone->FirstChildNode(), nullptr);
    std::unique_ptr<KiSceneNode> grouped = Load("one_builds", one_builds, true);
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(KSceneChildNames(*grouped), "only");

    KcLWSWriter markers;
    markers.AddNull("marker one");
    markers.AddNull("marker two");
    // Two roots that make nothing still give a group, an empty one, while a single marker gives
    // null: what counts for the group is the number of roots in the scene.
    std::unique_ptr<KiSceneNode> empty_group = Load("markers", markers);
    ASSERT_NE(empty_group, nullptr);
    EXPECT_EQ(empty_group->FirstChildNode(), nullptr);

    KcLWSWriter single_marker;
    single_marker.AddNull("marker");
    EXPECT_EQ(Load("single_marker", single_marker), nullptr);
}

TEST_F(AvatarLoaderTest, NestedSceneComesFromTheSameFolder)
{
    KcLWSWriter inner;
    // The height of 7 is there to be lost: it tells the nested root's own pose from the one the
    // placing null gives it.
    inner.AddNull("<node class=KcSceneNode name=inner>", 0, {sLWSKey::Pose(0, 0, 7, 0)});
    m_p_folder->Write("avatars/parts/inner.lws", inner.Text());
    KcLWSWriter outer;
    // The capital letter differs from the file's name, so this also needs the loader to find
    // "inner.lws" for "Inner".
    outer.AddNull("<scene name=Inner>", 0, {sLWSKey::Pose(0, 1, 0, 0)});
    outer.AddNull("<scene name=outer>");
    m_p_folder->Write("avatars/parts/outer.lws", outer.Text());

    KcAvatarLoader loader;
    std::unique_ptr<KiSceneNode> root(loader.Load("lws:/avatars/parts/outer", false, false, true));
    ASSERT_NE(root, nullptr);
    // The self-reference yields nothing; the nested root is placed by the null.
    ASSERT_EQ(KSceneChildNames(*root), "inner");
    // The placing null's pose replaces the nested root's own; adding the two would give (1,7,0).
    EXPECT_EQ(root->FirstChildNode()->Position(), tVector(1, 0, 0));
}

// Neither scene has a node of its own, so once the nesting stops there is nothing to return and
// the result is null instead of an empty group.
TEST_F(AvatarLoaderTest, ScenesNamingEachOtherStopAtTheNestingLimit)
{
    KcLWSWriter ping, pong;
    ping.AddNull("<scene name=pong>");
    pong.AddNull("<scene name=ping>");
    m_p_folder->Write("avatars/loop/ping.lws", ping.Text());
    m_p_folder->Write("avatars/loop/pong.lws", pong.Text());
    KcAvatarLoader loader;
    EXPECT_EQ(loader.Load("lws:/avatars/loop/ping", false, false, true), nullptr);
}

// Each copy names the scene again under a spelling of its own, so only a
// limit on the scenes read for one avatar keeps the load from running for
// ever (four copies sixteen deep).
TEST_F(AvatarLoaderTest, SceneNamingItselfManyTimesStopsAtTheSceneLimit)
{
    // A link to its own folder spells the scene anew at every level ("."
    // components are refused in requests).
    std::filesystem::create_directory_symlink(".", m_p_folder->Path("avatars/again"));
    KcLWSWriter fan;
    fan.AddNull("<node class=KcSceneNode name=leaf>");
    for (unsigned i = 0; i < 4; ++i) {
        // The name is looked up from the folder of the scene that holds it, so the path grows at
        // each level: avatars/again/fan, then avatars/again/again/fan.
        fan.AddNull("<scene name=again/fan>");
    }
    std::unique_ptr<KiSceneNode> root = Load("fan", fan);
    ASSERT_NE(root, nullptr);
    // Each copy of the scene that gets built gives one leaf, so 256 leaves mean 256 copies, the
    // outer one among them. Four full levels below the root would already make 1 + 4 + 16 + 64 +
    // 256 = 341. The avatar is cut off at the limit and still returned, not refused.
    EXPECT_EQ(CountNamed(*root, "leaf"), 256u);
}

namespace
{
// Rewrites a file when the outer scene reaches the null named "rewrite", so
// that a scene read again after it would show other content.
class cRewritingLoader : public KcAvatarLoader
{
public:
    // Keeps a reference to the folder, which must therefore outlive the loader; file and text are
    // taken over by move.
    cRewritingLoader(const KcTempFolder& folder, std::string file, std::string text)
        : m_folder(folder), m_file(std::move(file)), m_text(std::move(text))
    {}

protected:
    // Called while the tree is being built, so the write falls between the elements before and
    // after this null. The base class still handles the name, so the null is treated like any
    // other.
    KiSceneNode* MakeSpecialNull(const KcString& name, KcScene::sNull* element) override
    {
        if (name == "rewrite") {
            m_folder.Write(m_file, m_text);
        }
        return KcAvatarLoader::MakeSpecialNull(name, element);
    }

private:
    const KcTempFolder& m_folder;
    std::string m_file;
    std::string m_text;
};

KcLWSWriter OneNode(const std::string& name)
{
    KcLWSWriter scene;
    scene.AddNull("<node class=KcSceneNode name=" + name + ">");
    return scene;
}
}  // namespace

// Each placement once read its scene again: two 592 KB files made an avatar
// of a million nodes. A scene is read once per avatar, and a new avatar reads
// it anew.
TEST_F(AvatarLoaderTest, PlacedSceneIsReadOncePerAvatar)
{
    m_p_folder->Write("avatars/once/inner.lws", OneNode("first").Text());
    KcLWSWriter outer;
    // The order matters: the first placement reads the file, the marker changes it on disk, and
    // the second placement then shows whether it was read again.
    outer.AddNull("<scene name=inner>");
    outer.AddNull("rewrite");
    outer.AddNull("<scene name=inner>");
    m_p_folder->Write("avatars/once/outer.lws", outer.Text());
    cRewritingLoader loader(*m_p_folder, "avatars/once/inner.lws", OneNode("second").Text());

    std::unique_ptr<KiSceneNode> root(loader.Load("lws:/avatars/once/outer", false, false, true));
    ASSERT_NE(root, nullptr);
    // Both placements come from the first reading although the file changed between them. The
    // marker itself adds no child.
    EXPECT_EQ(KSceneChildNames(*root), "first,first");
    // The same loader is used again on purpose: what it read must not last beyond one Load. The
    // file holds the second text from the start of this load, so both placements show it.
    root.reset(loader.Load("lws:/avatars/once/outer", false, false, true));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(KSceneChildNames(*root), "second,second");
}

// Scenes placed in scenes multiply their nodes within the depth and scene
// limits; an avatar with more elements made into nodes than "most_nodes"
// allows is refused whole.
TEST_F(AvatarLoaderTest, AvatarsBiggerThanTheBoundAreRefused)
{
    KcLWSWriter part;
    for (unsigned i = 0; i < 300; ++i) {
        part.AddNull("<node class=KcSceneNode name=piece>");
    }
    m_p_folder->Write("avatars/big/part.lws", part.Text());
    const auto placing = [&](unsigned placements) {
        KcLWSWriter whole;
        for (unsigned i = 0; i < placements; ++i) {
            whole.AddNull("<scene name=part>");
        }
        m_p_folder->Write("avatars/big/whole.lws", whole.Text());
        // The result is thrown away because reading the last error also clears it; the caller's
        // check then sees the error of this load alone.
        KDebugLastError();
        return std::unique_ptr<KiSceneNode>(KcAvatarLoader().Load("lws:/avatars/big/whole", false, false, true));
    };
    // 255 placements of 300 elements pass the default bound.
    EXPECT_EQ(placing(255), nullptr);
    EXPECT_EQ(KDebugLastError(), unsigned(error_scene_bad_value));

    // The bound is static and shared by all loaders, so it is kept here and put back at the end
    // for the tests that follow.
    const int default_bound = KcAvatarLoader::m_most_nodes;
    // Each placement counts its 300 pieces and the null that places them.
    KcAvatarLoader::m_most_nodes = 3 * 301;
    std::unique_ptr<KiSceneNode> within = placing(3);
    EXPECT_EQ(KDebugLastError(), 0u);
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(CountNamed(*within, "piece"), 900u);
    EXPECT_EQ(placing(4), nullptr);
    EXPECT_EQ(KDebugLastError(), unsigned(error_scene_bad_value));
    KcAvatarLoader::m_most_nodes = default_bound;
}

TEST_F(AvatarLoaderTest, LongChainOfNullsBuildsWithoutDeepRecursion)
{
    const unsigned links = 8000;
    KcLWSWriter chain;
    chain.Line("AddNullObject <node class=KcSceneNode name=top>");
    // Link i becomes element i + 1 and hangs below element i, so each one is the only child of the
    // one before. The links carry no tag and become group nodes because they have children.
    for (unsigned i = 1; i <= links; ++i) {
        chain.Line("AddNullObject link").Line("ParentObject " + std::to_string(i));
    }
    chain.Line("AddNullObject <node class=KcSceneNode name=leaf>").Line("ParentObject " + std::to_string(links + 1));
    m_p_folder->Write("avatars/chain.lws", chain.Text());
    // Building and returning the tree must work within 512 KB of stack, which one call per level
    // over 8,002 nested elements would not.
    std::unique_ptr<KiSceneNode> root(LoadOnSmallStack("lws:/avatars/chain"));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "top");
    unsigned levels = 0;
    const KiSceneNode* node = root.get();
    // Each node has one child, so following the first child visits the whole chain. The loop
    // counts steps, not nodes: 8,000 links and the leaf make 8,001.
    for (; node->FirstChildNode(); node = node->FirstChildNode()) {
        ++levels;
    }
    EXPECT_EQ(levels, links + 1);
    EXPECT_STREQ(node->Name(), "leaf");
}

// The frame passes recurse per level, so the depth of an avatar is bounded;
// 300,000 nested nulls once built an avatar that overflowed the stack.
TEST_F(AvatarLoaderTest, AvatarsDeeperThanTheBoundAreRefused)
{
    // Tries the bound itself, one level more, and a depth far beyond it, so both sides of the
    // limit are covered as well as the size that needs the refusal most.
    for (unsigned levels : {KcAvatarLoader::deepest_level, KcAvatarLoader::deepest_level + 1, 300000u}) {
        SCOPED_TRACE(levels);
        KcLWSWriter chain;
        chain.Line("AddNullObject <node class=KcSceneNode name=top>");
        // The top node is level 1 and the loop adds levels - 1 more, so the chain has exactly the
        // wanted depth.
        for (unsigned i = 1; i < levels; ++i) {
            chain.Line("AddNullObject <node class=KcSceneNode>").Line("ParentObject " + std::to_string(i));
        }
        m_p_folder->Write("avatars/deep.lws", chain.Text());
        KiSceneNode* root = nullptr;
        // Clears an error left by the round before, so that the check after the load sees this one
        // alone.
        KDebugLastError();
        root = LoadOnSmallStack("lws:/avatars/deep");
        const bool within = levels <= KcAvatarLoader::deepest_level;
        EXPECT_EQ(KDebugLastError(), within ? 0u : unsigned(error_scene_bad_value));
        // An assertion, because the passes below and the delete need the tree to be there exactly
        // when the depth is allowed.
        ASSERT_EQ(root != nullptr, within);
        if (root) {
            // The passes that recurse still fit the stack at the bound.
            root->Prepare();
            root->OnHide();
            float radius = 0;
            root->FindSubtreeWorldRadius(radius);
            // The tree came as a bare pointer and belongs to the test.
            delete root;
        }
    }
}

TEST_F(AvatarLoaderTest, PlainLightsAndCamerasAreLeftOutUnlessAskedFor)
{
    KcLWSWriter scene;
    scene.AddNull("<node class=KcSceneNode name=a>");
    scene.AddLight("Fill", 0, false);
    scene.AddCamera();
    m_p_folder->Write("avatars/lit.lws", scene.Text());

    KcAvatarLoader loader;
    // The three flags let in plain cameras, let in plain lights, and ask for a group even around a
    // single node. With all of them off, only the null makes a node and it comes back ungrouped.
    std::unique_ptr<KiSceneNode> node(loader.Load("lws:/avatars/lit", false, false, false));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->Name(), "a");

    std::unique_ptr<KiSceneNode> with_camera(loader.Load("lws:/avatars/lit", true, false, false));
    ASSERT_NE(with_camera, nullptr);
    // Two roots now make nodes, so they are grouped although the flag is off. The camera was
    // written after the null and stands first; the light below is first for the same reason.
    auto* camera = dynamic_cast<KcCameraNode*>(with_camera->FirstChildNode());
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->ZoomFactor(), 3.2f);

    std::unique_ptr<KiSceneNode> with_light(loader.Load("lws:/avatars/lit", false, true, false));
    ASSERT_NE(with_light, nullptr);
    auto* light = dynamic_cast<KcLightNode*>(with_light->FirstChildNode());
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->Name(), "Fill");
}

TEST_F(AvatarLoaderTest, ElementWithoutKeysTakesTheEmptyTracksFrame)
{
    KcLWSWriter scene;
    // Written line by line because AddNull would add a key of its own, and this test needs
    // elements with none.
    scene.Line("AddNullObject <node class=KcSceneNode name=bare>");
    scene.Line("AddNullObject grouping without keys").Line("ParentObject 1");
    scene.Line("AddNullObject <node class=KcSceneNode name=leaf>").Line("ParentObject 2");
    std::unique_ptr<KiSceneNode> root = Load("bare", scene);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "bare");
    EXPECT_EQ(root->Position(), tVector(0, 0, 0));
    EXPECT_EQ(root->Orientation(), KiSceneNode::tMatrix(KIdentity));
    // Without a key the scale is 0 and not 1, unlike the (1,1,1) of elements made by AddNull. The
    // rotation is still the identity.
    EXPECT_EQ(root->Scale(), tVector(0, 0, 0));
    // A null that makes no node of its own but has children becomes a group
    // node placed the same way.
    KiSceneNode* grouping = root->FirstChildNode();
    ASSERT_NE(grouping, nullptr);
    EXPECT_STREQ(grouping->ClassName(), "KcSceneNode");
    EXPECT_EQ(grouping->Scale(), tVector(0, 0, 0));
    EXPECT_EQ(KSceneChildNames(*grouping), "leaf");
}

TEST_F(AvatarLoaderTest, ObjectLoadsTheModelBesideTheScene)
{
    KcLWSWriter scene;
    // The scene names the file with a folder, an extension and a capital letter. The loader drops
    // the first two, writes the name in small letters and looks beside the scene, which gives
    // model:/avatars/ships/hull.
    scene.AddObject("Objects\\Hull.lwo", 0, {sLWSKey::Pose(0, 1, 2, 3)});
    m_p_folder->Write("avatars/ships/raider.lws", scene.Text());
    KcAvatarLoader loader;
    std::unique_ptr<KiSceneNode> root(loader.Load("lws:/avatars/ships/raider", false, false, true));
    // A lone static object is the root itself: no group stands above the model, and the object's
    // pose is set on the model node.
    auto* model = dynamic_cast<KcModelNode*>(root.get());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->Model(), nullptr);
    EXPECT_STREQ(model->Model()->Name(), "model:/avatars/ships/hull");
    EXPECT_EQ(model->Position(), tVector(1, 2, 3));
    EXPECT_EQ(KDumpSceneTree(*root), "KcModelNode  @11 (1,2,3) s(1,1,1)\n");
}

TEST_F(AvatarLoaderTest, MovingElementsGetMotionNodes)
{
    KcLWSWriter scene(30, 0, 90);
    // Three keys make an element a moving one; the single keys elsewhere in this test leave theirs
    // static.
    const std::vector<sLWSKey> three = {sLWSKey::Pose(0, 0, 0, 0), sLWSKey::Pose(30, 1, 0, 0),
                                        sLWSKey::Pose(60, 2, 0, 0)};
    scene.AddNull("holder", 0, {sLWSKey::Pose(0, 0, 5, 0)});
    scene.AddObject("Objects\\Hull.lwo", 1, three);
    scene.AddObject("Objects\\Hull.lwo", 1);
    scene.AddNull("<anim channel=open>", 1, {sLWSKey::Pose(0, 4, 0, 0)});
    scene.AddNull("moving group", 1, three);
    // Parent 5 is the moving group, counting the holder as 1. Without this child the group would
    // be a plain marker and make no node.
    scene.AddNull("<node class=KcSceneNode name=inside>", 5);
    std::unique_ptr<KiSceneNode> root = Load("ships/moving", scene);
    ASSERT_NE(root, nullptr);
    // The children run from the last written to the first. A moving object becomes a motion node
    // with the model below it, while the static object is a bare model node. The motion nodes show
    // (0,0,0), the place of their first key.
    EXPECT_EQ(KDumpSceneTree(*root), "KcSceneNode  @0 (0,5,0) s(1,1,1)\n"
                                     "  KcMotionNode  @0 (0,0,0) s(1,1,1)\n"
                                     "    KcSceneNode inside @0 (0,0,0) s(1,1,1)\n"
                                     "  KcAnimationNode  @0 (0,0,0) s(1,1,1)\n"
                                     "  KcModelNode  @11 (0,0,0) s(1,1,1)\n"
                                     "  KcMotionNode  @0 (0,0,0) s(1,1,1)\n"
                                     "    KcModelNode  @11 (0,0,0) s(1,1,1)\n");
    // The moving group was written last among the holder's children, so it is the first child, and
    // the animation node written before it comes next.
    auto* moving = dynamic_cast<KcMotionNode*>(root->FirstChildNode());
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->Motion().KeyframeCount(), 3u);
    // The animation node keeps its one key rather than taking its pose.
    auto* animation = dynamic_cast<KcAnimationNode*>(moving->NextSiblingNode());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Motion().KeyframeCount(), 1u);
}

TEST_F(AvatarLoaderTest, CommandNullsMakeSwitchesLevelsAndEnvelopes)
{
    KcLWSWriter scene;
    scene.AddNull("<switch channel=engines>", 0, {sLWSKey::Pose(0, 1, 0, 0)});
    // The pose of (3,3,3) is there to be ignored: the level shows (0,0,0) in the dump and keeps a
    // scale of 1.
    scene.AddNull("<detail_switch min=0 max=0.5>", 1, {sLWSKey::Pose(0, 3, 3, 3)});
    scene.AddNull("<detail_switch min=0.5 max=1>", 1);
    scene.AddNull("<envelope channel=glow>", 1);
    // Belongs to the element written just before, so it gives the envelope its values.
    scene.Line("ObjDissolve 0.25");
    std::unique_ptr<KiSceneNode> root = Load("commands", scene);
    auto* on_off = dynamic_cast<KcChannelSwitchNode*>(root.get());
    ASSERT_NE(on_off, nullptr);
    EXPECT_EQ(on_off->Channel(), KcString("engines"));
    EXPECT_EQ(on_off->Position(), tVector(1, 0, 0));
    // The two levels do not hang from the channel switch directly: a detail switch is put in
    // between, and the envelope, a child of the same parent, moves below it too.
    EXPECT_EQ(KDumpSceneTree(*root), "KcChannelSwitchNode  @0 (1,0,0) s(1,1,1)\n"
                                     "  KcDetailSwitchNode  @10 (0,0,0) s(1,1,1)\n"
                                     "    KcEnvelopeNode  @0 (0,0,0) s(1,1,1)\n"
                                     "    KcDetailLevelNode  @0 (0,0,0) s(1,1,1)\n"
                                     "    KcDetailLevelNode  @0 (0,0,0) s(1,1,1)\n");
    // From the channel switch to the detail switch, then to its first child, which is the envelope
    // because it was written last.
    const KiSceneNode* envelope_node = root->FirstChildNode()->FirstChildNode();
    auto* envelope = dynamic_cast<const KcEnvelopeNode*>(envelope_node);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->Channel(), KcString("glow"));
    EXPECT_FLOAT_EQ(envelope->Envelope().GetValue(0), 0.25f);
    auto* level = dynamic_cast<const KcDetailLevelNode*>(envelope_node->NextSiblingNode());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Max(), 1.0f);  // the last added stands first
    EXPECT_EQ(level->Scale(), tVector(1, 1, 1));

    // Levels among the roots are grouped under a detail switch too.
    KcLWSWriter roots;
    roots.AddNull("<detail_switch>");
    roots.AddNull("<detail_switch>");
    std::unique_ptr<KiSceneNode> group = Load("level_roots", roots);
    // The switch takes the place of the plain group that other roots get. The levels give no min
    // or max here, so they need neither to be recognised.
    EXPECT_NE(dynamic_cast<KcDetailSwitchNode*>(group.get()), nullptr);
}

TEST_F(AvatarLoaderTest, LightsAndLensFlares)
{
    KcLWSWriter scene;
    scene.AddNull("<node class=KcSceneNode name=ship>");
    // The arguments after the name are the kind of light, whether it has a flare, and the parent.
    // The lines that follow each AddLight belong to that light.
    scene.AddLight("Beacon", 2, true, 1);
    scene.Line("FlareIntensity 0.7").Line("LensFlareOptions 84").Line("FlareStarFilter 6");
    scene.Line("LensFlareFade 2").Line("FlareNominalDistance 40");
    // The angle brackets make this a named light, which is built even when plain lights are not
    // asked for.
    scene.AddLight("<lamp>", 1, true, 1);
    scene.Line("LightRange 25");
    scene.AddLight("key_spec", 0, false, 1);
    scene.AddLight("Key", 0, false, 1);
    m_p_folder->Write("avatars/lights.lws", scene.Text());

    KcAvatarLoader loader;
    std::unique_ptr<KiSceneNode> plain(loader.Load("lws:/avatars/lights", false, false, true));
    ASSERT_NE(plain, nullptr);
    // Lights off: the plain flare alone, and the named light with its flare.
    EXPECT_EQ(KDumpSceneTree(*plain), "KcSceneNode ship @0 (0,0,0) s(1,1,1)\n"
                                      "  KcLightNode <lamp> @0 (0,0,0) s(1,1,1)\n"
                                      "    KcLensFlareNode  @20 (0,0,0) s(1,1,1)\n"
                                      "  KcLensFlareNode  @20 (0,0,0) s(1,1,1)\n");
    // The lamp was written after the beacon and stands first, so the beacon's flare is the second
    // child. The beacon's light itself is left out, which is why its flare hangs directly from the
    // ship.
    auto* flare = dynamic_cast<KcLensFlareNode*>(plain->FirstChildNode()->NextSiblingNode());
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->Style(), 3);
    EXPECT_EQ(flare->Options(), 0x2Fu);
    EXPECT_EQ(flare->NominalDistance(), 40.0f);
    EXPECT_FLOAT_EQ(flare->Intensity().GetValue(0), 0.7f);
    auto* lamp = dynamic_cast<KcLightNode*>(plain->FirstChildNode());
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->Type(), KcGraphicsEngine::sLight::LT_Point);
    EXPECT_EQ(lamp->Light().m_range, 25.0f);

    // The same file with lights asked for: the two lights without flares, missing from the first
    // tree, must now be there.
    std::unique_ptr<KiSceneNode> lit(loader.Load("lws:/avatars/lights", false, true, true));
    ASSERT_NE(lit, nullptr);
    auto* key = dynamic_cast<KcLightNode*>(lit->FindChild("Key"));
    auto* specular = dynamic_cast<KcLightNode*>(lit->FindChild("key_spec"));
    ASSERT_NE(key, nullptr);
    ASSERT_NE(specular, nullptr);
    EXPECT_EQ(key->Type(), KcGraphicsEngine::sLight::LT_Directional);
    // Both lights are written with the same kind and differ in name, so it is the name "key_spec"
    // that selects the second directional type.
    EXPECT_EQ(specular->Type(), KcGraphicsEngine::sLight::LT_Directional2);
}

// With one key each, neither the null nor the objects get motion nodes. The null becomes a plain
// scene node at (0,2,0), and the models keep their own places relative to it, the one at -1 first
// because it was written last.
TEST_F(AvatarLoaderTest, PlainNullOverStaticObjectsIsAGroupAtItsFirstFrame)
{
    KcLWSWriter scene;
    scene.AddNull("mount", 0, {sLWSKey::Pose(0, 0, 2, 0)});
    scene.AddObject("Objects\\Hull.lwo", 1, {sLWSKey::Pose(0, 1, 0, 0)});
    scene.AddObject("Objects\\Hull.lwo", 1, {sLWSKey::Pose(0, -1, 0, 0)});
    m_p_folder->Write("avatars/ships/mount.lws", scene.Text());
    KcAvatarLoader loader;
    std::unique_ptr<KiSceneNode> root(loader.Load("lws:/avatars/ships/mount", false, false, true));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(KDumpSceneTree(*root), "KcSceneNode  @0 (0,2,0) s(1,1,1)\n"
                                     "  KcModelNode  @11 (-1,0,0) s(1,1,1)\n"
                                     "  KcModelNode  @11 (1,0,0) s(1,1,1)\n");
}
