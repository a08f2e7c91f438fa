/*
 * Checks what qcAsteroidAvatar does with its planet, its children and the planets avatar's list of
 * hidden planets. One test sends a node through a scene graph with a counting child to see which
 * passes reach it, then compares the list before and after a deletion; the other calls Prepare()
 * directly and looks at the planet's own avatar. The fixture creates the shared planets avatar for
 * each test and destroys it afterwards.
 */
#include <gtest/gtest.h>

#include "engine/render/SceneGraph.h"
#include "engine/utils/Registry.h"
#include "game/universe/Planet.h"
#include "game/visuals/AsteroidAvatar.h"
#include "game/visuals/PlanetsAvatar.h"
#include "support/GraphicsTesting.h"
#include "support/SceneTesting.h"

namespace
{
// A child that notes its passes.
class PassNode : public KcSceneNode
{
public:
    void Prepare() override
    {
        KcSceneNode::Prepare();
        ++m_prepared;
    }
    // Puts the child on the display list, so m_rendered would rise if the parent's build ever
    // reached it. That is what gives the later zero its meaning.
    void Build(KcSceneGraph& graph) override { graph.PushOntoDisplayList(this); }
    void Render(KcGraphicsEngine&) override { ++m_rendered; }

    int m_prepared = 0;
    int m_rendered = 0;
};

class AsteroidAvatarTest : public ::testing::Test
{
protected:
    AsteroidAvatarTest()
    {
        qcPlanetsAvatar::Create();
        KResetSceneEngine();
    }
    ~AsteroidAvatarTest() override { qcPlanetsAvatar::Destroy(); }

    KcRecordingDeviceScope m_device;
};

TEST_F(AsteroidAvatarTest, MadeByClassNameItDrawsNothingAndFreesItsPlanet)
{
    auto* node = dynamic_cast<qcAsteroidAvatar*>(KcRegistry::Instance().CreateInstance(KcString("qcAsteroidAvatar")));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->Planet(), nullptr);
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 0u);
    auto* child = new PassNode;
    node->AddChild(child);
    KcSceneGraph graph;
    graph.Add(node);
    graph.Render();
    graph.Render();
    graph.End();
    EXPECT_EQ(child->m_prepared, 2);
    EXPECT_EQ(child->m_rendered, 0);
    // Removing a node the planets avatar never held changes nothing.
    qcPlanet other;
    qcAsteroidAvatar held(&other);
    // A node given a planet from outside is listed on construction, unlike the one that brought
    // its own planet.
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 1u);
    delete node;
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets().Count(), 1u);
    EXPECT_EQ(qcPlanetsAvatar::Instance()->HiddenPlanets()[0], &held);
}

TEST_F(AsteroidAvatarTest, APlanetWithAnAvatarHasItPlacedEachFrame)
{
    qcPlanet planet;
    planet.SetRadius(50);
    planet.SetPosition(KcGenericVector<double>(10, 20, 30));
    auto* avatar = new KcSceneNode;
    planet.AttachAvatar(avatar);
    qcAsteroidAvatar node(&planet);
    node.Prepare();
    EXPECT_EQ(avatar->Position(), KiSceneNode::tVector(10, 20, 30));
    // Without an avatar to place, Prepare() has to cope with null and must not make one.
    qcPlanet bare;
    qcAsteroidAvatar plain(&bare);
    plain.Prepare();
    EXPECT_EQ(bare.Avatar(), nullptr);
}
}  // namespace
