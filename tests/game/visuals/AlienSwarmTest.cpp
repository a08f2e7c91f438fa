/*
 * Follows a swarm of motes from birth to vertices: dynamics that move them, a draw that turns each
 * into two glows, and an avatar that loads both and sets the scale. The fixture puts the dynamics
 * into an emitter under a fixed random seed. Tests set properties by name, give birth to the motes
 * with Begin and then Spawn, and step them with Update. The drawing tests skip the dynamics: they
 * hand two motes made by hand to the draw and read the vertices back from a recording device.
 */
#include "VisualsTesting.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Random.h"
#include "game/visuals/AlienSwarmAvatar.h"
#include "game/visuals/AlienSwarmDraw.h"
#include "game/visuals/AlienSwarmDynamics.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;
typedef qcAlienSwarmDynamics D;

// Keeps what each display hands it.
class cCountingDraw : public KiParticleDraw
{
public:
    float Radius() const override { return 0; }
    KcColour Colour() const override { return KcColour::White(); }
    void OnDisplay(const void* particles, unsigned count) const override
    {
        m_batches.push_back({static_cast<const KcParticleBasic*>(particles), count});
    }
    // Mutable because OnDisplay is const. Just the addresses are kept, so a test can tell that the
    // motes themselves were handed over and not a copy.
    mutable std::vector<std::pair<const KcParticleBasic*, unsigned>> m_batches;
};

class AlienSwarmTest : public VisualsTest
{
protected:
    AlienSwarmTest()
    {
        // Births draw random numbers, so a fixed seed gives each run the same swarm.
        KSRand(3);
        m_emitter.SetDynamics(m_p_dynamics);
        m_emitter.SetTime(0);
    }

    void Set(const char* name, const KcValue& value) { m_p_dynamics->SetProperty(KcString(name), value); }
    // Births at the rate, all of them at once for a fast one.
    void Fill(float rate = 1e6f)
    {
        // Equal limits leave the rate no spread. At the default of a million a second, a frame of
        // 50 ms allows 50000 births, far more than the 78 places.
        Set("min_birth_rate", KcValue(rate));
        Set("max_birth_rate", KcValue(rate));
        m_p_dynamics->Begin();
        m_p_dynamics->Spawn();
    }
    // Mirror i has to be mote i reflected through the origin, exactly and not within a tolerance.
    void ExpectMirrored() const
    {
        for (unsigned i = 0; i < m_p_dynamics->ActiveParticles(); ++i) {
            EXPECT_EQ(m_p_dynamics->Mirrors()[i].m_position, -m_p_dynamics->Particles()[i].m_position) << i;
        }
    }

    KcSteadyFrames m_frames;
    KcParticleEmitter m_emitter;
    // Handed to the emitter in the constructor; the tests never delete it. Member initialisers run
    // before the constructor's body, so it exists by then.
    D* m_p_dynamics = new D();
};

TEST_F(AlienSwarmTest, OneBlockHoldsTheMotesAndAnotherTheirTwinsAlwaysMirrored)
{
    EXPECT_EQ(m_p_dynamics->Capacity(), 78u);
    Set("max_particles", KcValue(1000));
    EXPECT_EQ(m_p_dynamics->Capacity(), 78u) << "the capacity is the block's";
    Fill();
    ASSERT_EQ(m_p_dynamics->ActiveParticles(), 78u);
    ExpectMirrored();
    // Two seconds of frames, with Spawn called in each one, to show that a full swarm neither
    // grows nor shrinks.
    for (int frame = 0; frame < 40; ++frame) {
        m_p_dynamics->Spawn();
        m_p_dynamics->Update(0.05f);
        ExpectMirrored();
    }
    EXPECT_EQ(m_p_dynamics->ActiveParticles(), 78u) << "motes never die and no more are born";
    EXPECT_GT(m_p_dynamics->Radius(), 0.0f);
    cCountingDraw draw;
    m_p_dynamics->OnDisplay(&draw);
    ASSERT_EQ(draw.m_batches.size(), 2u);
    EXPECT_EQ(draw.m_batches[0].first, m_p_dynamics->Particles());
    EXPECT_EQ(draw.m_batches[1].first, m_p_dynamics->Mirrors());
    EXPECT_EQ(draw.m_batches[0].second, 78u);
    EXPECT_EQ(draw.m_batches[1].second, 78u);
    m_p_dynamics->End();
    EXPECT_TRUE(m_p_dynamics->IsActive()) << "while motes exist";
}

TEST_F(AlienSwarmTest, AStateBeyondTheBoxRestartsNearTheOrigin)
{
    Fill();
    const float nan = std::nanf("");
    const struct
    {
        tVector state;
        bool restarts;
    } cases[] = {{{61, 0, 0}, true},  {{0, -60.5f, 0}, true}, {{0, 0, 1e30f}, true},
                 {{nan, 0, 0}, true}, {{60, 0, 1}, false},    {{-60, 0, 1}, false}};
    for (const auto& c : cases) {
        KcParticleBasic& p = m_p_dynamics->Particles()[0];
        p.m_velocity = c.state;
        // A tiny step, so a state that is kept, or one that has just restarted, hardly moves
        // before it is read. The tolerances below cover that movement.
        m_p_dynamics->Update(1e-6f);
        const tVector& s = D::State(p);
        if (c.restarts) {
            for (float v : {s.x, s.y, s.z}) {
                EXPECT_GE(v, -1e-3f) << c.state.x << " " << c.state.y << " " << c.state.z;
                EXPECT_LE(v, 0.7f + 1e-3f) << c.state.x << " " << c.state.y << " " << c.state.z;
            }
        } else {
            EXPECT_NEAR(std::fabs(s.x), 60.0f, 0.1f) << "kept";
        }
    }
}

TEST_F(AlienSwarmTest, AFrameOfFiveSecondsOrMoreStepsAsOneSecond)
{
    // The same swarm twice over: the same draws from the same seed.
    const auto swarm = [] {
        KSRand(3);
        auto emitter = std::make_unique<KcParticleEmitter>(new D());
        auto* dynamics = static_cast<D*>(emitter->Dynamics());
        dynamics->SetProperty(KcString("min_birth_rate"), KcValue(1e6f));
        dynamics->SetProperty(KcString("max_birth_rate"), KcValue(1e6f));
        dynamics->Begin();
        dynamics->Spawn();
        return emitter;
    };
    const struct
    {
        float frame;
        // The last case compares one second with one second: it shows that two swarms from the
        // same seed stay equal, so a difference at 4 seconds comes from the frame time.
        bool as_one_second;
    } cases[] = {{5.0f, true}, {12.0f, true}, {4.0f, false}, {1.0f, true}};
    for (const auto& c : cases) {
        const auto one_second = swarm();
        const auto other = swarm();
        const D& a = *static_cast<const D*>(one_second->Dynamics());
        const D& b = *static_cast<const D*>(other->Dynamics());
        ASSERT_EQ(a.ActiveParticles(), 78u);
        one_second->Dynamics()->Update(1.0f);
        other->Dynamics()->Update(c.frame);
        unsigned same = 0;
        for (unsigned i = 0; i < 78; ++i) {
            same += a.Particles()[i].m_position == b.Particles()[i].m_position;
        }
        EXPECT_EQ(same, c.as_one_second ? 78u : 0u) << c.frame;
    }
}

TEST_F(AlienSwarmTest, AChannelAtZeroEmptiesTheBudgetAndBirthsNothing)
{
    KcSceneNode owner;
    owner.AddChannel("pain", 1);
    m_p_dynamics->SetOwner(&owner);
    // The node's channel is called \"pain\", so this also checks that the name is matched without
    // regard to case.
    Set("channel", KcValue(KcString("PAIN")));
    // 10 a second over 50 ms is half a mote, too little for a birth, so the budget stays whole.
    Fill(10);
    EXPECT_EQ(m_p_dynamics->ActiveParticles(), 0u) << "half a mote owed after 50 ms";
    EXPECT_FLOAT_EQ(m_p_dynamics->Budget(), 10);
    owner.SetChannelValue("pain", 0);
    // 100 frames of 50 ms are 5 seconds, enough for 50 motes at this rate if the channel did not
    // hold them back.
    for (int frame = 0; frame < 100; ++frame) {
        m_p_dynamics->Spawn();
        EXPECT_EQ(m_p_dynamics->Budget(), 0.0f);
    }
    EXPECT_EQ(m_p_dynamics->ActiveParticles(), 0u);
    Set("min_birth_rate", KcValue(1010.0f));
    Set("max_birth_rate", KcValue(1010.0f));
    owner.SetChannelValue("pain", 1);
    m_p_dynamics->Spawn();
    // 50.5 motes are due, of which 50 whole ones are born. Each takes one from the budget, which
    // leaves 960.
    EXPECT_EQ(m_p_dynamics->ActiveParticles(), 50u) << "a new budget: 1010 a second × 50 ms, while above 1";
    EXPECT_FLOAT_EQ(m_p_dynamics->Budget(), 1010 - 50);
}

TEST_F(AlienSwarmTest, PhasesBounceBetweenZeroAndOneAndStandStillWithoutAngularVelocity)
{
    Set("angular_velocity", KcValue(0.3f));
    Fill();
    std::vector<float> speeds;
    for (unsigned i = 0; i < 78; ++i) {
        speeds.push_back(D::PhaseSpeed(m_p_dynamics->Particles()[i]));
        // Each mote gets its own speed between half the angular velocity and all of it.
        EXPECT_GE(speeds.back(), 0.15f);
        EXPECT_LE(speeds.back(), 0.3f);
    }
    unsigned turns = 0;
    for (int frame = 0; frame < 50; ++frame) {
        m_p_dynamics->Update(0.05f);
        for (unsigned i = 0; i < 78; ++i) {
            const KcParticleBasic& p = m_p_dynamics->Particles()[i];
            EXPECT_GE(D::Phase(p), 0.0f);
            EXPECT_LE(D::Phase(p), 1.0f);
            // A bounce may change the sign of the speed but not its size, hence the exact
            // comparison.
            EXPECT_EQ(std::fabs(D::PhaseSpeed(p)), speeds[i]);
            // The starting speeds are positive, so this counts the frames a mote spends going
            // back. 50 frames of 78 motes give 3900 chances, and more than 780 are asked for.
            turns += D::PhaseSpeed(p) * speeds[i] < 0;
        }
    }
    EXPECT_GT(turns, 78u * 10) << "each mote turns back every few frames";

    // A second swarm, because the fixture's own already has its angular velocity set.
    KcParticleEmitter holder(new D());
    auto* fixed = static_cast<D*>(holder.Dynamics());
    fixed->SetProperty(KcString("min_birth_rate"), KcValue(1e6f));
    fixed->SetProperty(KcString("max_birth_rate"), KcValue(1e6f));
    fixed->Begin();
    fixed->Spawn();
    const float phase = D::Phase(fixed->Particles()[7]);
    for (int frame = 0; frame < 10; ++frame) {
        fixed->Update(0.05f);
    }
    EXPECT_EQ(D::Phase(fixed->Particles()[7]), phase) << "angular_velocity is 0 unless set";
}

// The draw through the recording device: two glows a mote from the lens
// flares' fourth quarter.
class AlienSwarmDrawTest : public AlienSwarmTest
{
protected:
    AlienSwarmDrawTest()
    {
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        engine.SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1.0f);
        engine.SetClipPlanes(1, 1000);
        WriteTexture("images/sfx/lens_flares");
        m_p_draw = new qcAlienSwarmDraw();
        m_emitter.SetDraw(m_p_draw);
        // Moves the motes 200 along the camera's view, well between the clip planes at 1 and 1000.
        // The mote at z 3 therefore appears at 203.
        m_emitter.SetTransform(tVector(0, 0, 200), KcGenericMatrix3x3<float>(KIdentity), tVector(1, 1, 1),
                               tVector(KZero));
        for (KcParticleBasic& mote : m_motes) {
            mote = KcParticleBasic();
        }
        m_motes[0].m_age = 2;  // size factor
        m_motes[0].m_position = tVector(1, 2, 3);
        m_motes[0].m_previous_position.x = 1;  // phase
        m_motes[1].m_age = 4;
        m_motes[1].m_previous_position.x = 0;
    }
    // Members of this class, the recording device among them, are destroyed before the emitter in
    // the base class. The emitter gives up its draw here, while the device still exists.
    ~AlienSwarmDrawTest() override { m_emitter.SetDraw(nullptr); }

    // Forgets earlier output first, so the one primitive expected holds both motes together. The
    // reference is good until the next call.
    const KcRecordingGraphicsDevice::sPrimitive& Drawn()
    {
        m_device->Forget();
        m_p_draw->OnDisplay(m_motes, 2);
        EXPECT_EQ(m_device->Primitives().size(), 1u);
        return m_device->Primitives().back();
    }

    KcRecordingDeviceScope m_device;
    qcAlienSwarmDraw* m_p_draw = nullptr;
    KcParticleBasic m_motes[2];
};

TEST_F(AlienSwarmDrawTest, EachMoteIsAnOuterGlowAndAnInnerOneOfHalfItsSize)
{
    // Zero, negative and almost zero ages give an inverse of 1 in place of a division; 0.5 gives
    // the plain inverse, 2.
    for (const float max_age : {0.0f, -2.0f, 1e-7f}) {
        m_p_draw->SetProperty(KcString("max_age"), KcValue(max_age));
        EXPECT_EQ(m_p_draw->InverseMaxAge(), 1.0f) << max_age;
    }
    m_p_draw->SetProperty(KcString("max_age"), KcValue(0.5f));
    EXPECT_EQ(m_p_draw->InverseMaxAge(), 2.0f);
    m_p_draw->SetProperty(KcString("scale_on_death"), KcValue(3.0f));
    EXPECT_EQ(m_p_draw->Radius(), 3.0f);
    EXPECT_EQ(m_p_draw->RenderOrder(), 21u);
    const auto& drawn = Drawn();
    EXPECT_EQ(drawn.m_texture, KcLensFlareNode::m_texture_url);
    EXPECT_EQ(drawn.m_blend, E::B_OnePlusOne);
    // Two motes of two glows each make four quads, with six vertices for the two triangles of
    // each.
    ASSERT_EQ(drawn.m_vertices.size(), 4u * 6);
    // The mote's size factor times the radius of 3, then half of it: 2 × 3 = 6 and 3, then 4 × 3 =
    // 12 and 6.
    const float sizes[] = {2 * 3, 3, 4 * 3, 6};
    const tVector centres[] = {{1, 2, 203}, {1, 2, 203}, {0, 0, 200}, {0, 0, 200}};
    const tVector across = E::Instance().Camera().m_right + E::Instance().Camera().m_up;
    for (unsigned quad = 0; quad < 4; ++quad) {
        const E::sVertex& corner = drawn.m_vertices[6 * quad];  // (-right, -up)
        const tVector expected = centres[quad] - across * sizes[quad];
        EXPECT_NEAR(corner.m_x, expected.x, 1e-4) << quad;
        EXPECT_NEAR(corner.m_y, expected.y, 1e-4) << quad;
        EXPECT_NEAR(corner.m_z, expected.z, 1e-4) << quad;
        EXPECT_EQ(corner.m_state.m_u, 0.5f);
        EXPECT_EQ(corner.m_state.m_v, 0.5f);
        EXPECT_EQ(drawn.m_vertices[6 * quad + 4].m_state.m_u, 1.0f);
        for (unsigned v = 0; v < 6; ++v) {
            const E::sVertexState& c = drawn.m_vertices[6 * quad + v].m_state;
            // All three channels at 1 add up to 3.
            EXPECT_EQ(c.m_r + c.m_g + c.m_b, 3.0f) << "an empty table draws white";
        }
    }
}

TEST_F(AlienSwarmDrawTest, TheOuterGlowTakesTheTablesEndAndTheInnerOneFollowsThePhase)
{
    KcObject::PropertyValues values;
    values[KcString("colours[0]")] = KcValue(KcColour(1.0f, 0.0f, 0.0f));
    values[KcString("colours[1]")] = KcValue(KcColour(0.0f, 0.0f, 1.0f));
    values[KcString("colour_positions[0]")] = KcValue(0.0f);
    values[KcString("colour_positions[1]")] = KcValue(1.0f);
    m_p_draw->SetProperties(values);
    const auto& drawn = Drawn();
    ASSERT_EQ(drawn.m_vertices.size(), 4u * 6);
    // Outer and inner glows alternate. Both outer ones are blue, the table's end, whatever the
    // phase. The inner one of the mote at phase 1 comes out halfway through the table, and the one
    // at phase 0 at its red start.
    const KcColour expected[] = {{0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    for (unsigned quad = 0; quad < 4; ++quad) {
        const E::sVertexState& c = drawn.m_vertices[6 * quad].m_state;
        EXPECT_FLOAT_EQ(c.m_r, expected[quad].r) << quad;
        EXPECT_FLOAT_EQ(c.m_b, expected[quad].b) << quad;
    }
}

TEST_F(AlienSwarmTest, TheAvatarSpreadsTheMotesWithItsLargestWorldScale)
{
    m_folder.Write("sfx/swarm/emitter.ini", "[Class]\r\nname=KcParticleEmitter\r\n[Properties]\r\ntime=0\r\n");
    // Sets no properties, so the 0.05 read below is the dynamics' own default scale.
    m_folder.Write("sfx/swarm/dynamics.ini", "[Class]\r\nname=qcAlienSwarmDynamics\r\n");
    m_folder.Write("sfx/swarm/draw.ini", "[Class]\r\nname=qcAlienSwarmDraw\r\n");
    qcAlienSwarmAvatar bare;
    EXPECT_EQ(bare.RenderPosition(), 29u);
    KcSceneNode root;
    auto* swarm = new qcAlienSwarmAvatar();
    KcObject::PropertyValues values;
    values[KcString("emitter")] = KcValue(KcString("ini:/sfx/swarm/emitter"));
    values[KcString("dynamics")] = KcValue(KcString("ini:/sfx/swarm/dynamics"));
    values[KcString("draw")] = KcValue(KcString("ini:/sfx/swarm/draw"));
    swarm->SetProperties(values);
    root.AddChild(swarm);
    // The scale is put on the parent, so the swarm can get it only through its world transform.
    root.SetScale(tVector(10, 40, 20));
    ASSERT_NE(swarm->Emitter(), nullptr);
    const auto* dynamics = dynamic_cast<const D*>(swarm->Emitter()->Dynamics());
    ASSERT_NE(dynamics, nullptr);
    // Still unscaled: the parent's scale reaches the dynamics in Prepare, not when it is set.
    EXPECT_FLOAT_EQ(dynamics->Scale(), 0.05f);
    std::unique_ptr<KiSceneNode> copy(swarm->Clone());
    ASSERT_NE(dynamic_cast<qcAlienSwarmAvatar*>(copy.get()), nullptr);
    root.Prepare();
    EXPECT_FLOAT_EQ(dynamics->Scale(), 2.0f) << "0.05 × 40";
}
}  // namespace
