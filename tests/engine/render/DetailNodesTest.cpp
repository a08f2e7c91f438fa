/*
 * Checks how a detail switch picks one of its levels, a plain box or nothing from the share of the
 * view it fills, and how a clip plane node limits its plane to certain display lists. Each test
 * builds a small node tree, runs it through one whole frame of the scene graph, and then reads the
 * choice back from the node or the draws from the recording device. Node sizes are computed
 * backwards from the wanted view fraction, so they depend on the same field of view the engine was
 * reset with. The clip plane test uses probe nodes that log the plane's state as they are drawn.
 */
#include "engine/render/DetailNodes.h"

#include "engine/render/ClipPlaneNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/render/Shader.h"
#include "support/ArchiveTesting.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingGraphicsResources.h"
#include "support/SceneTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;

// In radians. Both the engine reset and the radius computed in Switch use it, so the two must stay
// the same value.
const float fov = 0.7f;
const float depth = 100;

// Queues itself on its render position and logs whether the user clip plane
// was on when it was drawn and when it was prepared.
class cPlaneProbe : public KcSceneNode
{
public:
    cPlaneProbe(std::string name, unsigned position, std::vector<std::string>& log) : m_log(log)
    {
        SetName(name.c_str());
        SetRenderPosition(position);
    }
    // The copy shares the log of its source, because m_log is a reference. The log must therefore
    // outlive every probe.
    cPlaneProbe* Clone() const override { return new cPlaneProbe(*this); }
    void Prepare() override
    {
        // Read before the base class runs, so it holds the visibility the parents had settled by
        // then.
        m_visible_in_prepare = IsVisible();
        KcSceneNode::Prepare();
    }
    void Build(KcSceneGraph& graph) override { graph.PushOntoDisplayList(this); }
    void Render(KcGraphicsEngine& engine) override
    {
        m_log.push_back(std::string(Name()) + (engine.IsClipPlaneEnabled() ? "+" : "-"));
    }
    // Starts as false, which looks the same as a probe that was prepared while invisible. A test
    // needs another probe that reads true to show that Prepare ran.
    bool m_visible_in_prepare = false;

private:
    std::vector<std::string>& m_log;
};

class DetailNodesTest : public ::testing::Test
{
protected:
    DetailNodesTest() { KResetSceneEngine(fov); }
    ~DetailNodesTest() override { m_graph.End(); }

    // The selection and the recorded draws can still be read after End, which is when the tests
    // look at them.
    void Frame(KiSceneNode& node)
    {
        m_graph.Add(&node);
        m_graph.Render();
        m_graph.End();
    }

    // A switch straight ahead whose subtree spans the fraction d of the
    // field of view, with the levels given as (min, max), first in the
    // list first.
    std::unique_ptr<KcDetailSwitchNode> Switch(float d, std::vector<std::pair<float, float>> levels)
    {
        auto node = std::make_unique<KcDetailSwitchNode>();
        node->SetPosition({0, 0, depth});
        const float z = E::Instance().TransformWorldToCameraZ({0, 0, depth});
        // Runs backwards because AddChild puts a new child at the front. The first pair given thus
        // ends up as the first child, which the tests count as index 0.
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            KcDetailLevelNode* level = new KcDetailLevelNode;
            level->SetDetailRange(it->first, it->second);
            // Solves d = 2·atan(r / z) / fov for r. With z = 100 and d = 0.02 this is
            // 100·tan(0.007), about 0.7.
            level->SetRadius(z * std::tan(d * fov / 2));
            node->AddChild(level);
        }
        return node;
    }

    // Gives the place of the chosen level among the children, or -1 when no level was chosen.
    static int IndexOf(const KcDetailSwitchNode& node)
    {
        int i = 0;
        for (const KiSceneNode* child = node.FirstChildNode(); child; child = child->NextSiblingNode(), ++i) {
            if (child == node.SelectedLevel()) {
                return i;
            }
        }
        return -1;
    }

    KcRecordingDeviceScope m_device;
    KcSceneGraph m_graph;
    std::vector<std::string> m_log;
};

TEST_F(DetailNodesTest, ThresholdsChooseNothingTheBoxOrALevel)
{
    // The spans sit just either side of the limits: below 0.005 nothing is drawn, from there to
    // 0.015 the box, and above that a level. Only the level choice uses the span times the global
    // scale of 0.35.
    const struct
    {
        float span;
        bool box;
        int level;  // index of the chosen level, -1 none
    } cases[] = {
        {0.0049f, false, -1}, {0.0051f, true, -1},
        {0.0149f, true, -1},  {0.0151f, false, 0},  // 0.35 × 0.0151 lies in (0, 0.006]
        {0.02f, false, 1},  // 0.007
        {4.0f, false, 1},  // 1.4, clamped to 1
    };
    for (const auto& c : cases) {
        auto node = Switch(c.span, {{0, 0.006f}, {0.006f, 1}});
        Frame(*node);
        EXPECT_EQ(node->DrawsBox(), c.box) << c.span;
        EXPECT_EQ(IndexOf(*node), c.level) << c.span;
    }
}

TEST_F(DetailNodesTest, FirstMatchingLevelWinsAndTheLowerBoundIsExclusive)
{
    // The scaled span is 0.35, which lies in both ranges, so only the order of the children
    // decides.
    auto overlapping = Switch(1.0f, {{0.2f, 1}, {0, 1}});
    Frame(*overlapping);
    EXPECT_EQ(IndexOf(*overlapping), 0);

    // Scaled to 0: a level from 0 is not chosen.
    KcDetailSwitchNode::m_global_detail_scale = 0;
    auto zero = Switch(1.0f, {{0, 1}});
    Frame(*zero);
    // The scale is static and shared by all switches, so it is put back before any other test
    // relies on 0.35.
    KcDetailSwitchNode::m_global_detail_scale = 0.35f;
    EXPECT_EQ(zero->SelectedLevel(), nullptr);
    EXPECT_FALSE(zero->DrawsBox());

    KcDetailLevelNode level;
    // The minimum is above the maximum, so the level keeps its default range of 0 to 1.
    level.SetDetailRange(0.5f, 0.25f);  // refused
    EXPECT_EQ(level.Min(), 0.0f);
    EXPECT_EQ(level.Max(), 1.0f);
}

TEST_F(DetailNodesTest, HideChannelAtExactlyOneHidesEverything)
{
    // The span of 0.01 used below falls in the box range, so a missing box can only come from the
    // channel. The switch finds that channel on its parent, and 0.999 must not hide anything.
    for (float hide : {1.0f, 0.999f}) {
        KcSceneNode owner;
        owner.AddChannel("hide", hide);
        KcDetailSwitchNode* node = Switch(0.01f, {{0, 1}}).release();
        owner.AddChild(node);
        Frame(owner);
        EXPECT_EQ(node->DrawsBox(), hide != 1.0f) << hide;
    }
}

TEST_F(DetailNodesTest, CameraInsideTheSphereSeesTheWholeView)
{
    auto node = Switch(1.0f, {{0.5f, 1}});
    node->SetPosition({0, 0, 0});
    // Replaces the radius set by Switch. With a range starting at 0.5, the level is chosen only if
    // the view fraction exceeds 0.5 / 0.35, about 1.43.
    node->FirstChildNode()->SetRadius(5);
    Frame(*node);
    // y = 2·tan(fov/2): d = 2·atan(0.73)/0.7 ≈ 1.8, so 0.35·d ≈ 0.64.
    EXPECT_NE(node->SelectedLevel(), nullptr);
}

TEST_F(DetailNodesTest, BoxSurfaceIsTheSharedGreyBox)
{
    auto node = Switch(0.01f, {{0, 1}});
    // The surface exists only while some switch does, so the node has to be created first.
    auto* box = dynamic_cast<KcRecordingSurface*>(KcDetailSwitchNode::BoxSurface());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->NumVertices(), 8u);
    const std::vector<unsigned short> indices = {0, 1, 2, 0, 3, 1, 0, 2, 6, 4, 0, 6, 4, 6, 5, 7, 4, 5,
                                                 0, 4, 3, 7, 3, 4, 2, 1, 6, 6, 1, 5, 7, 5, 1, 3, 7, 1};
    EXPECT_EQ(box->Indices(), indices);
    // Six floats per vertex: the position, then a normal pointing out through the corner, with
    // components of 1/√3 ≈ 0.57735.
    EXPECT_EQ(box->Stride(), 6u);
    const std::vector<float>& v = box->Vertices();
    EXPECT_EQ(std::vector<float>(v.begin() + 6, v.begin() + 12),
              (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.57735f, 0.57735f, 0.57735f}));
    const KiShader* shader = box->Shader();
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->NumLayers(), 1u);
    EXPECT_EQ(shader->Layer(0)->Operator(), KiShader::cLayer::O_A);
    EXPECT_EQ(shader->Layer(0)->Tint(), KcColour(0.4f, 0.4f, 0.4f));
    EXPECT_TRUE(shader->Layer(0)->Flags().IsSet(2));

    // The box is drawn with the rows of the node's transform scaled.
    Frame(*node);
    ASSERT_TRUE(node->DrawsBox());
    ASSERT_EQ(m_device->SurfaceDraws().size(), 1u);
    EXPECT_EQ(m_device->SurfaceDraws()[0].m_p_surface, box);
    const float r = node->Radius();
    const E::tMatrix& m = E::Instance().LocalToWorld();
    // The three rows are scaled by different shares of the radius, while the translation in m32
    // stays unscaled.
    EXPECT_FLOAT_EQ(m.m00, 0.5f * r);
    EXPECT_FLOAT_EQ(m.m11, 0.4f * r);
    EXPECT_FLOAT_EQ(m.m22, 0.8f * r);
    EXPECT_FLOAT_EQ(m.m32, depth);

    std::unique_ptr<KcDetailSwitchNode> copy(node->Clone());
    node.reset();
    EXPECT_EQ(KcDetailSwitchNode::BoxSurface(), box);  // the copy still lives
    copy.reset();
    EXPECT_EQ(KcDetailSwitchNode::BoxSurface(), nullptr);
}

TEST_F(DetailNodesTest, LevelArchivesItsRange)
{
    KcDetailLevelNode level;
    // Neither bound is a default, so a range that was not stored would show up. Both are exact in
    // binary and can be compared with ==.
    level.SetDetailRange(0.25f, 0.5f);
    const std::vector<KcObject*> loaded =
        archive_testing::LoadWithClassMap(archive_testing::StoreWithClassMap({&level}), 1);
    std::unique_ptr<KcDetailLevelNode> back(dynamic_cast<KcDetailLevelNode*>(loaded[0]));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Min(), 0.25f);
    EXPECT_EQ(back->Max(), 0.5f);
}

TEST_F(DetailNodesTest, ClipPlaneBracketsTheModelListsOnly)
{
    KcClipPlaneNode clip;
    clip.SetPlane(tVector(0, 0, 50), KiSceneNode::tMatrix(KIdentity));  // keeps z ≥ 50
    for (auto [name, list] : {std::pair{"opaque", 11u}, {"glass", 12u}, {"flare", 20u}}) {
        clip.AddChild(new cPlaneProbe(name, list, m_log));
    }
    // Lies at z = 20, on the side the plane cuts away, while the other probes are moved to z = 60.
    auto* cut = new cPlaneProbe("cut", 11, m_log);
    cut->SetPosition({0, 0, 20});
    clip.AddChild(cut);
    for (KiSceneNode* child = clip.FirstChildNode(); child; child = child->NextSiblingNode()) {
        if (child != cut) {
            child->SetPosition({0, 0, 60});
        }
    }
    Frame(clip);
    // The plane is on for lists 11 and 12 and off again by list 20. Being invisible does not keep
    // the cut probe out of the list, since its Build queues it regardless.
    EXPECT_EQ(m_log, (std::vector<std::string>{"cut+", "opaque+", "glass+", "flare-"}));
    EXPECT_FALSE(cut->m_visible_in_prepare);
    EXPECT_TRUE(static_cast<cPlaneProbe*>(clip.FindChild("opaque"))->m_visible_in_prepare);
    EXPECT_EQ(clip.RenderPosition(), 11u);
    // The plane must not stay on after the frame, or it would cut whatever is drawn next.
    EXPECT_FALSE(E::Instance().IsClipPlaneEnabled());
    EXPECT_EQ(clip.Plane().d, -50.0f);

    m_log.clear();
    clip.Enable(false);
    // A disabled node keeps the position it was given, whereas the enabled one reported 11, the
    // list of the first probes it has to affect.
    clip.SetRenderPosition(3);
    Frame(clip);
    EXPECT_EQ(m_log, (std::vector<std::string>{"cut-", "opaque-", "glass-", "flare-"}));
    EXPECT_EQ(clip.RenderPosition(), 3u);
    EXPECT_TRUE(cut->m_visible_in_prepare);
}
}  // namespace
