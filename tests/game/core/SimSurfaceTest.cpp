// Surface points of a sim's avatar, on models the tests' TMO writer makes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/DetailNodes.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "game/core/Sim.h"
#include "support/GraphicsTesting.h"
#include "support/MadeModels.h"
#include "support/RecordingGraphicsResources.h"
#include "support/SceneTesting.h"

namespace
{
typedef KcGenericVector<float> tVector;

// The device is a member, so it exists before the constructor body resets the scene engine and is
// still there when the destructor purges the resources.
class SimSurfaceTest : public KcMadeModelsTest
{
protected:
    SimSurfaceTest() { KResetSceneEngine(); }
    ~SimSurfaceTest() override { KPurgeTestResources(); }

    // The sim's avatar holds the fixture's model, moved along x.
    static void GiveModel(qiSim& sim, const char* fixture, KiSceneNode* parent = nullptr)
    {
        KcModelNode* node = new KcModelNode();
        // A failed ASSERT here ends only this helper, not the calling test, which goes on without
        // the model.
        ASSERT_TRUE(node->LoadModel(KcString("model:/models/") + fixture)) << fixture;
        // The shift tells world coordinates from model ones: a point left in the model's own space
        // would miss the ranges the tests expect.
        node->SetPosition(tVector(100, 0, 0));
        if (!sim.Avatar())
            sim.AttachAvatar(new KcSceneNode());
        (parent ? parent : sim.Avatar())->AddChild(node);
    }

    // The meshes of the sim's one model.
    static const KcArray<KiSurface*>& Meshes(const qiSim& sim)
    {
        // Both arrays are static because the function returns a reference. The list is cleared
        // before each search, or models of an earlier sim would be counted too. The sim must
        // already have an avatar.
        static qiSim::tModelArray models;
        static const KcArray<KiSurface*> none;
        models.Clear(false);
        qiSim::FindModels(*sim.Avatar(), models);
        if (models.Count() != 1) {
            ADD_FAILURE() << models.Count() << " models";
            return none;
        }
        return models[0].m_p_model->Surfaces();
    }

    KcRecordingDeviceScope m_device{640, 480};
};

TEST_F(SimSurfaceTest, APointIsAVertexOfTheModelWithItsNormalInWorldAxes)
{
    qiSim sim;
    GiveModel(sim, "order");
    ASSERT_GT(Meshes(sim).Count(), 0u);
    EXPECT_EQ(Meshes(sim)[0]->NumVertices(), 3u);
    // Draws may land on different vertices, so the limits have to hold for each of twenty.
    for (int draw = 0; draw < 20; ++draw) {
        tVector point, normal;
        ASSERT_TRUE(sim.FindSurfacePoint(point, normal));
        EXPECT_GE(point.x, 100.0f);
        EXPECT_LE(point.x, 107.0f);
        EXPECT_EQ(point.z, 0.0f) << "the triangles lie in z = 0";
        EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    }
    tVector point, normal;
    // The probe is about 0.11 from the vertex at 105, inside the reach of 0.2, and the vertex
    // itself is returned rather than the probe. The second probe is about 0.71 from that vertex
    // and finds none.
    ASSERT_TRUE(sim.FindSurfacePointNear(tVector(104.9f, 0.05f, 0), 0.2f, point, normal));
    EXPECT_EQ(point, tVector(105, 0, 0));
    EXPECT_FALSE(sim.FindSurfacePointNear(tVector(104.5f, 0.5f, 0), 0.2f, point, normal));
}

// The model reader drops a mesh of no vertices, so such a model has none.
TEST_F(SimSurfaceTest, AModelWithoutVerticesGivesNoPoint)
{
    qiSim sim;
    GiveModel(sim, "zero-vertices");
    ASSERT_EQ(Meshes(sim).Count(), 0u);
    tVector point, normal;
    for (int draw = 0; draw < 5; ++draw)
        EXPECT_FALSE(sim.FindSurfacePoint(point, normal));
    // The search is centred on the model's own position, so distance is not what makes it fail.
    EXPECT_FALSE(sim.FindSurfacePointNear(tVector(100, 0, 0), 10, point, normal));
}

TEST_F(SimSurfaceTest, TheTopDetailLevelIsLeftOut)
{
    qiSim sim;
    sim.AttachAvatar(new KcSceneNode());
    KcDetailLevelNode* top = new KcDetailLevelNode();
    sim.Avatar()->AddChild(top);
    GiveModel(sim, "order", top);
    tVector point, normal;
    // The model hangs under a detail node whose range was never set, which counts as the top
    // level, so there is nothing to pick from. The same model under a node with the range 0 to 0.5
    // does give a point.
    EXPECT_FALSE(sim.FindSurfacePoint(point, normal));
    KcDetailLevelNode* lower = new KcDetailLevelNode();
    lower->SetDetailRange(0, 0.5f);
    sim.Avatar()->AddChild(lower);
    GiveModel(sim, "order", lower);
    EXPECT_TRUE(sim.FindSurfacePoint(point, normal));
}
}  // namespace
