/*
 * Checks what the scene graph does in a frame: it sets the pulse channels from the game time,
 * prepares and builds the added trees, and draws the numbered display lists in rising order. Two
 * kinds of probe node record what reaches them, one by logging its draws and one by counting
 * passes. The log is joined into one string, so an expectation fixes the order of drawing as well
 * as the nodes drawn. Trees stay added from frame to frame until End unlinks them.
 */
#include "engine/render/SceneGraph.h"

#include "engine/render/CameraNode.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
typedef KiSceneNode::tVector tVector;

const KcMapKey<KcString> pulse1(KcString("pulse1"));
const KcMapKey<KcString> pulse2(KcString("pulse2"));

// Runs the game timer up to the given number of milliseconds.
class cGameTime
{
public:
    // The timer is global, so it is stopped and reset first; time left by earlier code would
    // otherwise be added to the requested value.
    explicit cGameTime(unsigned milliseconds)
    {
        KnTimeWin32::GameTimerStop();
        KnTimeWin32::GameTimerReset();
        for (int i = 0; i < 8; ++i) {
            Frame();  // a history of 10 ms frames
        }
        KnTimeWin32::GameTimerStart();
        Frame();  // the tick a started timer skips
        // Only whole frames of 10 ms are run: 250 takes 25 frames, and 255 would stop at 250 as
        // well.
        for (unsigned i = 0; i < milliseconds / 10; ++i) {
            Frame();
        }
    }
    // The game time goes back with the object, so a Render that is to see the requested time has
    // to run inside its scope.
    ~cGameTime()
    {
        KnTimeWin32::GameTimerStop();
        KnTimeWin32::GameTimerReset();
    }
    // A copy's destructor would stop the timer while the other object still relies on it.
    cGameTime(const cGameTime&) = delete;
    cGameTime& operator=(const cGameTime&) = delete;

private:
    void Frame()
    {
        // The clock moves before the tick, so that this tick already measures the 10 ms.
        m_clock.Advance(10);
        KnTimeWin32::Tick();
    }

    KcTestClock m_clock;
};

// Queues itself on its render position in Build, logs its draws with the
// transform the engine had, and optionally brackets its children with a
// post-render entry.
class cLoggingNode : public KcSceneNode
{
public:
    cLoggingNode(const char* name, std::vector<std::string>& log, unsigned position, bool bracket = false)
        : m_log(log), m_bracket(bracket)
    {
        SetName(name);
        SetRenderPosition(position);
    }
    cLoggingNode* Clone() const override { return new cLoggingNode(*this); }

    void Build(KcSceneGraph& graph) override
    {
        // The node is queued before the base class builds the children, so on a shared list it
        // draws ahead of them. The closing entry goes in after the children and so ends up behind
        // them.
        graph.PushOntoDisplayList(this);
        KcSceneNode::Build(graph);
        if (m_bracket) {
            graph.PopFromDisplayList(this);
        }
    }
    void Render(KcGraphicsEngine& engine) override
    {
        m_log.push_back(std::string(Name()));
        m_engine_transform = engine.LocalToWorld();
        // The pointer is cleared after use, so one QueueWhileDrawing call affects a single draw.
        if (m_p_late) {
            m_p_graph->PushOntoDisplayList(m_p_late);
            m_p_late = nullptr;
        }
    }
    void PostRender() override { m_log.push_back("/" + std::string(Name())); }

    // Queues another node while this one is drawn.
    void QueueWhileDrawing(KcSceneGraph& graph, KiSceneNode* late)
    {
        m_p_graph = &graph;
        m_p_late = late;
    }

    KiSceneNode::tMatrix4 m_engine_transform{KIdentity};

private:
    std::vector<std::string>& m_log;
    bool m_bracket;
    // Neither the graph nor the late node is owned; both must outlive the draw that uses them.
    KcSceneGraph* m_p_graph = nullptr;
    KiSceneNode* m_p_late = nullptr;
};

// Counts the passes that reach it without drawing anything.
class cPassCounter : public KcSceneNode
{
public:
    cPassCounter* Clone() const override { return new cPassCounter(*this); }
    void Prepare() override
    {
        ++m_prepared;
        // The base call carries the pass on to the children; without it a counter below another
        // one would stay at 0.
        KcSceneNode::Prepare();
    }
    void Build(KcSceneGraph& graph) override
    {
        ++m_built;
        KcSceneNode::Build(graph);
    }
    int m_prepared = 0;
    int m_built = 0;
};
}  // namespace

class SceneGraphTest : public ::testing::Test
{
protected:
    void TearDown() override { m_graph.End(); }

    std::string Log() const
    {
        std::string text;
        for (const std::string& entry : m_log) {
            text += (text.empty() ? "" : " ") + entry;
        }
        return text;
    }

    KcSceneGraph m_graph;
    std::vector<std::string> m_log;
};

TEST_F(SceneGraphTest, PulsesFollowTheGameTime)
{
    // Both pulses swing between 0.5 and 1 around 0.75. The first takes one second for a full wave,
    // so 250 ms is its peak and 750 ms its low. The second runs at half that rate: 250 ms is an
    // eighth of its wave.
    const struct
    {
        unsigned milliseconds;
        float pulse1;
        float pulse2;
    } cases[] = {
        {0, 0.75f, 0.75f},
        {250, 1.0f, 0.75f + 0.25f * std::sin(6.2831855f * 0.125f)},
        {750, 0.5f, 0.75f + 0.25f * std::sin(6.2831855f * 0.375f)},
        {1250, 1.0f, 0.75f + 0.25f * std::sin(6.2831855f * 0.625f)},
    };
    cPassCounter reader;
    for (const auto& c : cases) {
        cGameTime time(c.milliseconds);
        ASSERT_EQ(KnTimeWin32::GameTime(), c.milliseconds);
        m_graph.Add(&reader);
        m_graph.Render();
        EXPECT_NEAR(reader.ChannelValue(pulse1), c.pulse1, 1e-6f) << c.milliseconds;
        EXPECT_NEAR(reader.ChannelValue(pulse2), c.pulse2, 1e-6f) << c.milliseconds;
        // The same reader is added again for the next row, so it has to be unlinked first.
        m_graph.End();
    }
    // Guards the table's own formula with a worked number: 0.75 + 0.25 * 0.7071 is about 0.9268.
    EXPECT_NEAR(cases[1].pulse2, 0.927f, 1e-3f);
}

TEST_F(SceneGraphTest, EmptyFrameStillSetsThePulses)
{
    cPassCounter reader;
    m_graph.Render();  // nothing added
    {
        cGameTime time(250);
        m_graph.Render();
    }
    m_graph.Add(&reader);
    // The reader joined after the last Render, so the value was stored at the root by a frame
    // without any nodes. The count of 0 below confirms that no pass has reached it.
    EXPECT_NEAR(reader.ChannelValue(pulse1), 1.0f, 1e-6f);
    EXPECT_EQ(reader.m_prepared, 0);
}

TEST_F(SceneGraphTest, EveryAddedTreeIsPreparedAndBuiltOncePerFrame)
{
    cPassCounter a, b;
    cPassCounter* below = new cPassCounter;
    a.AddChild(below);
    m_graph.Add(&a);
    m_graph.Add(&b);
    // Nothing is added between the two frames, so counts of 2 show that the trees stayed linked
    // and that each frame visits them once.
    m_graph.Render();
    m_graph.Render();
    const cPassCounter* counters[] = {&a, &b, below};
    for (const cPassCounter* counter : counters) {
        EXPECT_EQ(counter->m_prepared, 2);
        EXPECT_EQ(counter->m_built, 2);
    }
}

TEST_F(SceneGraphTest, ListsDrawInOrderAndWithinAListInBuildOrder)
{
    cLoggingNode group("group", m_log, 0);
    cLoggingNode* late_list = new cLoggingNode("five", m_log, 5);
    cLoggingNode* early_list = new cLoggingNode("two", m_log, 2);
    cLoggingNode* second_on_two = new cLoggingNode("two-b", m_log, 2);
    group.AddChild(early_list);
    group.AddChild(late_list);  // built before "two"
    late_list->AddChild(second_on_two);  // built right after "five", before "two"
    m_graph.Add(&group);
    m_graph.Render();
    // The build order is group, five, two-b, two. Sorted into lists this gives group on 0, two-b
    // and two on 2, and five on 5.
    EXPECT_EQ(Log(), "group two-b two five");

    // The lists were emptied: the next frame draws the same again, once.
    m_log.clear();
    m_graph.Render();
    EXPECT_EQ(Log(), "group two-b two five");
}

TEST_F(SceneGraphTest, PostRenderEntryBracketsTheSubtreeOnItsList)
{
    cLoggingNode clip("clip", m_log, 3, true);
    clip.AddChild(new cLoggingNode("inside", m_log, 3));
    clip.AddChild(new cLoggingNode("earlier", m_log, 1));
    m_graph.Add(&clip);
    cLoggingNode after("after", m_log, 3);
    m_graph.Add(&after);  // added last: built first
    m_graph.Render();
    // List 1 holds only "earlier". List 3 receives after, clip, inside and then the closing entry
    // of clip, which its PostRender logs with a slash.
    EXPECT_EQ(Log(), "earlier after clip inside /clip");
}

TEST_F(SceneGraphTest, EachNodeIsDrawnWithItsWorldTransform)
{
    cLoggingNode parent("parent", m_log, 0);
    parent.SetTransform({5, 0, 0}, KiSceneNode::tMatrix(KIdentity), {2, 2, 2});
    cLoggingNode* child = new cLoggingNode("child", m_log, 0);
    child->SetPosition({1, 1, 0});
    parent.AddChild(child);
    m_graph.Add(&parent);
    m_graph.Render();
    EXPECT_EQ(child->m_engine_transform, child->WorldTransform());
    // The parent's scale acts on the child's offset before the move: 5 + 2 * 1 = 7 along x, and 2
    // * 1 = 2 along y.
    EXPECT_EQ(child->m_engine_transform.m30, 7.0f);
    EXPECT_EQ(child->m_engine_transform.m31, 2.0f);
    EXPECT_EQ(parent.m_engine_transform, parent.WorldTransform());
}

// An entry for a list already drawn is dropped: by the next frame its node
// may have been deleted.
TEST_F(SceneGraphTest, EntriesQueuedWhileDrawingGoToLaterListsNow)
{
    cLoggingNode first("first", m_log, 4);
    cLoggingNode later("later", m_log, 9);
    cLoggingNode earlier("earlier", m_log, 1);
    // The first node draws on list 4, so list 9 is still to come in this frame while list 1 has
    // already passed.
    first.QueueWhileDrawing(m_graph, &later);
    m_graph.Add(&first);
    m_graph.Render();
    EXPECT_EQ(Log(), "first later");

    // Queued on a list already drawn: not drawn, now or in the next frame.
    m_log.clear();
    first.QueueWhileDrawing(m_graph, &earlier);
    m_graph.Render();
    EXPECT_EQ(Log(), "first");
    m_log.clear();
    // With the tree unlinked, anything drawn by the next Render could only be a leftover entry.
    m_graph.End();
    m_graph.Render();
    EXPECT_EQ(Log(), "");
}

TEST_F(SceneGraphTest, EndUnlinksButDeletesNothing)
{
    // The nodes are on the heap and deleted by the test itself, which would be a double delete if
    // End freed them.
    KcSceneNode* a = new KcSceneNode;
    KcSceneNode* b = new KcSceneNode;
    m_graph.Add(a);
    m_graph.Add(b);
    m_graph.End();
    for (KcSceneNode* node : {a, b}) {
        EXPECT_EQ(node->ParentNode(), nullptr);
        EXPECT_EQ(node->NextSiblingNode(), nullptr);
        delete node;
    }
}

TEST_F(SceneGraphTest, RenderPositionBeyondTheListsIsNotQueued)
{
    cLoggingNode stray("stray", m_log, 64);
    m_graph.Add(&stray);
    m_graph.Render();
    EXPECT_EQ(Log(), "");
}

TEST_F(SceneGraphTest, AssignmentCopiesTheRootChannels)
{
    {
        cGameTime time(250);
        m_graph.Render();
    }
    // This graph is never rendered, so a pulse of 1.0 read through its root can only have come
    // from the assignment.
    KcSceneGraph other;
    cPassCounter added;
    other.Add(&added);
    other = m_graph;
    EXPECT_NEAR(added.ChannelValue(pulse1), 1.0f, 1e-6f);
    // The root's children stay where they were.
    EXPECT_NE(added.ParentNode(), nullptr);
    // The fixture ends only its own graph, so this one is unlinked by hand.
    other.End();
}

TEST_F(SceneGraphTest, FindCameraFromSceneSearchesDepthFirst)
{
    KcSceneNode root;
    KcCameraNode* shallow = new KcCameraNode;
    root.AddChild(shallow);
    KcSceneNode* group = new KcSceneNode;
    KcCameraNode* deep = new KcCameraNode;
    group->AddChild(deep);
    root.AddChild(group);  // first in the list: searched before the shallow camera
    EXPECT_EQ(KcSceneGraph::FindCameraFromScene(&root), deep);
    // The search starts with the node passed in, so a camera is its own result.
    EXPECT_EQ(KcSceneGraph::FindCameraFromScene(shallow), shallow);
    KcSceneNode bare;
    EXPECT_EQ(KcSceneGraph::FindCameraFromScene(&bare), nullptr);
}

TEST_F(SceneGraphTest, SingleNodeRenderDrawsTheNodeAloneAndLeavesNothingQueued)
{
    cLoggingNode node("node", m_log, 3);
    node.SetPosition({4, 0, 0});
    node.AddChild(new cLoggingNode("child", m_log, 3));
    // This overload draws just the given node with its world transform and skips the children. The
    // full frame further down shows that no entry for it was left on a list.
    m_graph.Render(&node);
    EXPECT_EQ(Log(), "node");
    EXPECT_EQ(node.m_engine_transform.m30, 4.0f);
    m_log.clear();
    m_graph.Render();
    EXPECT_EQ(Log(), "");
}
