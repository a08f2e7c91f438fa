/*
 * Renders whole frames of light and camera nodes and checks what they set in the engine. Frame()
 * advances the clock, adds the probe and the given nodes, and renders; the probe copies the
 * engine's light list while the frame is being drawn, because the caller's own lights are put back
 * afterwards. The camera, by contrast, is read from the engine after the frame. The engine is one
 * shared instance, so the fixture resets it before each test.
 */
#include "engine/render/LightNode.h"

#include "engine/render/CameraNode.h"
#include "engine/render/SceneGraph.h"
#include "support/GraphicsTesting.h"
#include "support/SceneTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;

// Draws last and notes the engine's light list as the render pass sees it.
class cLightProbe : public KcSceneNode
{
public:
    cLightProbe() { SetRenderPosition(63); }
    cLightProbe* Clone() const override { return new cLightProbe(*this); }
    // Queued without any visibility test, so the probe runs even in a frame that has nothing else
    // to draw.
    void Build(KcSceneGraph& graph) override { graph.PushOntoDisplayList(this); }
    void Render(KcGraphicsEngine& engine) override
    {
        // Copies the lights by value, since the engine's list changes once the frame is over.
        // assign() also drops what an earlier frame left, so a frame without lights leaves an
        // empty list.
        m_lights.assign(engine.Lights().m_lights, engine.Lights().m_lights + engine.Lights().m_count);
    }
    std::vector<E::sLight> m_lights;
};

class LightNodeTest : public ::testing::Test
{
protected:
    LightNodeTest() { KResetSceneEngine(); }
    // Ends the graph before the members go: the probe is declared after the graph and so is
    // destroyed first.
    ~LightNodeTest() override { m_graph.End(); }

    // One frame of the nodes with the probe.
    void Frame(std::initializer_list<KiSceneNode*> nodes)
    {
        m_frames.Tick();
        m_graph.Add(&m_probe);
        for (KiSceneNode* node : nodes) {
            m_graph.Add(node);
        }
        m_graph.Render();
        m_graph.End();
    }

    KcRecordingDeviceScope m_device;
    KcGameFrames m_frames;
    KcSceneGraph m_graph;
    cLightProbe m_probe;
};

TEST_F(LightNodeTest, LightWithoutIntensityKeysAddsNothing)
{
    KcLightNode light;
    Frame({&light});
    EXPECT_FALSE(light.IsActive());
    EXPECT_TRUE(m_probe.m_lights.empty());
}

TEST_F(LightNodeTest, ActiveLightIsColouredByItsIntensityAndPlacedByItsNode)
{
    KcSceneNode parent;
    parent.SetPosition({1, 2, 3});
    KcLightNode* light = new KcLightNode;
    KcEnvelope intensity;
    intensity.AddKeyframe(0, 2.0f, false);
    light->SetIntensity(intensity);
    light->SetColour(KcColour(0.5f, 0.5f, 0.5f));
    light->SetOrientation(KiSceneNode::tMatrix(0, 0, 1, 0, 1, 0, -1, 0, 0));  // z axis along -x
    parent.AddChild(light);
    Frame({&parent});
    ASSERT_EQ(m_probe.m_lights.size(), 1u);
    const E::sLight& added = m_probe.m_lights[0];
    // The colour times the intensity: 0.5 * 2 = 1 in each channel.
    EXPECT_EQ(added.m_colour, KcColour(1.0f, 1.0f, 1.0f));
    // The light has no position of its own, so this is the parent's.
    EXPECT_EQ(added.m_position, tVector(1, 2, 3));
    EXPECT_EQ(added.m_direction, tVector(-1, 0, 0));
    EXPECT_EQ(added.m_type, E::sLight::LT_Point);
    EXPECT_EQ(added.m_range, 100.0f);

    // The intensity keys are still there; disabling alone has to take the light out.
    light->Enable(false);
    Frame({&parent});
    EXPECT_TRUE(m_probe.m_lights.empty());
}

TEST_F(LightNodeTest, CallersLightsComeBackAfterTheFrame)
{
    E& engine = E::Instance();
    E::sLight own;
    own.m_colour = KcColour(0.25f, 0.5f, 0.75f);
    // Added outside any frame, as a caller with its own lights would do.
    engine.AddLight(own);
    KcLightNode light;
    light.SetIntensity([] {
        KcEnvelope e;
        e.AddKeyframe(0, 1.0f, false);
        return e;
    }());
    Frame({&light});
    // The scene's light alone during the frame; the caller's one after it.
    ASSERT_EQ(m_probe.m_lights.size(), 1u);
    EXPECT_EQ(m_probe.m_lights[0].m_colour, KcColour(1.0f, 1.0f, 1.0f));
    // A count of one also shows that the scene's light did not stay behind.
    ASSERT_EQ(engine.Lights().m_count, 1u);
    EXPECT_EQ(engine.Lights().m_lights[0].m_colour, own.m_colour);
}

TEST_F(LightNodeTest, CameraNodeSetsTheCameraFromItsWorldTransform)
{
    KcSceneNode parent;
    parent.SetPosition({0, 0, 5});
    KcCameraNode* camera = new KcCameraNode;
    camera->SetOrientation(KiSceneNode::tMatrix(0, 0, -1, 0, 1, 0, 1, 0, 0));  // looking along +x
    parent.AddChild(camera);
    Frame({&parent});
    const E::sCamera& set = E::Instance().Camera();
    // The zoom factor of 10 enters as 1/10: 2 * atan(0.1) = 0.19934, and times 4/3 that is
    // 0.26578. The next check pins the number apart from the formula.
    EXPECT_NEAR(set.m_field_of_view, 2 * std::atan(0.1f) * 4 / 3, 1e-6f);
    EXPECT_NEAR(set.m_field_of_view, 0.2658f, 1e-4f);
    EXPECT_EQ(set.m_eye, tVector(0, 0, 5));
    EXPECT_NEAR(set.m_forward.x, 1, 1e-6f);
    EXPECT_NEAR(set.m_up.y, 1, 1e-6f);

    std::unique_ptr<KcCameraNode> copy(camera->Clone());
    EXPECT_EQ(copy->ZoomFactor(), 10.0f);
}
}  // namespace
