/*
 * Steps shockwave avatars through steady frames and checks their fade, their size on a recording
 * device and what sets one wave apart from another. Wave builds an avatar from properties, Frames
 * ages it, and Render leaves primitives for the tests to read. Expected intensities follow from
 * the number of frames alone.
 */
#include "VisualsTesting.h"

#include <limits>
#include <memory>

#include "game/visuals/ShockwaveAvatar.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KiSceneNode::tVector tVector;

class ShockwaveAvatarTest : public VisualsTest
{
protected:
    ShockwaveAvatarTest()
    {
        WriteTexture("images/sfx/shockwave");
        // The camera sits at the origin looking along z, so a wave's z is its depth: at 250 of the
        // far plane's 1000 the depth fade is 1 - 0.25 = 0.75.
        E::Instance().SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1.2f);
        E::Instance().SetClipPlanes(1, 1000);
    }
    static std::unique_ptr<qcShockwaveAvatar> Wave(float lifetime)
    {
        auto wave = std::make_unique<qcShockwaveAvatar>();
        wave->SetProperty("texture", KcValue(KcString("shockwave")));
        wave->SetProperty("lifetime", KcValue(lifetime));
        return wave;
    }
    // The clock steps before Prepare, so each call sees a new frame's time.
    void Frames(qcShockwaveAvatar& wave, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            m_frames.Step();
            wave.Prepare();
        }
    }

    KcSteadyFrames m_frames;
    KcRecordingDeviceScope m_device;
};

TEST_F(ShockwaveAvatarTest, ItFadesFromSixTenthsAtBirthToNothingAtItsLifetimeAndStaysDrawn)
{
    auto wave = Wave(1);
    EXPECT_EQ(wave->RenderPosition(), 30u);
    EXPECT_EQ(wave->Radius(), 1);
    EXPECT_FLOAT_EQ(wave->Intensity(), 0.6f);
    // Ten frames of 50 ms are half of the one second lifetime: 0.6 x (1 - 0.5) = 0.3.
    Frames(*wave, 10);
    EXPECT_NEAR(wave->Intensity(), 0.3f, 1e-5);
    wave->SetTransform(tVector(0, 0, 250), KiSceneNode::tMatrix(KIdentity), tVector(40, 40, 40));
    wave->MarkTransformDirty();
    m_device->Forget();
    wave->Render(E::Instance());
    const auto& drawn = m_device->Primitives();
    ASSERT_EQ(drawn.size(), 2u) << "two quads turning against each other";
    for (const auto& quad : drawn) {
        EXPECT_EQ(quad.m_texture, "texture:/images/sfx/shockwave");
        EXPECT_EQ(quad.m_blend, E::B_OnePlusOne);
        ASSERT_EQ(quad.m_vertices.size(), 10u);
        EXPECT_NEAR(quad.m_vertices[0].m_z, 250, 1e-3);
        EXPECT_NEAR(quad.m_vertices[0].m_state.m_r, 0.3f * 0.75f, 1e-4) << "faded by depth";
    }
    // The distance from the z axis is the same however far the quad has turned: radius 1 times
    // scale 40.
    EXPECT_NEAR(std::hypot(drawn[0].m_vertices[4].m_x, drawn[0].m_vertices[4].m_y), 40, 1e-2)
        << "as large as the world radius";
    Frames(*wave, 10);
    EXPECT_NEAR(wave->Intensity(), 0, 1e-5);
    Frames(*wave, 10);
    EXPECT_EQ(wave->Intensity(), 0) << "past its lifetime";
    m_device->Forget();
    wave->Render(E::Instance());
    EXPECT_EQ(m_device->Primitives().size(), 2u);
    // A lifetime that cannot be divided by gives 0 from birth, not 0.6. A NaN intensity would fail
    // this comparison too.
    for (const float lifetime : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(Wave(lifetime)->Intensity(), 0) << lifetime;
    }
}

TEST_F(ShockwaveAvatarTest, WavesMadeTogetherTurnOnAxesOfTheirOwn)
{
    auto first = Wave(3);
    auto second = Wave(3);
    // Only the first wave ages, to about 0.55, so the copy's age of 0 and intensity of 0.6 show
    // that a clone starts its life afresh.
    Frames(*first, 5);
    std::unique_ptr<qcShockwaveAvatar> copy(first->Clone());
    EXPECT_NEAR(first->Axis().Length(), 1, 1e-5);
    EXPECT_NE(first->Axis(), second->Axis());
    EXPECT_NE(copy->Axis(), first->Axis());
    EXPECT_EQ(copy->Age(), 0);
    EXPECT_EQ(copy->Image(), first->Image());
    EXPECT_FLOAT_EQ(copy->Intensity(), 0.6f);
}
}  // namespace
