#include "VisualsTesting.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/universe/SolarSystem.h"
#include "game/visuals/CornflakeDraw.h"
#include "game/visuals/TeleportDynamics.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGraphicsEngine E;

// The dust of an eternal emitter drawn as flakes, on the recording device's
// 640 x 480 window, in an active world whose focus the tests move, 50 ms a
// frame: the sphere's radius is 640 x 2.828427 / 2.
class SpaceDustTest : public VisualsTest
{
protected:
    static constexpr float radius = 640 * qcCornflakeDraw::flake_radius * 0.5f;

    SpaceDustTest()
    {
        KSRand(3);
        E& engine = E::Instance();
        engine.SetViewportToWindow();
        Look(tVector(0, 0, 1));
        m_world.SetAsActiveWorld();
        m_world.SetGraphicsFocus(m_focus);
        m_emitter.SetDynamics(m_dynamics);
        m_emitter.SetDraw(new qcCornflakeDraw);
        m_emitter.SetTime(0);
        Rates(20, 1560);
        m_emitter.Begin();
    }

    void Rates(float birth_rate, int max_particles)
    {
        KcObject::PropertyValues values;
        values[KcString("min_birth_rate")] = KcValue(birth_rate);
        values[KcString("max_birth_rate")] = KcValue(birth_rate);
        values[KcString("max_particles")] = KcValue(max_particles);
        m_dynamics->SetProperties(values);
    }
    static void Look(const tVector& forward)
    {
        E::Instance().SetPinholeCamera(tVector(0, 0, 0), forward, tVector(0, 1, 0), 1.0f);
    }
    // One frame in which the focus moves by the offset and the emitter ticks
    // (spawn, then update); returns how many particles were born and stayed.
    unsigned Move(const tVector& offset)
    {
        unsigned latest = 0;
        for (const KcParticleBasic& p : Particles()) {
            latest = std::max(latest, p.m_serial);
        }
        Focus(offset);
        m_emitter.OnTick();
        unsigned born = 0;
        for (const KcParticleBasic& p : Particles()) {
            born += p.m_serial > latest;
        }
        return born;
    }
    // The frame's focus move alone, for the dynamics to be stepped by hand.
    void Focus(const tVector& offset)
    {
        m_frames.Step();
        m_focus += tPosition(offset.x, offset.y, offset.z);
        m_world.SetGraphicsFocus(m_focus);
    }
    std::vector<KcParticleBasic> Particles() const
    {
        std::vector<KcParticleBasic> all;
        for (const qcTeleportDynamics::sBlock& block : m_dynamics->Blocks()) {
            all.insert(all.end(), block.m_p_particles, block.m_p_particles + block.m_count);
        }
        return all;
    }

    KcRecordingDeviceScope m_device;
    KcSteadyFrames m_frames;
    KcWorld m_world;
    tPosition m_focus{1000, 2000, 3000};
    KcParticleEmitter m_emitter;
    qcTeleportDynamics* m_dynamics = new qcTeleportDynamics;
};

TEST_F(SpaceDustTest, AStillCameraSpawnsAndMovesNothing)
{
    for (int i = 0; i < 20; ++i) {
        Move(tVector(0, 0, 0));
    }
    EXPECT_EQ(m_dynamics->ActiveParticles(), 0u);
    // A jump fills the sphere; then, still, the dust stays as it is.
    Move(tVector(0, 0, 1000));
    const std::vector<KcParticleBasic> before = Particles();
    ASSERT_FALSE(before.empty());
    for (int i = 0; i < 20; ++i) {
        Move(tVector(0, 0, 0));
    }
    const std::vector<KcParticleBasic> after = Particles();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].m_position, before[i].m_position) << i;
    }
    // Creeping: the motion adds up to 10 (squared) before anything is born.
    EXPECT_EQ(Move(tVector(0, 0, 3)), 0u);
}

TEST_F(SpaceDustTest, AMoveBeyondTheRadiusRefillsTheSphereAndAJumpOnlyEmptiesIt)
{
    Move(tVector(0, 0, 1000));
    ASSERT_EQ(m_dynamics->ActiveParticles(), 1560u);
    EXPECT_FLOAT_EQ(m_dynamics->Radius(), radius);
    unsigned inner = 0;
    for (const KcParticleBasic& p : Particles()) {
        const float d = p.m_position.Length();
        EXPECT_GE(d, 0.1f * radius * 0.999f);
        EXPECT_LE(d, radius * 1.001f);
        inner += d < 0.6f * radius;
        EXPECT_EQ(p.m_age, 1.0f);
        EXPECT_EQ(p.m_velocity, tVector(0, 0, 0));
        unsigned variant = 0;
        std::memcpy(&variant, &p.m_spin, sizeof variant);
        EXPECT_LT(variant, 4u);
    }
    // Through the sphere, not on its edge.
    EXPECT_GT(inner, 200u);
    Move(tVector(2100, 0, 0));
    EXPECT_EQ(m_dynamics->ActiveParticles(), 0u);
}

TEST_F(SpaceDustTest, MovingOnSpawnsAheadAtTheRateAndTurningFastRefillsFortyPerCent)
{
    // The first move turns from no forward at all: 40 per cent at once.
    EXPECT_EQ(Move(tVector(0, 0, 4)), 624u);
    // 20 a second, one a frame, where the ship is going (against the focus's
    // change), near the sphere's edge.
    ASSERT_EQ(Move(tVector(0, 0, 40)), 1u);
    const std::vector<KcParticleBasic> all = Particles();
    const auto newest =
        std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.m_serial < b.m_serial; });
    EXPECT_GT(newest->m_position.z, 0.8f * radius);
    // A slow turn (1 radian a second) spawns at the rate.
    Look(tVector(std::sin(0.05f), 0, std::cos(0.05f)));
    EXPECT_EQ(Move(tVector(0, 0, 4)), 1u);
    // A quarter turn in a frame is far faster than a quarter turn a second.
    Look(tVector(1, 0, 0));
    EXPECT_EQ(Move(tVector(0, 0, 4)), 624u);
}

TEST_F(SpaceDustTest, TurningRightRoundIsFastWhereTheCosineRoundsPastMinusOne)
{
    // A forward whose cosine with its reverse, in floats, comes out below -1.
    tVector forward, reverse;
    bool found = false;
    for (int i = 1; i < 4000 && !found; ++i) {
        Look(tVector(0.001f * static_cast<float>(i), 0.37f, 1));
        forward = E::Instance().Camera().m_forward;
        Look(-forward);
        reverse = E::Instance().Camera().m_forward;
        found = reverse.Dot(forward) < -1;
    }
    ASSERT_TRUE(found);
    Look(forward);
    Move(tVector(0, 0, 4));
    Look(reverse);
    EXPECT_EQ(Move(tVector(0, 0, 4)), 624u);
}

TEST_F(SpaceDustTest, ParticlesLeavingTheSphereOrWithinFiveOfTheFocusGo)
{
    Move(tVector(0, 0, 1000));
    const std::vector<KcParticleBasic> before = Particles();
    // Bring one particle to 3 from the focus.
    const tVector shift = tVector(0, 0, 3) - before[7].m_position;
    unsigned staying = 0;
    for (const KcParticleBasic& p : before) {
        const float d = (p.m_position + shift).LengthSquared();
        staying += d >= 25 && d <= radius * radius;
    }
    m_focus -= tPosition(shift.x, shift.y, shift.z);
    m_world.SetGraphicsFocus(m_focus);
    m_dynamics->Update(0.05f);
    const std::vector<KcParticleBasic> after = Particles();
    EXPECT_EQ(after.size(), staying);
    for (const KcParticleBasic& p : after) {
        EXPECT_NE(p.m_serial, before[7].m_serial);
        EXPECT_GE(p.m_position.LengthSquared(), 25.0f);
        EXPECT_LE(p.m_position.LengthSquared(), radius * radius);
    }
}

TEST_F(SpaceDustTest, MaxParticlesRoundsUpToWholeBlocks)
{
    const struct
    {
        int requested;
        unsigned blocks;
    } cases[] = {{20, 1}, {78, 1}, {79, 2},    {160, 3},
                 {0, 1},  {-5, 1}, {1560, 20}, {std::numeric_limits<int>::max(), KcParticleDynamics::max_blocks}};
    for (const auto& c : cases) {
        Rates(1, c.requested);
        EXPECT_EQ(m_dynamics->BlockCapacity(), 78u);
        EXPECT_EQ(m_dynamics->Blocks().size(), c.blocks) << c.requested;
        EXPECT_EQ(m_dynamics->MaxParticles(), 78 * c.blocks) << c.requested;
    }
    // However far past the pool, a refill stays within the blocks.
    Focus(tVector(0, 0, 1000));
    m_dynamics->Spawn();
    EXPECT_EQ(m_dynamics->ActiveParticles(), 78 * KcParticleDynamics::max_blocks);
    Rates(1, 100);
    EXPECT_EQ(m_dynamics->ActiveParticles(), 156u);
}

// Two flakes drawn on the recording device: the second turned by a negative
// spin, both in a system whose sun the focus is placed against.
class CornflakeDrawTest : public SpaceDustTest
{
protected:
    CornflakeDrawTest()
    {
        WriteTexture("images/sfx/cornflakes");
        WriteTexture("images/sfx/cornflake_masks");
        m_emitter.SetDraw(m_draw = new qcCornflakeDraw);
        m_particles[0].m_position = tVector(10, 20, 30);
        m_particles[1].m_position = tVector(-5, 0, 50);
        m_particles[1].m_angle = -1;
        for (KcParticleBasic& p : m_particles) {
            p.m_age = 1;
        }
    }
    // The sun along the direction from the focus (no suns: the system's centre).
    void SunToward(const tVector& direction)
    {
        m_system.SetAsActiveWorld();
        m_system.SetGraphicsFocus(tPosition(-direction.x, -direction.y, -direction.z) * 1e6);
        m_system.Render(nullptr);
        Look(tVector(0, 0, 1));
    }
    const KcRecordingGraphicsDevice::sPrimitive& Draw()
    {
        m_device->Forget();
        m_draw->OnDisplay(m_particles, 2);
        EXPECT_EQ(m_device->Primitives().size(), 1u);
        return m_device->Primitives().back();
    }

    qcSolarSystem m_system;
    qcCornflakeDraw* m_draw = nullptr;
    KcParticleBasic m_particles[2] = {};
};

TEST_F(CornflakeDrawTest, TwoFlakesTakeTheirCellsRotationsAndFolds)
{
    SunToward(tVector(0, 0, -1));
    const KcRecordingGraphicsDevice::sPrimitive& drawn = Draw();
    EXPECT_EQ(drawn.m_type, E::PT_TriangleList);
    EXPECT_EQ(drawn.m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_EQ(drawn.m_texture, "texture:/images/sfx/cornflakes");
    ASSERT_EQ(drawn.m_vertices.size(), 12u);
    EXPECT_EQ(qcCornflakeDraw::Step(-1), 215u);
    EXPECT_EQ(qcCornflakeDraw::Step(6.2831853f - 1), 215u);
    const float size = 0.15f;
    for (unsigned i = 0; i < 2; ++i) {
        const qcCornflakeDraw::tMatrix& r = qcCornflakeDraw::Rotation(i, m_particles[i].m_angle);
        const tVector x(r.m00, r.m01, r.m02), y(r.m10, r.m11, r.m12), n(r.m20, r.m21, r.m22);
        const tVector p = m_particles[i].m_position - (x + y) * size;
        const tVector corners[6] = {p, p + x * size,       p + (x + y) * size,
                                    p, p + (x + y) * size, p + y * size + n * (size / 2)};
        const float left = 0.25f * static_cast<float>(i);
        const float uv[6][2] = {{left, 0}, {left + 0.25f, 0},     {left + 0.25f, 0.25f},
                                {left, 0}, {left + 0.25f, 0.25f}, {left, 0.25f}};
        const float grey = n.z * n.z;
        for (unsigned v = 0; v < 6; ++v) {
            const E::sVertex& vertex = drawn.m_vertices[6 * i + v];
            EXPECT_NEAR(vertex.m_x, corners[v].x, 1e-4f) << i << " " << v;
            EXPECT_NEAR(vertex.m_y, corners[v].y, 1e-4f) << i << " " << v;
            EXPECT_NEAR(vertex.m_z, corners[v].z, 1e-4f) << i << " " << v;
            EXPECT_FLOAT_EQ(vertex.m_state.m_u, uv[v][0]) << i << " " << v;
            EXPECT_FLOAT_EQ(vertex.m_state.m_v, uv[v][1]) << i << " " << v;
            EXPECT_NEAR(vertex.m_state.m_r, grey, 1e-5f) << i;
            EXPECT_NEAR(vertex.m_state.m_b, grey, 1e-5f) << i;
        }
    }
    // Unturned, the first flake lies square to the sun's light; the second is
    // turned from it by its table entry.
    EXPECT_NEAR(drawn.m_vertices[0].m_state.m_g, 1.0f, 1e-6f);
    EXPECT_LT(drawn.m_vertices[6].m_state.m_g, 1.0f);
}

TEST_F(CornflakeDrawTest, FlakesEdgeOnToTheSunAreBlackFacingOrAwayEquallyBright)
{
    const struct
    {
        tVector sun;
        float grey;
    } cases[] = {{tVector(1, 0, 0), 0}, {tVector(0, -1, 0), 0}, {tVector(0, 0, 1), 1}, {tVector(0, 0, -1), 1}};
    for (const auto& c : cases) {
        SunToward(c.sun);
        EXPECT_NEAR(Draw().m_vertices[0].m_state.m_r, c.grey, 1e-5f) << c.sun.x << c.sun.y << c.sun.z;
    }
}

TEST_F(CornflakeDrawTest, ALifeOutsideZeroToOneDrawsAtFullAlpha)
{
    SunToward(tVector(0, 0, 1));
    E::Instance().SetGlobalAlpha(0.5f);
    const float lives[][2] = {{0.25f, 0.125f}, {1, 0.5f}, {0, 0.5f}, {-2, 0.5f}, {1.5f, 0.5f}};
    for (const auto& life : lives) {
        m_particles[0].m_age = life[0];
        EXPECT_FLOAT_EQ(Draw().m_vertices[0].m_state.m_alpha, life[1]) << life[0];
    }
    E::Instance().SetGlobalAlpha(1);
}
}  // namespace
