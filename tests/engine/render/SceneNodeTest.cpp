/*
 * Checks how scene nodes combine local position, orientation, scale and velocity into world
 * values, and how channels, searches, hiding and cloning act across a tree. WorldPosition and its
 * kin answer from a cache that Prepare or a dirty mark makes stale, while FindWorldPosition works
 * through the parents afresh, and some tests set the two against each other. Further tests store
 * nodes in an archive, create them from properties or ini templates, and test spheres against the
 * view. AddChild puts a new child in front of its siblings, which several expected orders rest on.
 * A root deletes the children below it, so tests delete only roots they made with new.
 */
#include "engine/render/SceneNode.h"
#include "engine/utils/Maths.h"

#include "engine/render/SceneGraph.h"

#include "engine/resources/ResourceManager.h"
#include "engine/utils/Statistic.h"
#include "support/ArchiveTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SceneTesting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
typedef KiSceneNode::tVector tVector;
typedef KiSceneNode::tMatrix tMatrix;
typedef KiSceneNode::tMatrix4 tMatrix4;
typedef KiSceneNode::tQuaternion tQuaternion;

// A positive quarter turn takes +x to -z and +z to +x; the expected vectors below follow from
// this.
tMatrix TurnAboutY(float angle)
{
    tQuaternion q;
    q.FromAxisAngle({0, 1, 0}, angle);
    return tMatrix(q);
}

// Compares with a tolerance, since sines, cosines and products of several levels leave rounding
// errors in the components.
void ExpectVector(const tVector& actual, const tVector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The caller owns the new node until it is handed to AddChild.
KcSceneNode* Named(const char* name)
{
    KcSceneNode* node = new KcSceneNode;
    node->SetName(name);
    return node;
}

// Reads the live node count out of the user statistics by its display name. The result is -1, not
// 0, when no such counter is registered, so callers can tell a missing counter from an empty one.
int LiveNodes()
{
    KcStatistic* statistics = KcStatisticRegistry::Instance().UserStatistics();
    for (unsigned i = 0; i < statistics->ChildrenCount(); ++i) {
        if (std::string(statistics->NthChild(i)->Name()) == "Scene graph nodes") {
            return statistics->NthChild(i)->Value();
        }
    }
    return -1;
}

// A parent turned a quarter about y, scaled by 2 and moved to x = 10, under
// a grandparent moved to y = 1 and scaled along y by 3.
struct sChain
{
    sChain()
    {
        grandparent.SetTransform({0, 1, 0}, tMatrix(KIdentity), {1, 3, 1});
        grandparent.SetVelocity({0, 0, 1});
        parent->SetTransform({10, 0, 0}, TurnAboutY(KMathPi / 2), {2, 2, 2});
        parent->SetVelocity({1, 0, 0});
        child->SetPosition({1, 0.5f, 0});
        child->SetOrientation(TurnAboutY(KMathPi / 2));
        // World velocity of the child: (1, 0, 0) scaled by 2 and turned by the parent is (0, 0,
        // -2); the parent's own velocity makes it (1, 0, -2), and the grandparent adds 1 along z
        // for (1, 0, -1).
        child->SetVelocity({1, 0, 0});
        child->SetScale({1, 1, 4});
        grandparent.AddChild(parent);
        parent->AddChild(child);
    }

    // Held by value as the root of the chain; it deletes the two heap nodes below when the struct
    // goes away.
    KcSceneNode grandparent;
    KcSceneNode* parent = new KcSceneNode;
    KcSceneNode* child = new KcSceneNode;
};
}  // namespace

TEST(SceneNodeTest, RootWorldValuesAreItsLocalOnes)
{
    KcSceneNode node;
    node.SetTransform({1, 2, 3}, TurnAboutY(0.3f), {2, 5, -1});
    node.SetVelocity({4, 0, 0});
    node.SetRadius(1.5f);
    ExpectVector(node.WorldPosition(), {1, 2, 3});
    ExpectVector(node.WorldScale(), {2, 5, -1});
    ExpectVector(node.WorldVelocity(), {4, 0, 0});
    EXPECT_EQ(node.WorldOrientation(), TurnAboutY(0.3f));
    // The radius grows with the largest scale component: 1.5 * 5 = 7.5.
    EXPECT_FLOAT_EQ(node.WorldRadius(), 7.5f);
}

TEST(SceneNodeTest, WorldValuesComposeThroughTheParents)
{
    sChain chain;
    // (1, 0.5, 0) scaled by 2, turned a quarter about y (x goes to -z), moved
    // to x = 10; then y scaled by 3 and moved up by 1.
    tVector position;
    chain.child->FindWorldPosition(position);
    ExpectVector(position, {10, 4, -2});
    ExpectVector(chain.child->WorldPosition(), {10, 4, -2});

    tMatrix orientation;
    chain.child->FindWorldOrientation(orientation);
    // Orientations multiply from the child outwards. Two quarter turns make a half turn, so
    // forward (0, 0, 1) ends as (0, 0, -1).
    EXPECT_EQ(orientation, TurnAboutY(KMathPi / 2) * TurnAboutY(KMathPi / 2));
    tVector forward(0, 0, 1);
    forward *= orientation;
    ExpectVector(forward, {0, 0, -1});

    tVector scale;
    chain.child->FindWorldScale(scale);
    // Scales multiply component by component, without regard to the turns in between: (1, 1, 4) *
    // (2, 2, 2) * (1, 3, 1) = (2, 6, 8).
    ExpectVector(scale, {2, 6, 8});

    // Velocity composes like a position, with velocities in place of positions.
    ExpectVector(chain.child->WorldVelocity(), {1, 0, -2 + 1});

    // The 4×4 transform maps the local origin to the world position and
    // a local axis to the scaled world axis.
    const tMatrix4 transform = chain.child->WorldTransform();
    // The tip is traced like a position: local z is scaled by 4 and turned to x, giving (4, 0, 0),
    // then doubled and turned again to (0, 0, -8). Subtracting the origin removes the translation.
    tVector origin(0, 0, 0), tip(0, 0, 1);
    origin *= transform;
    tip *= transform;
    ExpectVector(origin, {10, 4, -2});
    ExpectVector(tip - origin, {0, 0, -8});

    chain.child->SetRadius(1);
    // The largest component of the world scale (2, 6, 8) counts, so radius 1 becomes 8.
    EXPECT_FLOAT_EQ(chain.child->WorldRadius(), 8);
}

TEST(SceneNodeTest, CachedWorldValuesWaitForThePrepareOrAMark)
{
    sChain chain;
    // This first read fills the child's cache, which the following steps depend on.
    ExpectVector(chain.child->WorldPosition(), {10, 4, -2});
    chain.parent->SetPosition({20, 0, 0});
    // Moving a parent does not mark its children, so the child still reports the old position
    // until something marks it.
    ExpectVector(chain.child->WorldPosition(), {10, 4, -2});
    tVector fresh;
    // FindWorldPosition ignores the cached value and sees the parent's move at once: x is now 20.
    chain.child->FindWorldPosition(fresh);
    ExpectVector(fresh, {20, 4, -2});

    chain.child->MarkTransformDirty();
    ExpectVector(chain.child->WorldPosition(), {20, 4, -2});

    chain.child->SetRadius(1);
    EXPECT_FLOAT_EQ(chain.child->WorldRadius(), 8);
    chain.child->SetRadius(2);
    chain.child->MarkTransformDirty();
    EXPECT_FLOAT_EQ(chain.child->WorldRadius(), 8);  // the radius is not marked

    chain.parent->SetPosition({30, 0, 0});
    // Prepare on the root marks the whole chain, radius included, so the pending radius of 2 takes
    // effect here: 2 * 8 = 16.
    chain.grandparent.Prepare();
    ExpectVector(chain.child->WorldPosition(), {30, 4, -2});
    EXPECT_FLOAT_EQ(chain.child->WorldRadius(), 16);
}

TEST(SceneNodeTest, SubtreeRadiusReachesTheFarthestChild)
{
    KcSceneNode root;
    root.SetScale({2, 1, 1});
    root.SetRadius(1);
    KcSceneNode* near = new KcSceneNode;
    near->SetPosition({1, 0, 0});
    near->SetRadius(0.5f);
    KcSceneNode* far = new KcSceneNode;
    far->SetPosition({0, 5, 0});
    far->SetRadius(1);
    root.AddChild(near);
    root.AddChild(far);
    float radius = 0;
    root.FindSubtreeWorldRadius(radius);
    // The far child lies 5 from the root, and its radius of 1 is doubled by the root's largest
    // scale, so it reaches 7. The near one reaches only 2 + 1 = 3, and the root's own sphere 2.
    EXPECT_FLOAT_EQ(radius, 2 * 1 + 5);
}

TEST(SceneNodeTest, ChannelsFlowDownAndOwnOnesHideTheAncestors)
{
    KcSceneNode root;
    KcSceneNode* middle = new KcSceneNode;
    KcSceneNode* leaf = new KcSceneNode;
    root.AddChild(middle);
    middle->AddChild(leaf);
    root.AddChannel("thrust", 0.5f);
    root.AddChannel("damage", 0.25f);
    middle->AddChannel("thrust", 0.75f);

    const KcMapKey<KcString> thrust(KcString("thrust")), damage(KcString("damage")), none(KcString("none"));
    // The search goes upwards and stops at the nearest table that has the name, so the middle
    // node's 0.75 hides the root's 0.5.
    EXPECT_EQ(leaf->ChannelValue(thrust), 0.75f);
    EXPECT_EQ(leaf->ChannelValue(damage), 0.25f);
    // A name that no ancestor carries reads as 0.
    EXPECT_EQ(leaf->ChannelValue(none), 0.0f);
    EXPECT_EQ(root.ChannelValue(thrust), 0.5f);

    // A node without a table ignores SetChannelValue.
    leaf->SetChannelValue("thrust", 9);
    EXPECT_EQ(leaf->ChannelValue(thrust), 0.75f);
    middle->SetChannelValue("thrust", 0.1f);
    // The leaf looks the value up at each read and holds no copy, so a change made further up
    // shows immediately.
    EXPECT_EQ(leaf->ChannelValue(thrust), 0.1f);
    // Removing the nearer channel uncovers the root's value again. Removing a name that is not
    // there must change nothing.
    middle->RemoveChannel("thrust");
    middle->RemoveChannel("absent");
    EXPECT_EQ(leaf->ChannelValue(thrust), 0.5f);
}

TEST(SceneNodeTest, CloneCopiesTheSubtreeAndTheChannels)
{
    KcSceneNode root;
    root.SetName("root");
    root.AddChild(Named("a"));
    root.AddChild(Named("b"));
    // The first child is "b", because it was added last; the copy has to keep this order.
    root.FirstChildNode()->AddChild(Named("b1"));
    root.AddChannel("glow", 0.5f);
    root.SetRenderPosition(7);
    root.SetPosition({1, 0, 0});
    ExpectVector(root.WorldPosition(), {1, 0, 0});
    root.SetPosition({2, 0, 0});  // the source's cache still says 1

    KiSceneNode* copy = root.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->ClassName(), "KcSceneNode");
    EXPECT_STREQ(copy->Name(), "root");
    EXPECT_EQ(KSceneChildNames(*copy), "b,a");
    EXPECT_EQ(KSceneChildNames(*copy->FirstChildNode()), "b1");
    EXPECT_NE(copy->FirstChildNode(), root.FirstChildNode());
    EXPECT_EQ(copy->FirstChildNode()->ParentNode(), copy);
    EXPECT_EQ(copy->ParentNode(), nullptr);
    EXPECT_EQ(copy->RenderPosition(), 7u);
    // The copy works out its position from the local values and does not take over the source's
    // outdated cache.
    ExpectVector(copy->WorldPosition(), {2, 0, 0});

    const KcMapKey<KcString> glow(KcString("glow"));
    // The table is duplicated, not shared: changing the source leaves the copy at 0.5, and
    // deleting the copy leaves the source intact.
    root.SetChannelValue("glow", 1);
    EXPECT_EQ(copy->ChannelValue(glow), 0.5f);
    delete copy;
    EXPECT_EQ(root.ChannelValue(glow), 1.0f);
}

TEST(SceneNodeTest, FindChildSearchesLaterSiblingsBeforeChildren)
{
    KcSceneNode root;
    root.SetName("root");
    KcSceneNode* first = Named("first");
    KcSceneNode* second = Named("second");
    root.AddChild(second);
    root.AddChild(first);  // first now stands before second
    first->AddChild(Named("x"));
    KcSceneNode* second_x = Named("x");
    second->AddChild(second_x);
    second->AddChild(Named("second"));

    // The starting node's own name is tested first.
    EXPECT_EQ(root.FindChild("root"), &root);
    // Siblings' names come before any child's.
    EXPECT_EQ(first->FindChild("second"), second);
    // The later sibling's subtree is searched before the node's own.
    EXPECT_EQ(root.FindChild("x"), second_x);
    EXPECT_EQ(first->FindChild("x"), second_x);
    // The search covers the starting node, its later siblings and what lies below them, but does
    // not climb to the parent, so this "x" finds itself.
    EXPECT_EQ(first->FirstChildNode()->FindChild("x"), first->FirstChildNode());
    EXPECT_EQ(root.FindChild("missing"), nullptr);
    EXPECT_EQ(root.FindChildByClass(KcSceneNode::StaticClassID()), &root);
    // A node also matches the class ID of a base class, so asking for KcTree returns the scene
    // node.
    EXPECT_EQ(root.FindChildByClass(KcTree::StaticClassID()), &root);
}

// Chains 200,000 levels deep once overflowed the stack in these walks.
TEST(SceneNodeTest, DeepTreesAreSearchedWithoutRecursion)
{
    const unsigned depth = 200000;
    // Built from the bottom up: each new parent is a root, so adding is cheap.
    KcSceneNode* const bottom = new KcSceneNode;
    bottom->SetName("bottom");
    bottom->SetRadius(1);
    KcSceneNode* top = bottom;
    // The loop starts at 1 because the bottom node is already the first level.
    for (unsigned i = 1; i < depth; ++i) {
        top->SetPosition({0, 1, 0});
        KcSceneNode* parent = new KcSceneNode;
        parent->AddChild(top);
        top = parent;
    }
    // Ownership of the top node covers the whole chain, so its destruction also runs through all
    // the levels.
    std::unique_ptr<KcSceneNode> root(top);
    float radius = 0;
    root->FindSubtreeWorldRadius(radius);
    // Each of the depth - 1 links adds 1 along y, and the bottom node's radius adds the last 1,
    // which makes exactly depth.
    EXPECT_FLOAT_EQ(radius, static_cast<float>(depth));
    EXPECT_EQ(root->FindChild("bottom"), bottom);
    // A class that does not occur forces the search through the entire chain.
    EXPECT_EQ(root->FindChildByClass(KcSceneGraph::StaticClassID()), nullptr);
    std::unique_ptr<KiSceneNode> copy(root->Clone());
    EXPECT_NE(copy->FindChild("bottom"), nullptr);
}

TEST(SceneNodeTest, QuaternionOrientationAndTransformSetters)
{
    KcSceneNode node;
    tQuaternion q;
    q.FromAxisAngle({0, 0, 1}, KMathPi / 2);
    node.SetTransform({1, 1, 1}, q, {3, 3, 3});
    ExpectVector(node.Scale(), {3, 3, 3});
    // A quarter turn about z takes +x to +y, which shows that the quaternion was converted with
    // the right sense.
    tVector x(1, 0, 0);
    x *= node.Orientation();
    ExpectVector(x, {0, 1, 0});
    // The overload without a scale sets it back to 1; it does not keep the earlier 3.
    node.SetTransform({0, 0, 0}, q);
    ExpectVector(node.Scale(), {1, 1, 1});
}

TEST(SceneNodeTest, HidingReachesEveryDescendant)
{
    struct cHideProbe : KcSceneNode
    {
        explicit cHideProbe(int& count) : m_count(count) {}
        cHideProbe* Clone() const override { return new cHideProbe(*this); }
        void OnHide() override
        {
            ++m_count;
            // The base class passes the call on to the children, so leaving this out would end the
            // count at the root.
            KcSceneNode::OnHide();
        }
        // A reference, so the whole tree adds to one counter.
        int& m_count;
    };
    int hidden = 0;
    cHideProbe root(hidden);
    cHideProbe* child = new cHideProbe(hidden);
    root.AddChild(child);
    child->AddChild(new cHideProbe(hidden));
    // A plain node is hidden too but does not count, so 3 stands for the root, its child and the
    // grandchild.
    root.AddChild(new KcSceneNode);
    root.OnHide();
    EXPECT_EQ(hidden, 3);
}

TEST(SceneNodeTest, LiveNodesAreCounted)
{
    int before = 0;
    {
        KcSceneNode root;
        // The counter registers itself with the first node a process makes.
        before = LiveNodes() - 1;
        ASSERT_GE(before, 0);
        root.AddChild(new KcSceneNode);
        KiSceneNode* copy = root.Clone();
        // Four nodes are alive on top of the earlier count: the root, its child, and the clone of
        // each.
        EXPECT_EQ(LiveNodes(), before + 4);
        delete copy;
    }
    // The clone was deleted by hand and the root took its child along, so the count has to be back
    // where it began.
    EXPECT_EQ(LiveNodes(), before);
}

TEST(SceneNodeTest, ArchiveKeepsTransformRadiusAndChannels)
{
    KcSceneNode node;
    node.SetTransform({1, 2, 3}, TurnAboutY(0.4f), {2, 3, 4});
    node.SetRadius(6);
    // Velocity and render position are set to values other than their defaults, so the zeros after
    // loading prove that the archive leaves them out.
    node.SetVelocity({9, 9, 9});
    node.SetRenderPosition(12);
    node.AddChannel("pulse", 0.25f);
    node.AddChannel("heat", 0.5f);
    KcSceneNode* plain = Named("plain");
    node.AddChild(plain);
    (void)node.WorldPosition();

    // Loading yields a general object, so the cast confirms that the class map brought back a
    // scene node.
    KiSceneNode* loaded = dynamic_cast<KiSceneNode*>(
        archive_testing::LoadWithClassMap(archive_testing::StoreWithClassMap({&node}), 1)[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->ClassName(), "KcSceneNode");
    ExpectVector(loaded->Position(), {1, 2, 3});
    EXPECT_EQ(loaded->Orientation(), TurnAboutY(0.4f));
    ExpectVector(loaded->Scale(), {2, 3, 4});
    EXPECT_EQ(loaded->Radius(), 6.0f);
    EXPECT_EQ(loaded->RenderPosition(), 0u);
    ExpectVector(loaded->Velocity(), {0, 0, 0});
    ExpectVector(loaded->WorldPosition(), {1, 2, 3});  // the flags came back stale
    EXPECT_EQ(loaded->ChannelValue(KcMapKey<KcString>(KcString("heat"))), 0.5f);
    EXPECT_EQ(loaded->ChannelValue(KcMapKey<KcString>(KcString("pulse"))), 0.25f);

    // The child came back without a table of its own: it reads its parent's
    // channels and ignores SetChannelValue.
    KiSceneNode* child = loaded->FirstChildNode();
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->Name(), "plain");
    child->SetChannelValue("heat", 1);
    EXPECT_EQ(child->ChannelValue(KcMapKey<KcString>(KcString("heat"))), 0.5f);
    // Deletes the loaded child as well; the source tree belongs to the local node.
    delete loaded;
}

class SceneNodeCreateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One folder serves the whole suite, so its path is added to the resource manager's search
        // list once and both tests find their templates there.
        m_p_folder = new KcTempFolder();
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        m_p_folder->Write("nodes/group.ini", "[Class]\r\nname=KcSceneNode\r\n[Properties]\r\nname=from_template\r\n");
        // This template is valid but names a class that is no scene node, which the refusal test
        // needs.
        m_p_folder->Write("nodes/tree.ini", "[Class]\r\nname=KcTree\r\n");
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }

    static KcTempFolder* m_p_folder;
};

KcTempFolder* SceneNodeCreateTest::m_p_folder = nullptr;

TEST_F(SceneNodeCreateTest, CreateByTemplateOrClass)
{
    KcObject::PropertyValues properties;
    properties[KcString("class")] = KcValue(KcString("KcSceneNode"));
    properties[KcString("name")] = KcValue(KcString("by_class"));
    KiSceneNode* node = KiSceneNode::Create(properties);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->Name(), "by_class");
    delete node;

    // A template wins and the other entries are not applied.
    properties[KcString("template")] = KcValue(KcString("ini:/nodes/group"));
    node = KiSceneNode::Create(properties);
    ASSERT_NE(node, nullptr);
    // The properties still hold the name "by_class", so this result shows that it did not override
    // the template's own name.
    EXPECT_STREQ(node->Name(), "from_template");
    delete node;
}

TEST_F(SceneNodeCreateTest, ObjectsThatAreNoNodesAreRefused)
{
    // Taken before the attempts so that a node left behind by a refused creation would show up in
    // the final count.
    const int before = LiveNodes();
    // The template itself can be created, but the object is a KcTree and so the result is null.
    EXPECT_EQ(KiSceneNode::Create(KcString("ini:/nodes/tree")), nullptr);
    EXPECT_EQ(KiSceneNode::Create(KcString("ini:/nodes/missing")), nullptr);

    KcObject::PropertyValues properties;
    // With neither a class nor a template entry there is nothing to create.
    EXPECT_EQ(KiSceneNode::Create(properties), nullptr);
    properties[KcString("class")] = KcValue(KcString("KcTree"));
    EXPECT_EQ(KiSceneNode::Create(properties), nullptr);
    properties[KcString("class")] = KcValue(KcString("NoSuchClass"));
    EXPECT_EQ(KiSceneNode::Create(properties), nullptr);
    properties[KcString("class")] = KcValue(KcString(""));
    properties[KcString("template")] = KcValue(KcString(""));
    EXPECT_EQ(KiSceneNode::Create(properties), nullptr);
    EXPECT_EQ(LiveNodes(), before);
}

TEST(SceneNodeTest, ArchiveFormFollowsTheTreePart)
{
    KcSceneNode node;
    node.SetName("n");
    // Nine different values, so that a swapped row or column changes the bytes.
    const float rows[9] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    const tMatrix orientation(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], rows[8]);
    node.SetTransform({1, 2, 3}, orientation, {4, 5, 6});
    node.SetRadius(2.5f);
    node.SetVelocity({7, 7, 7});
    node.AddChannel("glow", 0.75f);
    (void)node.WorldPosition();  // clears a stale mark: the flags are written as they stand

    // The node writes its tree part first, then position, orientation row by row, scale, flags,
    // radius, a byte telling whether channels follow, and the channels. Velocity is set above but
    // has no place in the expected bytes, so writing it would fail the comparison.
    const std::string written = archive_testing::FileBytes([&](KcArchive& archive) { node.Serialise(archive); });
    const std::string expected = archive_testing::FileBytes([&](KcArchive& archive) {
        KcTree tree;
        tree.SetName("n");
        tree.Serialise(archive);
        float values[] = {1, 2, 3};
        for (float& value : values) {
            archive << value;
        }
        for (float value : rows) {
            archive << value;
        }
        float scale[] = {4, 5, 6};
        for (float& value : scale) {
            archive << value;
        }
        // Seven stale marks, less the one with value 4 that reading the world position has
        // cleared: 0x7F without 4 is 0x7B.
        unsigned flags = 0x7F & ~4u;
        float radius = 2.5f;
        unsigned char has_channels = 1;
        archive << flags << radius << has_channels;
        KcMap<KcString, float> channels(7);
        channels[KcString("glow")] = 0.75f;
        archive << channels;
    });
    EXPECT_EQ(written, expected);
}

// Camera at the origin along +z, field of view 0.7 (half-width 0.365 per
// unit of depth), near 1, far 10,000.
TEST(SceneNodeTest, VisibilityAgainstTheViewAndTheUserPlane)
{
    KcRecordingDeviceScope device;
    KResetSceneEngine(0.7f);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const KcGraphicsEngine::tPlane keep_above_y2({0, 1, 0}, -2);  // y ≥ 2 kept
    // At depth 10 the view reaches about 3.65 to the side. A point at x = 10 is roughly 6 away
    // from the side plane, so a radius of 8 reaches in. Against the user plane at y = 2, a centre
    // at y = 1 needs a radius of at least 1; touching counts as visible.
    const struct
    {
        const char* what;
        KiSceneNode::tVector position;
        float radius;
        bool plane;
        bool visible;
    } cases[] = {
        {"point ahead", {0, 0, 10}, 0, false, true},
        {"point behind", {0, 0, -10}, 0, false, false},
        {"point beside", {10, 0, 10}, 0, false, false},
        {"sphere reaching in from beside", {10, 0, 10}, 8, false, true},
        {"sphere beyond far", {0, 0, 10010}, 5, false, false},
        {"point above the plane", {0, 3, 20}, 0, true, true},
        {"point below the plane", {0, 1, 20}, 0, true, false},
        {"sphere straddling the plane", {0, 1, 20}, 1.5f, true, true},
        {"sphere touching the plane", {0, 1, 20}, 1, true, true},
        {"sphere below the plane", {0, 0.5f, 20}, 1, true, false},
    };
    for (const auto& c : cases) {
        if (c.plane) {
            engine.SetClipPlanes(1, 10000, keep_above_y2);
        } else {
            // This overload also drops the user plane of an earlier row, so each row sets its own
            // state on the shared engine.
            engine.SetClipPlanes(1, 10000);
        }
        KcSceneNode node;
        node.SetPosition(c.position);
        node.SetRadius(c.radius);
        EXPECT_EQ(node.IsVisible(), c.visible) << c.what;
    }
    // The last row left the user plane active, and the engine outlives this test.
    engine.SetClipPlanes(1, 10000);

    // The subtree's sphere holds a child far off to the side.
    KcSceneNode parent;
    parent.SetPosition({10, 0, 10});
    KcSceneNode* child = new KcSceneNode;
    child->SetPosition({-10, 0, 0});
    child->SetRadius(1);
    parent.AddChild(child);
    // The parent's own sphere has radius 0 and lies beside the view, as in the "point beside" row.
    EXPECT_FALSE(parent.IsVisible());
    // The child is 10 away with radius 1, so the subtree's sphere around the parent has radius 11,
    // more than the distance of about 6 to the side plane.
    EXPECT_TRUE(parent.IsSubtreeVisible());
}
