/*
 * Tests the particle simulation from births and storage to ageing, motion and the end of an
 * emitter. Emitter() builds an emitter round a dynamics object with given properties; a test then
 * calls Begin(), advances the clock with Frame(), and either ticks the emitter or calls Spawn()
 * and Update() directly to isolate one step. Particles live in blocks of 78, and births come from
 * an accumulator that gathers rate times frame time. A parameterised test runs the eight update
 * loops against one plain reference loop and demands identical results.
 */
#include "engine/render/Particle.h"

#include "engine/render/ParticleDrawBillBoard.h"
#include "engine/render/ParticleDynamics.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Pool.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "ParticleTesting.h"

namespace
{
typedef KcGenericVector<float> tVector;
typedef std::initializer_list<std::pair<const char*, KcValue>> tProperties;

class ParticleTest : public KcParticleFixture
{
protected:
    // An emitter of the given time around a dynamics object with the properties.
    std::unique_ptr<KcParticleEmitter> Emitter(tProperties properties, float time = 0.0f)
    {
        // The emitter takes over this object, so it is not deleted here. A time of 0, the default,
        // makes an emitter without an end.
        auto* dynamics = new KcParticleDynamics();
        KcObject::PropertyValues values;
        for (const auto& [name, value] : properties) {
            values[KcString(name)] = value;
        }
        dynamics->SetProperties(values);
        auto emitter = std::make_unique<KcParticleEmitter>(dynamics);
        emitter->SetTime(time);
        return emitter;
    }
    static KcParticleDynamics& Dynamics(KcParticleEmitter& emitter)
    {
        // The cast holds because Emitter() creates a KcParticleDynamics, and cloning the emitter
        // gives its copy one too.
        return *static_cast<KcParticleDynamics*>(emitter.Dynamics());
    }
    // A seed whose first draw of the 15-bit generator is 0, so that a
    // centre-weighted draw gives exactly its lower bound.
    static unsigned SeedDrawingZero()
    {
        for (unsigned seed = 0;; ++seed) {
            KSRand(seed);
            // The test draw has already used up the zero, so a caller must seed the generator
            // again with the returned value.
            if (KRand() == 0) {
                return seed;
            }
        }
    }
};

TEST_F(ParticleTest, CapacityIsWholeBlocksOfSeventyEight)
{
    const struct
    {
        int m_request;
        unsigned m_capacity;
    } cases[] = {{20, 78}, {100, 78}, {160, 156}, {0, 78}, {-5, 78}, {2147483647, 1024 * 78}};
    // Requests are cut down to whole blocks, with one block as the least and 1024 as the most. 100
    // is one block and 22 over, giving 78; 160 is two blocks and 4 over, giving 156; zero and
    // negative requests still get 78.
    for (const auto& c : cases) {
        auto emitter = Emitter({{"max_particles", KcValue(c.m_request)}});
        EXPECT_EQ(Dynamics(*emitter).Capacity(), c.m_capacity) << c.m_request;
    }
}

TEST_F(ParticleTest, AFullBlockKeepsTheRestOwed)
{
    auto emitter = Emitter({{"max_particles", KcValue(20)},
                            {"min_birth_rate", KcValue(1000.0f)},
                            {"max_birth_rate", KcValue(1000.0f)},
                            {"min_lifetime", KcValue(100.0f)},
                            {"max_lifetime", KcValue(100.0f)}});
    emitter->Begin();
    Frame();
    emitter->OnTick();
    // The frame owes 1000 × 0.1 = 100 births but the single block holds 78. About 22 stay in the
    // accumulator instead of being dropped. The 100 s lifetime keeps deaths from freeing places.
    EXPECT_EQ(Dynamics(*emitter).ActiveParticles(), 78u);
    EXPECT_GT(Dynamics(*emitter).Accumulator(), 1.0f);
}

TEST_F(ParticleTest, OnceSpawnsTheRequestAndNoMoreUntilBegunAgain)
{
    auto emitter = Emitter({{"max_particles", KcValue(20)},
                            {"once", KcValue(true)},
                            {"min_birth_rate", KcValue(1000.0f)},
                            {"max_birth_rate", KcValue(1000.0f)},
                            {"min_lifetime", KcValue(100.0f)},
                            {"max_lifetime", KcValue(100.0f)}});
    KcParticleDynamics& dynamics = Dynamics(*emitter);
    emitter->Begin();
    Frame();
    emitter->OnTick();
    // With once set, the limit is the 20 asked for and not the capacity of 78, even though the
    // frame owes about 100 births.
    EXPECT_EQ(dynamics.ActiveParticles(), 20u);
    EXPECT_EQ(dynamics.Spawned(), 20u);
    EXPECT_TRUE(dynamics.IsActive());
    // The tick that reaches the limit leaves the dynamics active; it is the following tick that
    // switches them off.
    emitter->OnTick();
    EXPECT_FALSE(dynamics.IsActive());
    EXPECT_EQ(dynamics.ActiveParticles(), 20u);
    // Begin() starts the count of births afresh while the first 20 particles live on, so another
    // 20 make 40, which still fits in the block.
    dynamics.Begin();
    emitter->OnTick();
    EXPECT_EQ(dynamics.ActiveParticles(), 40u);
}

TEST_F(ParticleTest, AnAccumulatorOfExactlyOneSpawnsOne)
{
    auto emitter = Emitter({{"min_birth_rate", KcValue(10.0f)}, {"max_birth_rate", KcValue(20.0f)}});
    emitter->Begin();
    Frame();
    // A draw of zero selects the lower rate, 10 a second, and 10 × 0.1 s puts exactly 1 in the
    // accumulator. The comparison must therefore accept equality, and the birth leaves 0 behind.
    KSRand(SeedDrawingZero());
    Dynamics(*emitter).Spawn();
    EXPECT_EQ(Dynamics(*emitter).ActiveParticles(), 1u);
    EXPECT_EQ(Dynamics(*emitter).Accumulator(), 0.0f);
}

TEST_F(ParticleTest, AParticleAtAgeZeroLivesOneMoreUpdate)
{
    // 15 births a second over 0.1 s owe 1.5, so Spawn() makes a single particle.
    auto emitter = Emitter({{"min_birth_rate", KcValue(15.0f)}, {"max_birth_rate", KcValue(15.0f)}});
    KcParticleDynamics& dynamics = Dynamics(*emitter);
    emitter->Begin();
    Frame();
    dynamics.Spawn();
    ASSERT_EQ(dynamics.ActiveParticles(), 1u);
    // An age counts down to death. 0.25 and the steps of 0.125 are exact in binary, so two updates
    // land on exactly 0; a particle dies when its age falls below zero, which takes the third
    // update.
    dynamics.Blocks()[0].m_p_particles[0].m_age = 0.25f;
    dynamics.End();
    dynamics.Update(0.125f);
    dynamics.Update(0.125f);
    ASSERT_EQ(dynamics.ActiveParticles(), 1u);
    EXPECT_EQ(dynamics.Blocks()[0].m_p_particles[0].m_age, 0.0f);
    dynamics.Update(0.125f);
    EXPECT_EQ(dynamics.ActiveParticles(), 0u);
    EXPECT_EQ(dynamics.Blocks()[0].m_p_particles, nullptr);  // the block went back to the pool
    EXPECT_EQ(dynamics.Radius(), 0.0f);
}

TEST_F(ParticleTest, ConeZeroSendsParticlesAlongZ)
{
    // 55 births a second give 5.5 in one frame, so five particles are born and half a birth stays
    // owed.
    auto emitter = Emitter({{"cone_angle", KcValue(0.0f)},
                            {"min_birth_rate", KcValue(55.0f)},
                            {"max_birth_rate", KcValue(55.0f)},
                            {"min_speed", KcValue(2.0f)},
                            {"max_speed", KcValue(2.0f)}});
    emitter->Begin();
    emitter->SetTransform(tVector(5, 0, 0), KcGenericMatrix3x3<float>(KIdentity), tVector(1, 3, 2), tVector(0, 1, 0));
    Frame();
    Dynamics(*emitter).Spawn();
    const KcParticleDynamics::sBlock& block = Dynamics(*emitter).Blocks()[0];
    ASSERT_EQ(block.m_count, 5u);
    for (unsigned i = 0; i < block.m_count; ++i) {
        // speed × the largest scale, plus the emitter's velocity
        const tVector& v = block.m_p_particles[i].m_velocity;
        // The speed of 2 times the largest scale component, 3, gives 6 along z; the emitter's own
        // velocity adds 1 along y.
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 1.0f);
        EXPECT_FLOAT_EQ(v.z, 6.0f);
        EXPECT_EQ(block.m_p_particles[i].m_position, tVector(5, 0, 0));
        EXPECT_EQ(block.m_p_particles[i].m_angle, 0.0f);
    }
    // Serial numbers rise in order of birth.
    EXPECT_LT(block.m_p_particles[0].m_serial, block.m_p_particles[4].m_serial);
}

TEST_F(ParticleTest, AChannelAtZeroStopsBirthsButNotLife)
{
    KcSceneNode node;
    node.AddChannel("thrust", 1.0f);
    // The channel is added as "thrust" but named here as "Thrust", so the lookup has to ignore
    // case.
    auto emitter = Emitter({{"channel", KcValue(KcString("Thrust"))},
                            {"min_birth_rate", KcValue(50.0f)},
                            {"max_birth_rate", KcValue(50.0f)},
                            {"min_lifetime", KcValue(10.0f)},
                            {"max_lifetime", KcValue(10.0f)}});
    Dynamics(*emitter).SetOwner(&node);
    emitter->Begin();
    Frame();
    emitter->OnTick();
    const unsigned born = Dynamics(*emitter).ActiveParticles();
    EXPECT_GT(born, 0u);
    node.SetChannelValue("thrust", 0.0f);
    for (int i = 0; i < 3; ++i) {
        Frame();
        emitter->OnTick();
    }
    // With the channel at 0 no particles are added over three frames, and the 10 s lifetime means
    // none are lost, so the count stays the same.
    EXPECT_EQ(Dynamics(*emitter).ActiveParticles(), born);
    EXPECT_GT(Dynamics(*emitter).Radius(), 0.0f);
}

TEST_F(ParticleTest, AnglesStayDegreesInTheProperties)
{
    auto emitter = Emitter({{"cone_angle", KcValue(90.0f)}, {"angular_velocity", KcValue(180.0f)}});
    KcParticleDynamics& dynamics = Dynamics(*emitter);
    // Setting an unrelated property must not convert the angles a second time: 90 degrees are
    // 1.5708 radians, and converting that again would give about 0.027.
    dynamics.SetProperty("max_particles", KcValue(10));
    EXPECT_FLOAT_EQ(dynamics.ConeAngle(), 1.5707963f);
    EXPECT_FLOAT_EQ(dynamics.AngularVelocity(), 3.1415927f);
    EXPECT_FLOAT_EQ(dynamics.Property("cone_angle").Float(), 90.0f);
    // The copy must hold the same radians, neither converted twice nor left in degrees.
    std::unique_ptr<KcParticleDynamics> copy(dynamics.Clone());
    EXPECT_FLOAT_EQ(copy->ConeAngle(), 1.5707963f);
    EXPECT_FLOAT_EQ(copy->AngularVelocity(), 3.1415927f);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_EQ(KcParticleDynamics().AngularVelocity(), 0.0f);
}

// The work every loop must match, written plainly over a copy of one block.
void ReferenceUpdate(std::vector<KcParticleBasic>& particles, float dt, unsigned loop, const tVector& shift)
{
    // The index moves on only when the particle survives. After a death the last particle fills
    // the gap and has to be aged in the same pass, so the same index is visited again.
    for (std::size_t i = 0; i < particles.size();) {
        KcParticleBasic& p = particles[i];
        p.m_age -= dt;
        // Strictly below zero, so a particle at age 0 lives through this update. The order left by
        // swapping in the last particle matters too, because the test compares particles index by
        // index.
        if (p.m_age < 0.0f) {
            p = particles.back();
            particles.pop_back();
            continue;
        }
        // The shift comes before the previous position is stored, so both positions move together
        // and a motion streak does not include the shift.
        if (loop & 4) {
            p.m_position += shift;
        }
        if (loop & 2) {
            // Stored before the velocity is applied, so the distance between the two positions is
            // this step's own motion.
            p.m_previous_position = p.m_position;
        }
        p.m_position += p.m_velocity * dt;
        if (loop & 1) {
            p.m_angle += dt * p.m_spin;
        }
        ++i;
    }
}

tVector TestShift()
{
    // Three different non-zero components, so a swapped or forgotten axis shows up in the
    // comparison.
    return tVector(0.5f, -0.25f, 2.0f);
}

// The parameter is the loop number read as three bits: 4 for the focus shift, 2 for the previous
// position and 1 for spin.
class ParticleLoopTest : public ParticleTest, public ::testing::WithParamInterface<unsigned>
{};

TEST_P(ParticleLoopTest, EachLoopMatchesAPlainLoop)
{
    const unsigned loop = GetParam();
    // The shift function is shared by all dynamics objects. The call returns the one it replaces,
    // which is kept so that the last line can put it back.
    const KcParticleDynamics::tFocusShift previous = KcParticleDynamics::SetFocusShift(&TestShift);
    KcParticleEmitter emitter;
    KcParticleDynamics* dynamics = new KcParticleDynamics();
    emitter.SetDynamics(dynamics);
    // Bit 4 stands for particles that are not fixed to the emitter: they are held in world space
    // and so have to follow a focus shift.
    emitter.SetProperty("fixed_particles", KcValue((loop & 4) ? 0 : 1));
    emitter.SetTime(0.0f);
    KcObject::PropertyValues values;
    values[KcString("max_particles")] = KcValue(200);
    // A 0.1 s frame owes 200 to 300 births, more than the 156 places that a request for 200
    // yields, so both blocks are full whatever rate is drawn.
    values[KcString("min_birth_rate")] = KcValue(2000.0f);
    values[KcString("max_birth_rate")] = KcValue(3000.0f);
    values[KcString("min_lifetime")] = KcValue(0.05f);
    values[KcString("max_lifetime")] = KcValue(0.6f);
    values[KcString("min_speed")] = KcValue(1.0f);
    values[KcString("max_speed")] = KcValue(4.0f);
    values[KcString("motion_blurred")] = KcValue((loop & 2) != 0);
    values[KcString("angular_velocity")] = KcValue((loop & 1) ? 90.0f : 0.0f);
    dynamics->SetProperties(values);
    emitter.Begin();
    emitter.SetTransform(tVector(1, 2, 3), KcGenericMatrix3x3<float>(KIdentity), tVector(1, 1, 1), tVector(0, 0, 1));
    Frame();
    KSRand(77);
    dynamics->Spawn();
    // Ending the dynamics right after one Spawn() means the updates below just age and move
    // particles, which is what the reference does.
    dynamics->End();
    // Confirms that the properties selected the loop under test; otherwise the comparison could
    // pass on a different one.
    ASSERT_EQ(dynamics->UpdateLoop(), loop);
    ASSERT_EQ(dynamics->ActiveParticles(), 156u);
    std::vector<std::vector<KcParticleBasic>> reference;
    for (const KcParticleDynamics::sBlock& block : dynamics->Blocks()) {
        // Each block gets its own reference because dead particles are replaced from within their
        // block.
        reference.emplace_back(block.m_p_particles, block.m_p_particles + block.m_count);
    }
    // Eight steps of 0.1 s outlast the longest lifetime of 0.6 s, so the run covers partly filled
    // blocks as well as empty ones, whose count of 0 skips the inner loop.
    for (int step = 0; step < 8; ++step) {
        dynamics->Update(0.1f);
        for (std::size_t b = 0; b < reference.size(); ++b) {
            ReferenceUpdate(reference[b], 0.1f, loop, TestShift());
            const KcParticleDynamics::sBlock& block = dynamics->Blocks()[b];
            ASSERT_EQ(block.m_count, reference[b].size()) << "step " << step << " block " << b;
            for (unsigned i = 0; i < block.m_count; ++i) {
                const KcParticleBasic& p = block.m_p_particles[i];
                const KcParticleBasic& r = reference[b][i];
                // Matching serials prove that the same particles died and that the gaps were
                // filled in the same order. The values after it are compared exactly, with no
                // tolerance.
                ASSERT_EQ(p.m_serial, r.m_serial) << "step " << step << " block " << b << " index " << i;
                ASSERT_EQ(p.m_age, r.m_age);
                ASSERT_EQ(p.m_position, r.m_position);
                ASSERT_EQ(p.m_previous_position, r.m_previous_position);
                ASSERT_EQ(p.m_angle, r.m_angle);
            }
        }
    }
    EXPECT_EQ(dynamics->ActiveParticles(), 0u);
    KcParticleDynamics::SetFocusShift(previous);
}

// Range() leaves out its upper bound, so this runs 0 to 7, each combination of the three bits
// once.
INSTANTIATE_TEST_SUITE_P(Loops, ParticleLoopTest, ::testing::Range(0u, 8u));

TEST_F(ParticleTest, AnEternalEmitterNeverEnds)
{
    auto emitter = Emitter({});
    emitter->Begin();
    EXPECT_TRUE(emitter->Eternal());
    // Age() stays at 0 for an emitter without an end, as there is no running time to take a
    // fraction of.
    EXPECT_EQ(emitter->Age(), 0.0f);
    for (int i = 0; i < 30; ++i) {
        Frame();
        emitter->OnTick();
    }
    EXPECT_TRUE(emitter->IsActive());
    EXPECT_TRUE(emitter->Dynamics()->IsActive());
}

TEST_F(ParticleTest, ATimedEmitterCountsDownAndEnds)
{
    auto emitter = Emitter({{"min_lifetime", KcValue(100.0f)}, {"max_lifetime", KcValue(100.0f)}}, 2.0f);
    emitter->Begin();
    for (int i = 0; i < 15; ++i) {
        Frame();
        emitter->OnTick();
    }
    EXPECT_NEAR(emitter->Remaining(), 0.5f, 1e-4f);
    // Age() is the fraction of the time still left: after 15 frames 0.5 of 2 s remain, which is
    // 0.25. It falls from 1 to 0 rather than rising.
    EXPECT_NEAR(emitter->Age(), 0.25f, 1e-4f);
    const unsigned live = emitter->Dynamics()->ActiveParticles();
    // A new time restarts the countdown from its full length and keeps the particles already
    // alive.
    emitter->SetTime(3.0f);
    EXPECT_EQ(emitter->Age(), 1.0f);
    EXPECT_EQ(emitter->Dynamics()->ActiveParticles(), live);
    // 30 frames make up the 3 s; one more allows for rounding in the repeated subtraction.
    for (int i = 0; i < 31; ++i) {
        Frame();
        emitter->OnTick();
    }
    EXPECT_FALSE(emitter->Dynamics()->IsActive());
    EXPECT_EQ(emitter->Age(), 0.0f);
    EXPECT_GT(emitter->Dynamics()->ActiveParticles(), live);  // the born live on
    // The emitter counts as active while particles remain, even though its dynamics have ended.
    // Emptying the dynamics is what finally makes it inactive.
    EXPECT_TRUE(emitter->IsActive());
    emitter->Dynamics()->Reset();
    EXPECT_FALSE(emitter->IsActive());
}

TEST_F(ParticleTest, RadiusAddsTheDrawObjects)
{
    auto emitter = Emitter({{"min_birth_rate", KcValue(30.0f)}, {"max_birth_rate", KcValue(30.0f)}});
    emitter->Begin();
    emitter->SetTransform(tVector(3, 4, 0), KcGenericMatrix3x3<float>(KIdentity), tVector(1, 1, 1), tVector(0, 0, 0));
    Frame();
    emitter->OnTick();
    const float dynamics_radius = emitter->Dynamics()->Radius();
    // Particles that are not fixed are measured from the world origin, so the emitter's distance,
    // 5 for (3, 4, 0), is part of the radius.
    EXPECT_GT(dynamics_radius, 5.0f);
    EXPECT_EQ(emitter->DrawRadius(), 0.0f);
    EXPECT_EQ(emitter->Radius(), dynamics_radius);
    auto* draw = new KcParticleDrawBillBoard();
    draw->SetProperty("scale_on_death", KcValue(3.0f));
    emitter->SetDraw(draw);
    EXPECT_EQ(draw->Emitter(), emitter.get());
    // The draw object's size, here its scale of 3 at death, is added on top so that the bounds
    // cover the drawn sprite and not just the particle's centre.
    EXPECT_EQ(emitter->Radius(), dynamics_radius + 3.0f);
}

TEST_F(ParticleTest, TransformFollowsTheEmitterFlags)
{
    KcParticleEmitter emitter;
    const KcGenericMatrix3x3<float> turn(0, 1, 0, -1, 0, 0, 0, 0, 1);
    emitter.SetTransform(tVector(10, 0, 0), turn, tVector(1, 1, 1), tVector(0, 0, 0));
    // With neither flag set the point is taken to be in world space and comes back unchanged.
    EXPECT_EQ(emitter.Transform(tVector(1, 2, 3)), tVector(1, 2, 3));
    emitter.SetProperty("respect_orientation", KcValue(true));
    // The point multiplies the matrix from the left as a row: 1 × (0, 1, 0) + 2 × (-1, 0, 0) + 3 ×
    // (0, 0, 1) = (-2, 1, 3).
    EXPECT_EQ(emitter.Transform(tVector(1, 2, 3)), tVector(-2, 1, 3));
    emitter.SetProperty("fixed_particles", KcValue(1));
    // Fixed particles are relative to the emitter, so its position (10, 0, 0) is added after the
    // turn.
    EXPECT_EQ(emitter.Transform(tVector(1, 2, 3)), tVector(8, 1, 3));
}

TEST_F(ParticleTest, CreateKeepsOnlyObjectsOfTheKind)
{
    const std::string emitter_url = Template("emitter", "KcParticleEmitter", "time=2.5\r\nfixed_particles=1\r\n");
    const std::string dynamics_url = Template("dynamics", "KcParticleDynamics", "max_particles=160\r\n");
    const std::unique_ptr<KiParticleEmitter> emitter(KiParticleEmitter::Create(emitter_url.c_str()));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->Time(), 2.5f);
    EXPECT_TRUE(emitter->FixedParticles());
    const std::unique_ptr<KiParticleDynamics> dynamics(KiParticleDynamics::Create(dynamics_url.c_str()));
    ASSERT_NE(dynamics, nullptr);
    EXPECT_EQ(static_cast<KcParticleDynamics&>(*dynamics).Capacity(), 156u);
    // An object of another kind gives null, just as a missing template does, so callers have one
    // result to check.
    EXPECT_EQ(KiParticleEmitter::Create(dynamics_url.c_str()), nullptr);
    EXPECT_EQ(KiParticleDraw::Create(emitter_url.c_str()), nullptr);
    EXPECT_EQ(KiParticleDynamics::Create("ini:/particles/missing"), nullptr);
}

TEST_F(ParticleTest, AnEmitterCopyClonesItsPartsAndStartsAnew)
{
    auto emitter = Emitter({{"max_particles", KcValue(160)}}, 4.0f);
    emitter->SetDraw(new KcParticleDrawBillBoard());
    emitter->Begin();
    emitter->SetTransform(tVector(1, 1, 1), KcGenericMatrix3x3<float>(KIdentity), tVector(2, 2, 2), tVector(1, 0, 0));
    Frame();
    emitter->OnTick();
    std::unique_ptr<KcParticleEmitter> copy(emitter->Clone());
    ASSERT_NE(copy->Dynamics(), nullptr);
    ASSERT_NE(copy->Draw(), nullptr);
    EXPECT_NE(copy->Dynamics(), emitter->Dynamics());
    // The cloned parts must point back at the copy; a pointer left on the original would make them
    // read its transform.
    EXPECT_EQ(copy->Dynamics()->Emitter(), copy.get());
    EXPECT_EQ(copy->Draw()->Emitter(), copy.get());
    EXPECT_EQ(copy->Time(), 4.0f);
    // The copy takes over the time and the properties but not the transform: the original's scale
    // is 2, while the copy is back at 1.
    EXPECT_EQ(copy->Scale(), tVector(1, 1, 1));
    EXPECT_EQ(copy->Dynamics()->ActiveParticles(), 0u);
    EXPECT_EQ(Dynamics(*copy).Capacity(), 156u);
}

TEST_F(ParticleTest, AssignmentCopiesTheParticles)
{
    auto emitter = Emitter({{"min_birth_rate", KcValue(105.0f)}, {"max_birth_rate", KcValue(105.0f)}});
    emitter->Begin();
    Frame();
    emitter->OnTick();
    KcParticleDynamics copy;
    // Unlike Clone(), assignment brings the living particles and the active state along. They go
    // into blocks of the copy's own, so the two objects can be updated independently.
    copy = Dynamics(*emitter);
    ASSERT_EQ(copy.ActiveParticles(), 10u);
    EXPECT_NE(copy.Blocks()[0].m_p_particles, Dynamics(*emitter).Blocks()[0].m_p_particles);
    EXPECT_EQ(copy.Blocks()[0].m_p_particles[9].m_serial, Dynamics(*emitter).Blocks()[0].m_p_particles[9].m_serial);
    EXPECT_TRUE(copy.IsActive());
}

TEST_F(ParticleTest, ResetEmptiesTheBlocksAndBeginsAgain)
{
    auto emitter = Emitter({{"min_birth_rate", KcValue(100.0f)}, {"max_birth_rate", KcValue(100.0f)}}, 1.0f);
    emitter->Begin();
    Frame();
    emitter->OnTick();
    ASSERT_GT(emitter->Dynamics()->ActiveParticles(), 0u);
    // Ended first, so that being active afterwards can only come from Reset(). The emitter's
    // Reset() empties the dynamics, begins them again and restores the full time of 1 s.
    emitter->Dynamics()->End();
    emitter->Reset();
    EXPECT_EQ(emitter->Dynamics()->ActiveParticles(), 0u);
    EXPECT_TRUE(emitter->Dynamics()->IsActive());
    EXPECT_EQ(emitter->Remaining(), 1.0f);
    EXPECT_EQ(emitter->Position(), tVector(0, 0, 0));
}

}  // namespace
