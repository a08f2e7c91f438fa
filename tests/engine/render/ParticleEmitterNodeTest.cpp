/*
 * Follows an emitter node from its three template URLs, through frames of a small scene graph, to
 * its removal from the tree. Node() sets the emitter, dynamics and draw properties and hangs the
 * node under m_root; RenderFrame() advances the clock, then adds, renders and ends the graph. The
 * logging draw object and the probe nodes write to one shared log, whose order shows which passes
 * ran and from which display list. The tests read that log together with the state of the node's
 * emitter.
 */
#include "engine/render/ParticleEmitterNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/ParticleDynamics.h"
#include "engine/render/SceneGraph.h"

#include <memory>
#include <string>
#include <vector>

#include "ParticleTesting.h"

namespace
{
typedef KcGenericVector<float> tVector;

// The log is a function static because the draw object is created from a template by class name
// and so cannot be handed a log of its own.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A draw object on display list 30 that logs each batch.
class cLoggingDraw : public KiParticleDraw
{
    KM_DECLARE_CLASS(cLoggingDraw);

public:
    cLoggingDraw* Clone() const override { return new cLoggingDraw(*this); }
    float Radius() const override { return 1.0f; }
    KcColour Colour() const override { return KcColour::White(); }
    // One entry is written per batch, with the particle count, so the log shows both whether an
    // emitter was drawn and how many particles it had.
    void OnDisplay(const void*, unsigned count) const override
    {
        Log().push_back("particles " + std::to_string(count));
    }
    unsigned RenderOrder() const override { return 30; }
};

KM_DEFINE_CLASS(cLoggingDraw, KiParticleDraw);

// Logs its passes under its name, drawn from its list.
class cProbeNode : public KcSceneNode
{
public:
    cProbeNode(const char* name, unsigned position)
    {
        SetName(name);
        SetRenderPosition(position);
    }
    cProbeNode* Clone() const override { return new cProbeNode(*this); }
    void Prepare() override
    {
        Log().push_back(std::string("prepare ") + Name().CString());
        KcSceneNode::Prepare();
    }
    void Build(KcSceneGraph& graph) override
    {
        Log().push_back(std::string("build ") + Name().CString());
        // Without this push the node would be built but not rendered, since Render() is reached
        // through the display list.
        graph.PushOntoDisplayList(this);
        KcSceneNode::Build(graph);
    }
    void Render(KcGraphicsEngine&) override { Log().push_back(std::string("render ") + Name().CString()); }
};

// Nodes under a root of the test's, in the shared engine's camera at the
// origin looking along +z.
class ParticleEmitterNodeTest : public KcParticleFixture
{
protected:
    void SetUp() override
    {
        KcParticleFixture::SetUp();
        KLookAlongZ(1.0f, 10000.0f);
        // The log outlives a test, so entries left by the previous one have to go.
        Log().clear();
        // A time of 0 means the emitter does not run out; 0.15 lasts one and a half frames of 0.1
        // s.
        m_emitter = Template("emitter", "KcParticleEmitter", "time=0\r\n");
        m_finite = Template("finite", "KcParticleEmitter", "time=0.15\r\n");
        m_fixed = Template("fixed", "KcParticleEmitter", "time=0\r\nfixed_particles=1\r\n");
        // Equal minimum and maximum values take chance out of the counts: 100 births a second over
        // a 0.1 s frame give 10 particles, which is the number the log checks expect.
        m_dynamics = Template("dynamics", "KcParticleDynamics",
                              "min_birth_rate=100\r\nmax_birth_rate=100\r\nmin_lifetime=0.25\r\nmax_lifetime=0.25\r\n");
        m_draw = Template("draw", "cLoggingDraw");
    }

    // The node is assembled by SetProperties() and then belongs to the tree under m_root, so
    // callers don't delete the returned pointer.
    KcParticleEmitterNode* Node(const std::string& emitter, const std::string& dynamics, const std::string& draw)
    {
        auto* node = new KcParticleEmitterNode();
        KcObject::PropertyValues values;
        values[KcString("emitter")] = KcValue(KcString(emitter.c_str()));
        values[KcString("dynamics")] = KcValue(KcString(dynamics.c_str()));
        values[KcString("draw")] = KcValue(KcString(draw.c_str()));
        node->SetProperties(values);
        node->SetPosition(tVector(0, 0, 20));
        m_root.AddChild(node);
        return node;
    }
    void RenderFrame()
    {
        Frame();
        m_graph.Add(&m_root);
        m_graph.Render();
        m_graph.End();
    }

    std::string m_emitter, m_finite, m_fixed, m_dynamics, m_draw;
    KcSceneNode m_root;
    KcSceneGraph m_graph;
};

TEST_F(ParticleEmitterNodeTest, TheNodeAssemblesTheThreeObjects)
{
    KcParticleEmitterNode* node = Node(m_emitter, m_dynamics, m_draw);
    ASSERT_NE(node->Emitter(), nullptr);
    ASSERT_NE(node->Emitter()->Dynamics(), nullptr);
    EXPECT_EQ(node->Emitter()->Dynamics()->Owner(), node);
    EXPECT_TRUE(node->Emitter()->Dynamics()->IsActive());
    EXPECT_NE(node->Emitter()->Draw(), nullptr);
    // The node takes its display list from the draw object, whose RenderOrder() is 30.
    EXPECT_EQ(node->RenderPosition(), 30u);
    EXPECT_TRUE(node->IsActive());
}

TEST_F(ParticleEmitterNodeTest, MissingPartsLeaveAnInertNode)
{
    // An empty draw URL, a dynamics template in the emitter's place and a draw template in the
    // dynamics' place each leave the node without an emitter. It then reports itself inactive and
    // stays on list 21.
    EXPECT_EQ(Node(m_emitter, m_dynamics, "")->Emitter(), nullptr);
    EXPECT_EQ(Node(m_dynamics, m_dynamics, m_draw)->Emitter(), nullptr);
    KcParticleEmitterNode* without_dynamics = Node(m_emitter, m_draw, m_draw);
    EXPECT_EQ(without_dynamics->Emitter(), nullptr);
    EXPECT_FALSE(without_dynamics->IsActive());
    EXPECT_EQ(without_dynamics->RenderPosition(), 21u);
    RenderFrame();
    // Although inactive, the three nodes are still in the tree after a frame, so being inert does
    // not lead to removal.
    EXPECT_EQ(m_root.ChildCount(), 3u);
}

TEST_F(ParticleEmitterNodeTest, AWrongDrawTemplateStillBeginsTheEmitter)
{
    // Here the draw URL loads an object of another kind. Unlike an empty URL, that costs the node
    // just its draw object: the emitter is kept, begun and ticked.
    KcParticleEmitterNode* node = Node(m_emitter, m_dynamics, m_dynamics);
    ASSERT_NE(node->Emitter(), nullptr);
    EXPECT_EQ(node->Emitter()->Draw(), nullptr);
    EXPECT_TRUE(node->Emitter()->Dynamics()->IsActive());
    RenderFrame();
    EXPECT_GT(node->Emitter()->Dynamics()->ActiveParticles(), 0u);
}

TEST_F(ParticleEmitterNodeTest, TheEmitterIsDrawnFromItsDrawObjectsList)
{
    Node(m_emitter, m_dynamics, m_draw);
    m_root.AddChild(new cProbeNode("29", 29));
    m_root.AddChild(new cProbeNode("31", 31));
    RenderFrame();
    std::vector<std::string> drawn;
    for (const std::string& entry : Log()) {
        // rfind() with position 0 tests for a prefix, so this keeps the render and particle
        // entries and drops those of the earlier passes.
        if (entry.rfind("prepare", 0) != 0 && entry.rfind("build", 0) != 0) {
            drawn.push_back(entry);
        }
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"render 29", "particles 10", "render 31"}));
}

TEST_F(ParticleEmitterNodeTest, AnEternalEmitterKeepsItsNode)
{
    KcParticleEmitterNode* node = Node(m_emitter, m_dynamics, m_draw);
    node->Emitter()->End();
    // Twenty frames are 2 s, far beyond the 0.25 s lifetime, so no particle is left; the node
    // stays because its emitter has no end time.
    for (int i = 0; i < 20; ++i) {
        RenderFrame();
    }
    EXPECT_EQ(m_root.FirstChildNode(), node);
    EXPECT_TRUE(node->IsActive());
}

TEST_F(ParticleEmitterNodeTest, AFiniteEmitterDeletesItsNodeOnceItsParticlesAreGone)
{
    KcParticleEmitterNode* node = Node(m_finite, m_dynamics, m_draw);
    // This sibling follows the node in the tree and shows that removing the node during a frame
    // does not make the walk skip the next child.
    m_root.AddChild(new cProbeNode("after", 5));
    // 0.15 s of births end in the second frame; the particles live 0.25 s.
    RenderFrame();
    Log().clear();
    RenderFrame();
    EXPECT_FALSE(node->Emitter()->Dynamics()->IsActive());
    EXPECT_TRUE(node->IsActive());
    EXPECT_EQ(Log(), (std::vector<std::string>{"prepare after", "build after", "render after", "particles 10"}));
    RenderFrame();
    EXPECT_EQ(m_root.ChildCount(), 2u);
    // Three ticks of 0.1 s exceed the 0.25 s lifetime, so the last particles die in this third
    // frame. The node turns inactive now but leaves the tree in the next frame, so node must not
    // be used after that.
    EXPECT_EQ(node->Emitter()->Dynamics()->ActiveParticles(), 0u);
    EXPECT_FALSE(node->IsActive());
    Log().clear();
    RenderFrame();
    ASSERT_EQ(m_root.ChildCount(), 1u);
    EXPECT_EQ(std::string(m_root.FirstChildNode()->Name().CString()), "after");
    EXPECT_EQ(Log(), (std::vector<std::string>{"prepare after", "build after", "render after"}));
}

TEST_F(ParticleEmitterNodeTest, ADistantEmitterTicksButIsNotDrawn)
{
    // Fixed particles are stored relative to their emitter, so the far node's radius stays small.
    // World-space particles would have a radius reaching from the origin out to z = 9000.
    KcParticleEmitterNode* near_node = Node(m_fixed, m_dynamics, m_draw);
    KcParticleEmitterNode* far_node = Node(m_fixed, m_dynamics, m_draw);
    far_node->SetPosition(tVector(0, 0, 9000));
    RenderFrame();
    // Just one batch is logged, the near node's, yet the far emitter also has its 10 particles:
    // ticking does not depend on being drawn.
    EXPECT_EQ(Log(), std::vector<std::string>{"particles 10"});
    EXPECT_EQ(far_node->Emitter()->Dynamics()->ActiveParticles(), 10u);
    EXPECT_EQ(near_node->Emitter()->Position(), tVector(0, 0, 20));
    EXPECT_EQ(far_node->Emitter()->Position(), tVector(0, 0, 9000));
    EXPECT_GT(far_node->Radius(), 1.0f);
}

TEST_F(ParticleEmitterNodeTest, ACopyBeginsAnEmitterOfItsOwn)
{
    KcParticleEmitterNode* node = Node(m_emitter, m_dynamics, m_draw);
    RenderFrame();
    // The copy is not put under m_root, so the unique_ptr owns it. It gets an emitter already
    // begun but with no particles, and its dynamics name the copy as owner.
    std::unique_ptr<KcParticleEmitterNode> copy(node->Clone());
    ASSERT_NE(copy->Emitter(), nullptr);
    EXPECT_NE(copy->Emitter(), node->Emitter());
    EXPECT_EQ(copy->Emitter()->Dynamics()->Owner(), copy.get());
    EXPECT_TRUE(copy->Emitter()->Dynamics()->IsActive());
    EXPECT_EQ(copy->Emitter()->Dynamics()->ActiveParticles(), 0u);
    EXPECT_NE(copy->Emitter()->Draw(), nullptr);
    std::unique_ptr<KcParticleEmitterNode> inert_copy(Node(m_emitter, m_dynamics, "")->Clone());
    EXPECT_EQ(inert_copy->Emitter(), nullptr);
}

TEST_F(ParticleEmitterNodeTest, CreateKeepsOnlyEmitterNodes)
{
    const std::string node_url = Template("node", "KcParticleEmitterNode",
                                          "emitter=" + m_emitter + "\r\ndynamics=" + m_dynamics + "\r\ndraw=" + m_draw);
    std::unique_ptr<KcParticleEmitterNode> node(KcParticleEmitterNode::Create(node_url.c_str()));
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->Emitter(), nullptr);
    // The template exists but describes an emitter, not a node, so Create() returns null instead
    // of an object of the wrong kind.
    EXPECT_EQ(KcParticleEmitterNode::Create(m_emitter.c_str()), nullptr);
}

TEST_F(ParticleEmitterNodeTest, AFeedbackNodesChildrenAreBuiltButNotPrepared)
{
    const std::string url =
        Template("feedback", "KcFeedbackNode", "url=ini:/effects/rumble\r\ngain=0.5\r\neternal=1\r\n");
    KcFeedbackNode* feedback = static_cast<KcFeedbackNode*>(KiSceneNode::Create(KcString(url.c_str())));
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->Property("gain").Float(), 0.5f);
    // SetGain() changes the running value and leaves the property at the 0.5 that was loaded.
    feedback->SetGain(1.0f);
    EXPECT_EQ(feedback->Property("gain").Float(), 0.5f);
    feedback->AddChild(new cProbeNode("child", 4));
    m_root.AddChild(feedback);
    RenderFrame();
    // The missing "prepare child" entry is the point: the feedback node does not pass Prepare() on
    // to its children, though it does pass on Build().
    EXPECT_EQ(Log(), (std::vector<std::string>{"build child", "render child"}));
    std::unique_ptr<KcFeedbackNode> copy(feedback->Clone());
    EXPECT_EQ(copy->Property("url").String(), KcString("ini:/effects/rumble"));
    EXPECT_TRUE(copy->Property("eternal").Bool());
}

}  // namespace
