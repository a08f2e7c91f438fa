/*
 * Drives a lens flare draw object through a particle emitter and through copying. One test ticks
 * and displays live particles while a recording device listens, and expects no output from it. The
 * other reads the colour ramp and intensity curve that a new object starts with, then follows them
 * through copy construction and assignment.
 */
#include "engine/render/ParticleDrawLensFlare.h"

#include "engine/render/ParticleDynamics.h"
#include "support/GraphicsTesting.h"

#include <memory>

#include "ParticleTesting.h"

namespace
{
class ParticleDrawLensFlareTest : public KcParticleFixture
{
protected:
    KcRecordingDeviceScope m_device;
};

TEST_F(ParticleDrawLensFlareTest, ParticlesLiveButNothingIsDrawn)
{
    const std::string draw_url = Template("flare", "KcParticleDrawLensFlare");
    const std::string dynamics_url =
        Template("dynamics", "KcParticleDynamics", "min_birth_rate=50\r\nmax_birth_rate=50\r\n");
    KcParticleEmitter emitter(KiParticleDynamics::Create(dynamics_url.c_str()));
    emitter.SetDraw(KiParticleDraw::Create(draw_url.c_str()));
    ASSERT_NE(emitter.Draw(), nullptr);
    emitter.Begin();
    emitter.SetTransform(KcGenericVector<float>(0, 0, 20), KcGenericMatrix3x3<float>(KIdentity),
                         KcGenericVector<float>(1, 1, 1), KcGenericVector<float>(0, 0, 0));
    // Clears what loading and setup recorded, so the empty lists checked below speak for the three
    // frames alone.
    m_device->Forget();
    for (int i = 0; i < 3; ++i) {
        Frame();
        emitter.OnTick();
        emitter.OnDisplay();
    }
    // At 50 births a second, a 0.1 s frame brings about five particles, so the silent device is
    // not the result of an empty emitter.
    EXPECT_GT(emitter.Dynamics()->ActiveParticles(), 0u);
    EXPECT_EQ(emitter.Radius(), emitter.Dynamics()->Radius() + 5.0f);
    EXPECT_EQ(emitter.Draw()->Colour(), KcColour::White());
    EXPECT_EQ(emitter.Draw()->RenderOrder(), 21u);
    EXPECT_TRUE(m_device->Primitives().empty());
    EXPECT_TRUE(m_device->Calls().empty());
}

TEST_F(ParticleDrawLensFlareTest, TheRampAndEnvelopeAreBuiltIn)
{
    const KcParticleDrawLensFlare draw;
    ASSERT_EQ(draw.Colours().Count(), 5u);
    ASSERT_EQ(draw.ColourPositions().Count(), 5u);
    EXPECT_EQ(draw.Colours()[2], KcColour(1.0f, 0.2f, 0.4f));
    EXPECT_EQ(draw.ColourPositions()[1], 0.05f);
    EXPECT_EQ(draw.ColourPositions()[4], 1.0f);
    EXPECT_EQ(draw.IntensityEnvelope().KeyframeCount(), 1u);
    EXPECT_FLOAT_EQ(draw.IntensityEnvelope().GetValue(3.0f), 0.01f);
    EXPECT_EQ(draw.Clone(), nullptr);
    // Copy construction leaves the ramp and the curve empty, while assignment carries them over:
    // assigned starts with 0 colours and ends with 5.
    const KcParticleDrawLensFlare copy(draw);
    EXPECT_EQ(copy.Colours().Count(), 0u);
    EXPECT_EQ(copy.IntensityEnvelope().KeyframeCount(), 0u);
    KcParticleDrawLensFlare assigned(copy);
    assigned = draw;
    EXPECT_EQ(assigned.Colours().Count(), 5u);
    EXPECT_EQ(assigned.IntensityEnvelope().KeyframeCount(), 1u);
}

}  // namespace
