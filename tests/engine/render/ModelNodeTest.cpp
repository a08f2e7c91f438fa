/*
 * Loads made model fixtures into model nodes and checks how the nodes are listed, drawn, aged and
 * copied, and how their channels drive the model. Nodes that load the same model share its
 * surfaces and shader layers, so morph weights and alphas are read from the model after a frame
 * and show what the last node drawn has written. Frame() advances the clock by a fixed step and
 * renders one tree.
 */
#include "engine/render/ModelNode.h"

#include "engine/render/DetailNodes.h"
#include "engine/render/Model.h"
#include "engine/render/SceneGraph.h"
#include "engine/resources/ResourceManager.h"
#include "support/GraphicsTesting.h"
#include "support/MadeModels.h"
#include "support/RecordingGraphicsResources.h"
#include "support/SceneTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const KcMapKey<KcString> thrust(KcString("thrust"));

class ModelNodeTest : public KcMadeModelsTest
{
protected:
    ModelNodeTest() { KResetSceneEngine(); }
    ~ModelNodeTest() override
    {
        m_graph.End();
        // The engine's state may still hold a texture, and the purge removes only what nothing
        // holds, so the release comes first.
        KReleaseEngineTexture();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    // A node in front of the camera with the fixture's model.
    std::unique_ptr<KcModelNode> Node(const char* fixture)
    {
        auto node = std::make_unique<KcModelNode>();
        // A failed load is reported but the node is still returned, so a test that needs the model
        // has to check Model() itself.
        EXPECT_TRUE(node->LoadModel(KcString("model:/models/") + fixture)) << fixture;
        node->SetPosition({0, 0, 10});
        return node;
    }

    void Frame(KiSceneNode& node)
    {
        m_frames.Tick();
        m_graph.Add(&node);
        m_graph.Render();
        m_graph.End();
    }

    KcRecordingDeviceScope m_device;
    // 100 ms a frame, so a node that is drawn ages by 0.1 per frame.
    KcGameFrames m_frames{100};
    KcSceneGraph m_graph;
};

TEST_F(ModelNodeTest, ListAndRadiusFollowTheModel)
{
    const struct
    {
        const char* fixture;
        unsigned list;
    } cases[] = {{"merge", 11}, {"order", 12}};  // the loader puts translucent surfaces last
    for (const auto& c : cases) {
        auto node = Node(c.fixture);
        ASSERT_NE(node->Model(), nullptr);
        EXPECT_EQ(node->RenderPosition(), c.list) << c.fixture;
        EXPECT_EQ(node->Radius(), node->Model()->Radius()) << c.fixture;
    }
}

TEST_F(ModelNodeTest, VisibleModelIsDrawnAndAgesWhilePrepared)
{
    auto node = Node("order");
    Frame(*node);
    Frame(*node);
    EXPECT_NEAR(node->Age(), 0.2f, 1e-5f);
    // Each frame draws every surface once: four surfaces over two frames make eight draws.
    EXPECT_EQ(m_device->SurfaceDraws().size(), 2 * node->Model()->Surfaces().Count());

    // Clears the draws of the first two frames, which would hide whether this one drew anything.
    m_device->Forget();
    node->SetPosition({0, 0, -50});  // behind the camera
    Frame(*node);
    EXPECT_TRUE(m_device->SurfaceDraws().empty());

    // A node without a model goes through the same frame and draws nothing.
    KcModelNode empty;
    empty.SetPosition({0, 0, 10});
    Frame(empty);
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
}

// The morph channel keeps the envelope's value at the node's age.
TEST_F(ModelNodeTest, EnvelopeDrivesTheMorphWeight)
{
    auto node = Node("morph-glow");
    KcModel* model = node->Model();
    ASSERT_EQ(model->MorphChannels().Count(), 1u);
    auto& surface = dynamic_cast<KcRecordingSurface&>(*model->Surfaces()[0]);
    // Five frames bring the node to an age of about 0.5, where the envelope has left zero.
    for (int i = 0; i < 5; ++i) {
        Frame(*node);
    }
    const float expected = model->MorphChannels()[0].m_envelope.GetValue(node->Age());
    EXPECT_GT(expected, 0.0f);
    EXPECT_NEAR(surface.Weight(0), expected, 1e-5f);
    // The node also offers the value as a channel under the name of the morph channel.
    EXPECT_NEAR(node->ChannelValue(KcMapKey<KcString>(model->MorphChannels()[0].m_name)), expected, 1e-6f);
}

TEST_F(ModelNodeTest, CopyDrivesTheSameWeightsAndAlphas)
{
    KcSceneNode parent;
    parent.AddChannel("thrust", 0.6f);
    // Kept as plain pointers because each node passes to the parent in AddChild() and back to the
    // test in RemoveChild().
    KcModelNode* original = Node("morph-glow").release();
    // Copied before any frame, so both nodes start at the same age and reach the same one after
    // three frames each.
    KcModelNode* copy = original->Clone();
    KcModel* model = original->Model();
    ASSERT_EQ(copy->Model(), model);
    auto& surface = dynamic_cast<KcRecordingSurface&>(*model->Surfaces()[0]);
    ASSERT_EQ(model->LayerChannels().Count(), 1u);
    const KiShader::cLayer* layer = model->LayerChannels()[0].m_p_layer;
    ASSERT_NE(layer, nullptr);

    // Each drawn alone for the same frames: the shared surface and layer
    // end up the same.
    float weights[2], alphas[2];
    KcModelNode* nodes[2] = {original, copy};
    for (int n = 0; n < 2; ++n) {
        parent.AddChild(nodes[n]);
        parent.SetChannelValue("thrust", 0.6f);
        for (int i = 0; i < 3; ++i) {
            Frame(parent);
        }
        weights[n] = surface.Weight(0);
        alphas[n] = layer->Alpha();
        parent.RemoveChild(nodes[n]);
        parent.SetChannelValue("thrust", 0.25f);
    }
    EXPECT_GT(weights[0], 0.0f);
    // Compared exactly: the same envelope read at the same age has to give the same bits.
    EXPECT_EQ(weights[1], weights[0]);
    EXPECT_NEAR(alphas[0], 0.6f, 1e-6f);
    EXPECT_EQ(alphas[1], alphas[0]);
    delete original;
    delete copy;
}

// Models straight from the tree; detail levels below full detail are left
// out with everything below them.
TEST_F(ModelNodeTest, RenderModelSkipsLevelsBelowFullDetail)
{
    KcSceneNode root;
    KcDetailLevelNode* low = new KcDetailLevelNode;
    // The range ends at 0.5, short of full detail, so this branch and the model under it are left
    // out.
    low->SetDetailRange(0, 0.5f);
    KcDetailLevelNode* full = new KcDetailLevelNode;
    KcModelNode* models[3] = {Node("merge").release(), Node("merge").release(), Node("merge").release()};
    low->AddChild(models[0]);
    full->AddChild(models[1]);
    // A depth of its own, 7 against 10 for the others, tells from the engine's matrix which model
    // was drawn last.
    models[1]->SetPosition({0, 0, 7});
    root.AddChild(low);
    root.AddChild(models[2]);
    root.AddChild(full);  // first in the list: drawn first
    const unsigned per_model = models[0]->Model()->Surfaces().Count();
    KcSceneGraph::RenderModel(&root, KcGraphicsEngine::Instance());
    // Two of the three models, all loaded from the same fixture and so with the same number of
    // surfaces.
    EXPECT_EQ(m_device->SurfaceDraws().size(), 2 * per_model);
    EXPECT_EQ(KcGraphicsEngine::Instance().LocalToWorld().m32, 10.0f);  // the last drawn, models[2]
}

// Evaluators kept from an earlier model with more channels are not used.
TEST_F(ModelNodeTest, OnlyTheCurrentModelsChannelsAreDriven)
{
    auto node = Node("morph-glow");
    KcModel* glow = node->Model();
    const KiShader::cLayer* layer = glow->LayerChannels()[0].m_p_layer;
    // A mark on the shared layer: it stays at 0.5 unless something drives the layer.
    const_cast<KiShader::cLayer*>(layer)->SetAlpha(0.5f);
    // The layer pointer is still read after this, so the first model has to outlive the node's use
    // of it; the purge comes only in the fixture's destructor.
    ASSERT_TRUE(node->LoadModel("model:/models/order"));
    // An evaluator left from the first model would write this 1.0 over the 0.5.
    node->AddChannel("thrust", 1.0f);
    Frame(*node);
    EXPECT_EQ(layer->Alpha(), 0.5f);
}
}  // namespace
