/*
 * Checks electric bolts that run along the edges of a model, first the particle dynamics alone and
 * then the avatar that puts them on a sim. AddEdges collects usable edges, Spawn places bolts of
 * three particles on them, and Update moves, expires and renews them until End. The second fixture
 * builds on the first and lets scene graph frames drive the same dynamics through the avatar,
 * along with its light. The templates are files, so a test that wants other dynamics must rewrite
 * them before it creates its emitter or effect.
 */
#include "VisualsTesting.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/render/LightNode.h"
#include "engine/render/Model.h"
#include "engine/render/ModelNode.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/Random.h"
#include "game/core/Sim.h"
#include "game/visuals/DisruptorDynamics.h"
#include "game/visuals/ElectricEffectAvatar.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;
typedef KcGenericMatrix4x4<float> tMatrix4;

// A run of vertices along x (see make_tmo.py): steps of 0.001, 9.999, 20,
// 19.5, 25 and 0, normals up z.
class ElectricEffectTest : public VisualsTest
{
protected:
    ElectricEffectTest()
    {
        // A fixed seed, set before anything draws a random number, makes the jumps and jitter
        // repeat from run to run.
        KSRand(11);
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        engine.SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1.0f);
        engine.SetClipPlanes(1, 100000);
        WriteModel("edges", "edges");
        WriteTexture("images/sfx/plasma");
        m_folder.Write("sfx/e/emitter.ini", "[Class]\r\nname=KcParticleEmitter\r\n[Properties]\r\n"
                                            "fixed_particles=1\r\nrespect_orientation=1\r\n");
        m_folder.Write("sfx/e/draw.ini", "[Class]\r\nname=KcParticleDrawBillBoard\r\n[Properties]\r\n"
                                         "motion_blurred=1\r\ntexture=images/sfx/plasma\r\ncolours[0]=(0.3,0.5,1)\r\n");
        Dynamics("");
        m_folder.Write("sfx/e/node.ini", "[Class]\r\nname=qcElectricEffectAvatar\r\n[Properties]\r\n"
                                         "emitter=ini:/sfx/e/emitter\r\ndynamics=ini:/sfx/e/dynamics\r\n"
                                         "draw=ini:/sfx/e/draw\r\n");
        // The node holds on to the model, so the raw pointer taken next stays valid when Dynamics
        // purges unreferenced resources.
        m_holder.LoadModel("model:/models/edges");
        m_p_model = m_holder.Model();
    }

    // The dynamics template's properties after fast births of bolts of a
    // fifth of a second unless given.
    void Dynamics(const std::string& properties, const std::string& life = "0.2") const
    {
        // A million births a second fills the whole capacity in one spawn, and equal limits for
        // the death age give every bolt the same life. Extra properties go last and need their own
        // line ends.
        m_folder.Write("sfx/e/dynamics.ini", "[Class]\r\nname=qcDisruptorDynamics\r\n[Properties]\r\n"
                                             "min_birth_rate=1000000\r\nmax_birth_rate=1000000\r\n"
                                             "min_death_age=" +
                                                 life + "\r\nmax_death_age=" + life + "\r\n" + properties);
        // Drops a template loaded earlier, so that the next emitter reads the file just written.
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }
    // An emitter without end over the dynamics of the template, with the
    // model's edges for the size.
    std::unique_ptr<KcParticleEmitter> Emitter(float size, const tMatrix4& transform = tMatrix4(KIdentity))
    {
        // A time of 0 means no end. Edges are added before Begin so that the first births have
        // something to run along, and a size of 0 leaves the list empty on purpose.
        auto emitter = std::make_unique<KcParticleEmitter>(KiParticleDynamics::Create("ini:/sfx/e/dynamics"));
        emitter->SetTime(0);
        if (m_p_model && size > 0) {
            Disruptor(*emitter).AddEdges(*m_p_model, transform, size);
        }
        emitter->Dynamics()->Begin();
        return emitter;
    }
    static qcDisruptorDynamics& Disruptor(const KcParticleEmitter& emitter)
    {
        // The cast is unchecked and holds only while the template names this dynamics class.
        return *static_cast<qcDisruptorDynamics*>(emitter.Dynamics());
    }
    // The edge of every bolt's head, in block order.
    static std::vector<unsigned> BoltEdges(const qcDisruptorDynamics& dynamics)
    {
        std::vector<unsigned> edges;
        for (const qcDisruptorDynamics::sBlock& block : dynamics.Blocks()) {
            // A bolt takes three neighbouring particles and its head is the first, so a block of
            // 78 gives 26 entries. The edge is read back from the head particle itself.
            for (unsigned i = 0; i < block.m_count; i += 3) {
                edges.push_back(qcDisruptorDynamics::EdgeIndex(block.m_p_particles[i]));
            }
        }
        return edges;
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
    KcModelNode m_holder;
    KcModel* m_p_model = nullptr;
};

TEST_F(ElectricEffectTest, OnlyEdgesLongerThanAThousandthAndShorterThanAFifthOfTheSizeAreKept)
{
    ASSERT_NE(m_p_model, nullptr);
    tMatrix4 moved(KIdentity);
    // Moves the model 5 along x, so a start that ignored the transform would be off by 5.
    moved.m30 = 5;
    auto emitter = Emitter(100, moved);
    const std::vector<qcDisruptorDynamics::sEdge>& edges = Disruptor(*emitter).Edges();
    // A size of 100 puts the upper limit at 100 / 5 = 20, and both limits are exclusive, so the
    // edge of exactly 20 drops out, as does the one of 0.001.
    ASSERT_EQ(edges.size(), 2u) << "9.999 and 19.5 long; not 0.001, 20, 25 or 0";
    // The vertices stand at x = 0, 0.001, 10, 30, 49.5 and twice at 74.5. The later ends of the
    // two kept edges are 10 and 49.5, which the shift turns into 15 and 54.5.
    const float starts[] = {15, 54.5f};
    const float lengths[] = {9.999f, 19.5f};
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(edges[i].m_start, tVector(starts[i], 0, 0)) << "at the later vertex, through the transform";
        EXPECT_NEAR(edges[i].m_length, lengths[i], 1e-4);
        EXPECT_EQ(edges[i].m_direction, tVector(-1, 0, 0)) << "back to the earlier one";
        EXPECT_EQ(edges[i].m_normal, tVector(0, 0, 1));
        // The cross vector is direction × normal in that order: (-1, 0, 0) × (0, 0, 1) = (0, 1,
        // 0). Swapping the factors would flip its sign.
        EXPECT_EQ(edges[i].m_cross, tVector(0, 1, 0));
    }
    EXPECT_FLOAT_EQ(Disruptor(*emitter).JitterAmplitude(), 1.25f) << "100 × 0.0125";
    // At 1000 the upper limit becomes 200, so four edges qualify and join the two already there.
    // The amplitude would be 12.5 and is held at 2.
    Disruptor(*emitter).AddEdges(*m_p_model, tMatrix4(KIdentity), 1000);
    EXPECT_EQ(edges.size(), 2u + 4u) << "appended: now 20 and 25 fit too";
    EXPECT_FLOAT_EQ(Disruptor(*emitter).JitterAmplitude(), 2.0f) << "at most 2";
}

TEST_F(ElectricEffectTest, WithoutJumpsBoltsWalkTheEdgesInOrderAndWithCertainJumpsAtRandom)
{
    auto walking = Emitter(1000);
    EXPECT_EQ(Disruptor(*walking).ProbJump(), 0.0f) << "prob_jump is 0 unless set";
    walking->Dynamics()->Spawn();
    const std::vector<unsigned> in_order = BoltEdges(Disruptor(*walking));
    ASSERT_EQ(in_order.size(), 26u) << "one block of 78 particles";
    for (unsigned i = 0; i < in_order.size(); ++i) {
        // The walk moves on before it takes an edge, so with four edges the bolts get 1, 2, 3, 0,
        // 1 and so on, and edge 0 comes up first for the fourth bolt.
        EXPECT_EQ(in_order[i], (i + 1) % 4) << i;
    }

    Dynamics("prob_jump=1\r\n");
    auto jumping = Emitter(1000);
    jumping->Dynamics()->Spawn();
    const std::vector<unsigned> jumps = BoltEdges(Disruptor(*jumping));
    ASSERT_EQ(jumps.size(), 26u);
    EXPECT_NE(jumps, in_order);
    EXPECT_EQ(std::set<unsigned>(jumps.begin(), jumps.end()).size(), 4u) << "every edge is drawn";
    unsigned steps = 0;
    for (unsigned i = 1; i < jumps.size(); ++i) {
        // Counts neighbours that happen to follow the walking order. Of 25 pairs, chance gives
        // about a quarter, some 6, while a walk would give all 25; the limit of 15 lies between.
        steps += jumps[i] == (jumps[i - 1] + 1) % 4;
    }
    EXPECT_LT(steps, 15u) << "no walk";
}

TEST_F(ElectricEffectTest, WithoutEdgesNoBoltIsMade)
{
    // With size 0 the helper skips AddEdges. Births at the full rate must then do nothing, and the
    // emitter must not take the lack of particles for its end.
    auto emitter = Emitter(0);
    for (int frame = 0; frame < 5; ++frame) {
        emitter->OnTick();
    }
    EXPECT_EQ(emitter->Dynamics()->ActiveParticles(), 0u);
    EXPECT_TRUE(emitter->Dynamics()->IsActive()) << "still emitting";
}

TEST_F(ElectricEffectTest, ABoltRunsFromTheEdgesStartToItsFarVertex)
{
    Dynamics("max_particles=1000\r\n");
    auto emitter = Emitter(1000);
    qcDisruptorDynamics& dynamics = Disruptor(*emitter);
    // 1000 / 78 is about 12.8, so 13 blocks are made and the real capacity is 1014.
    EXPECT_EQ(dynamics.Blocks().size(), 13u) << "1000 rounded up to blocks of 78";
    EXPECT_EQ(dynamics.BlockCapacity(), 78u);
    dynamics.Spawn();
    EXPECT_EQ(dynamics.ActiveParticles(), 13u * 78);
    // This is 0.05 s of a life of 0.2 s, so the head should be a quarter of the way along its
    // edge.
    dynamics.Update(0.05f);
    const KcParticleBasic* bolt = dynamics.Blocks()[0].m_p_particles;
    const qcDisruptorDynamics::sEdge& edge = dynamics.Edges()[qcDisruptorDynamics::EdgeIndex(bolt[0])];
    const tVector far = edge.m_start + edge.m_direction * edge.m_length;
    EXPECT_EQ(bolt[0].m_previous_position, edge.m_start);
    // A quarter of the way along, give or take the jitter.
    const float jitter = dynamics.JitterAmplitude() * edge.m_length * 0.05f;
    const tVector quarter = edge.m_start + edge.m_direction * (edge.m_length / 4);
    // The factor leaves room for the full jitter on three axes at once, whose length would be
    // about 1.73 times the jitter.
    EXPECT_LE((bolt[0].m_position - quarter).Length(), jitter * 1.8f);
    // Each particle's previous position is the position of the one before it, so the three streaks
    // join without a gap from the edge's start, through two points on the way, to its far vertex.
    EXPECT_EQ(bolt[1].m_previous_position, bolt[0].m_position);
    EXPECT_EQ(bolt[2].m_position, far);
    EXPECT_EQ(bolt[2].m_previous_position, bolt[1].m_position);
    EXPECT_GT(dynamics.Radius(), 0.0f);

    const struct
    {
        int requested;
        unsigned blocks;
    } cases[] = {{78, 1}, {79, 2}, {-5, 1}, {2147483647, 1024}};
    // A request is rounded up to whole blocks and held between 1 and 1024 of them, so 79 needs
    // two, -5 still gives one and the largest int does not ask for a huge allocation. The
    // particles alive must fit the new capacity, also when it shrinks.
    for (const auto& c : cases) {
        dynamics.SetProperty(KcString("max_particles"), KcValue(c.requested));
        EXPECT_EQ(dynamics.Blocks().size(), c.blocks) << c.requested;
        EXPECT_LE(dynamics.ActiveParticles(), c.blocks * 78) << c.requested;
    }
}

TEST_F(ElectricEffectTest, ExpiredBoltsAreRenewedWhileEmittingAndVanishAfterEnd)
{
    auto emitter = Emitter(1000);
    KiParticleDynamics& dynamics = *emitter->Dynamics();
    dynamics.Spawn();
    // Ten steps make 0.5 s, more than two lifetimes of 0.2 s. The count holds at 78 after each
    // step, so expired bolts are replaced within the same Update.
    for (int frame = 0; frame < 10; ++frame) {
        dynamics.Update(0.05f);
        EXPECT_EQ(dynamics.ActiveParticles(), 78u) << frame;
    }
    // End stops the births only. The dynamics stay active until the last living bolt has expired.
    dynamics.End();
    EXPECT_TRUE(dynamics.IsActive());
    int frames = 0;
    // The bound on the frames keeps the test from hanging if the particles never run out.
    while (dynamics.ActiveParticles() != 0 && frames < 10) {
        dynamics.Update(0.05f);
        ++frames;
    }
    EXPECT_EQ(dynamics.ActiveParticles(), 0u);
    EXPECT_LE(frames, 5) << "each lives 0.2 s at most";
    EXPECT_FALSE(dynamics.IsActive());
    EXPECT_EQ(dynamics.Radius(), 0.0f);
}
// The effect on a sim of radius 100 whose avatar stands turned and away
// from the origin, the model moved within it.
class ElectricEffectAvatarTest : public ElectricEffectTest
{
protected:
    ElectricEffectAvatarTest()
    {
        m_sim.SetRadius(100);
        auto* avatar = new KcSceneNode();
        KcGenericMatrix3x3<float> turned;
        // A quarter turn about y, together with the shift along z and the model's own offset,
        // makes the avatar's axes differ from the world's and the model's, so a mix-up between
        // them shows in the positions.
        turned.SetAxisAngle(tVector(0, 1, 0), 1.5707964f);
        avatar->SetTransform(tVector(0, 0, 500), turned);
        m_sim.AttachAvatar(avatar);
        auto* model = new KcModelNode();
        EXPECT_TRUE(model->LoadModel("model:/models/edges"));
        model->SetPosition(tVector(0, 3, 0));
        avatar->AddChild(model);
    }
    // Frames of the scene graph over the sim's avatar.
    void Frames(unsigned count)
    {
        // Time is stepped before each graph, and the effect advances only by being drawn as part
        // of the sim's avatar. No test calls its dynamics directly.
        for (unsigned i = 0; i < count; ++i) {
            m_frames.Step();
            KcSceneGraph graph;
            graph.Add(m_sim.Avatar());
            graph.Render();
            graph.End();
        }
    }

    qiSim m_sim;
};

TEST_F(ElectricEffectAvatarTest, TheDisruptionsNodeIsWidenedByTheRadiusOver25AndLitForItsTime)
{
    Dynamics("", "0.45");  // alive through the end of the time
    // The third argument divides the sim's radius to give the scale along x, 100 / 25 = 4, and the
    // fourth is the duration in seconds.
    qcElectricEffectAvatar* effect = qcElectricEffectAvatar::AddTo(m_sim, "ini:/sfx/e/node", 25, 1.0f);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->ParentNode(), m_sim.Avatar());
    EXPECT_EQ(qcElectricEffectAvatar::Find(m_sim), effect);
    EXPECT_EQ(effect->Scale(), tVector(4, 1, 1));
    EXPECT_EQ(effect->Duration(), 1.0f);
    ASSERT_NE(effect->Emitter(), nullptr);
    EXPECT_EQ(effect->Emitter()->Time(), 1.0f);
    ASSERT_NE(effect->Dynamics(), nullptr);
    const std::vector<qcDisruptorDynamics::sEdge>& edges = effect->Dynamics()->Edges();
    ASSERT_EQ(edges.size(), 2u) << "by the sim's radius";
    // The vertex at x = 10 gets the model's offset of 3 in y, but neither the avatar's turn nor
    // its 500 in z, because the effect is a child of the avatar and shares those already.
    EXPECT_LT((edges[0].m_start - tVector(10, 3, 0)).Length(), 1e-4f) << "in the avatar's own axes";
    KcLightNode* light = effect->Light();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->ParentNode(), effect);
    EXPECT_EQ(light->Type(), KcLightNode::sLight::LT_Point);
    EXPECT_FLOAT_EQ(light->Intensity().GetValue(0), 10);

    Frames(2);
    ASSERT_GT(effect->Dynamics()->ActiveParticles(), 0u);
    EXPECT_TRUE(light->IsActive());
    EXPECT_EQ(light->Colour(), KcColour(0.3f, 0.5f, 1.0f)) << "the bolts' colour";
    EXPECT_FLOAT_EQ(light->Light().m_range, effect->WorldRadius() / 2);
    // On a bolt's particle, where the draw puts it.
    bool on_a_spark = false;
    tVector at;
    light->FindWorldPosition(at);
    for (const qcDisruptorDynamics::sBlock& block : effect->Dynamics()->Blocks()) {
        for (unsigned i = 0; i < block.m_count; ++i) {
            // The light may sit on any living particle, so each is compared after the emitter's
            // transform and one match is enough.
            on_a_spark |= (effect->Emitter()->Transform(block.m_p_particles[i].m_position) - at).Length() < 1e-2f;
        }
    }
    EXPECT_TRUE(on_a_spark) << at.x << " " << at.y << " " << at.z;
    // The quarter turn lays the model's x axis along the world's z. The kept edges end at x =
    // 49.5, so 80 leaves room around the avatar's 500.
    EXPECT_NEAR(at.z, 500, 80) << "about the avatar";

    Frames(20);
    // Bolts born shortly before the end outlive the duration, so the node is still there after 22
    // frames with its light off. It removes itself once they are gone, and the effect pointer must
    // not be used after that.
    ASSERT_EQ(qcElectricEffectAvatar::Find(m_sim), effect) << "still crackling";
    EXPECT_EQ(effect->Light(), light) << "the light stays";
    EXPECT_FALSE(light->IsActive()) << "but is off once the time is over";
    Frames(10);
    EXPECT_EQ(qcElectricEffectAvatar::Find(m_sim), nullptr) << "gone with its last bolt";
}

TEST_F(ElectricEffectAvatarTest, TheInfectionsNodeIsWidenedByTheRadiusOver15AndHasNoEndOrLight)
{
    // A duration of 0 makes the effect endless and leaves out the light, so the node has no child.
    qcElectricEffectAvatar* effect = qcElectricEffectAvatar::AddTo(m_sim, "ini:/sfx/e/node", 15, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->Scale().x, 100.0f / 15);
    EXPECT_EQ(effect->Light(), nullptr);
    EXPECT_EQ(effect->FirstChildNode(), nullptr);
    ASSERT_NE(effect->Emitter(), nullptr);
    EXPECT_TRUE(effect->Emitter()->Eternal());
    // More frames than the timed effect needed to vanish, so this one is shown to go on.
    Frames(40);
    ASSERT_EQ(qcElectricEffectAvatar::Find(m_sim), effect);
    EXPECT_GT(effect->Dynamics()->ActiveParticles(), 0u);

    // 5 / 15 would shrink the node to a third, and the scale is held at 1 instead. The first
    // effect is deleted before another is added to the same avatar.
    m_sim.SetRadius(5);
    delete effect;
    effect = qcElectricEffectAvatar::AddTo(m_sim, "ini:/sfx/e/node", 15, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Scale().x, 1.0f) << "never below 1";
}

TEST_F(ElectricEffectAvatarTest, AnAvatarThatIsItsModelGivesItsEdges)
{
    qiSim hull;
    hull.SetRadius(100);
    auto* model = new KcModelNode();
    ASSERT_TRUE(model->LoadModel("model:/models/edges"));
    model->SetPosition(tVector(0, 0, 300));
    hull.AttachAvatar(model);
    qcElectricEffectAvatar* effect = qcElectricEffectAvatar::AddTo(hull, "ini:/sfx/e/node", 25, 1);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Dynamics()->Edges().size(), 2u);
    // The root's own position of 300 in z must not appear in the edges, since the effect hangs
    // below that root and is moved by it already.
    EXPECT_LT((effect->Dynamics()->Edges()[0].m_start - tVector(10, 0, 0)).Length(), 1e-4f);
}

TEST_F(ElectricEffectAvatarTest, ACopyKeepsTheDurationAndMakesItsOwnLight)
{
    qcElectricEffectAvatar* effect = qcElectricEffectAvatar::AddTo(m_sim, "ini:/sfx/e/node", 25, 3);
    ASSERT_NE(effect, nullptr);
    // Lets the original age and throw bolts first, so that the copy's zero age and lack of
    // particles show a fresh start and not just an unused source.
    Frames(4);
    std::unique_ptr<qcElectricEffectAvatar> copy(effect->Clone());
    EXPECT_EQ(copy->Duration(), 3.0f);
    EXPECT_EQ(copy->Age(), 0.0f);
    EXPECT_GT(effect->Age(), 0.0f);
    ASSERT_NE(copy->Light(), nullptr);
    EXPECT_NE(copy->Light(), effect->Light());
    EXPECT_EQ(copy->Light()->ParentNode(), copy.get());
    // A second child would mean that the original's light had been copied along with the node
    // besides the one the copy makes for itself.
    EXPECT_EQ(copy->FirstChildNode()->NextSiblingNode(), nullptr) << "one light";
    ASSERT_NE(copy->Dynamics(), nullptr);
    // The edges are carried over, so the copy can emit without being given the model again.
    EXPECT_EQ(copy->Dynamics()->Edges().size(), effect->Dynamics()->Edges().size());
    EXPECT_EQ(copy->Dynamics()->ActiveParticles(), 0u);
    copy->CreateLight();
    EXPECT_EQ(copy->FirstChildNode()->NextSiblingNode(), nullptr) << "a new light replaces the old";
    copy->RemoveLight();
    EXPECT_EQ(copy->FirstChildNode(), nullptr);
}
}  // namespace
