/*
 * Tests what the director adds around its cameras: shake, the sound listener, and the overlay of
 * fades, letterbox bars and caption. The shake and listener tests move the ship or set off an
 * explosion, step the director through Elapse, then read its slots, the engine's camera or a
 * recording sound device. The overlay tests call RenderOverlay themselves and read the primitives
 * kept by a recording graphics device. Game time passes in tenth-second steps, so expected values
 * follow from counting steps: a change lasting one second takes ten of them.
 */
#include "DirectorTesting.h"

#include <algorithm>
#include <cmath>

#include "engine/app/SoundDevice.h"
#include "game/core/Explosion.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingSoundDevice.h"

namespace
{
typedef qcDirector D;
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// The second member, the duration, is fixed at 1 because the weight cases vary strength, position
// and radius alone.
D::sShake Shake(float strength, const tVector& position, float radius)
{
    return D::sShake{strength, 1, position, radius};
}

// The rectangle a filled primitive was asked for: the engine draws whole
// pixels, half a pixel beyond it on each side.
KcRect<float> Asked(const tPrimitive& primitive)
{
    const KcRect<float> drawn = KBoundsOf(primitive);
    // Takes the half pixel off again, so a rectangle drawn from -0.5 to 640.5 compares as the 0 to
    // 640 that was asked for.
    return KcRect<float>(drawn.left + 0.5f, drawn.top + 0.5f, drawn.right - 0.5f, drawn.bottom - 0.5f);
}

unsigned LiveSlots()
{
    // A slot counts as live while its strength is above zero; one that has faded out is free
    // again.
    unsigned live = 0;
    for (unsigned i = 0; i < D::shake_slots; ++i) {
        live += D::Instance()->Shakes()[i].m_strength > 0 ? 1 : 0;
    }
    return live;
}
}  // namespace

// ---- Shake ----

TEST(DirectorShake, ASlotWeighsByItsStrengthAndAnApproximateDistance)
{
    // The weight is strength * (1 - distance / radius)^2, and zero from the radius outwards. At 50
    // of 100 that is 0.25, and strength 4 lifts it to 1. The distance is approximate: (-30, 40, 0)
    // is truly 50 away but counts as 47.5, giving 0.525 squared, and (10, 20, 30) counts as
    // 39.375, giving 0.60625 squared. Strengths and radii of zero or less weigh nothing, so a bad
    // radius cannot divide its way into the result.
    const struct
    {
        float strength;
        tVector position;
        float radius;
        float weight;
    } cases[] = {
        {1, {0, 0, 0}, 100, 1},
        {0.5f, {0, 0, 0}, 100, 0.5f},
        {1, {50, 0, 0}, 100, 0.25f},
        {1, {-30, 40, 0}, 100, 0.525f * 0.525f},
        {1, {10, 20, 30}, 100, 0.60625f * 0.60625f},
        {4, {50, 0, 0}, 100, 1},
        {1, {0, 0, 101}, 100, 0},
        {1, {80, 80, 0}, 100, 0},
        {0, {0, 0, 0}, 100, 0},
        {-1, {0, 0, 0}, 100, 0},
        {1, {0, 0, 0}, 0, 0},
        {1, {0, 0, 0}, -5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(D::ShakeWeight(Shake(c.strength, c.position, c.radius), tVector(0, 0, 0)), c.weight, 1e-5f)
            << c.strength << " at " << c.position.x << " " << c.position.y << " " << c.position.z << " r " << c.radius;
    }
    EXPECT_NEAR(D::ShakeWeight(Shake(1, {60, 0, 0}, 100), tVector(10, 0, 0)), 0.25f, 1e-5f) << "from the point";
}

TEST_F(DirectorTest, TheWeakestSlotGivesWayToAStrongerShake)
{
    // Fills the slots in rising strength, 0.1, 0.2 and so on, so slot 0 is the weakest and slot 1
    // the next.
    for (unsigned i = 1; i <= D::shake_slots; ++i) {
        Director().ShakeCamera(0.1f * static_cast<float>(i), 1, tVector(0, 0, 0), 100);
    }
    EXPECT_EQ(LiveSlots(), D::shake_slots);
    // Three shakes that must not take a slot: one weaker than the weakest 0.1, one 500 away with a
    // reach of 100, and one whose strength is not a number and so compares false with everything.
    Director().ShakeCamera(0.05f, 1, tVector(0, 0, 0), 100);
    Director().ShakeCamera(1, 1, tVector(0, 0, 500), 100);
    Director().ShakeCamera(std::nanf(""), 1, tVector(0, 0, 0), 100);
    float strengths[D::shake_slots];
    for (unsigned i = 0; i < D::shake_slots; ++i) {
        strengths[i] = Director().Shakes()[i].m_strength;
    }
    EXPECT_NEAR(strengths[0], 0.1f, 1e-6f) << "weaker or out of reach: ignored";
    // Replacing 0.1 by 0.55 leaves the 0.2 in slot 1 as the weakest, which is why the 0.9 below
    // lands there and not in slot 0 again.
    Director().ShakeCamera(0.55f, 1, tVector(0, 0, 0), 100);
    EXPECT_NEAR(Director().Shakes()[0].m_strength, 0.55f, 1e-6f) << "the weakest replaced";
    Director().ShakeCamera(0.9f, 1, tVector(0, 0, 0), 100);
    EXPECT_NEAR(Director().Shakes()[1].m_strength, 0.9f, 1e-6f) << "then the next weakest";
    for (unsigned i = 2; i < D::shake_slots; ++i) {
        EXPECT_EQ(Director().Shakes()[i].m_strength, strengths[i]) << i;
    }
}

TEST_F(DirectorTest, ShakesStayFixedInTheWorldAndFadeOverTheirDuration)
{
    // With a duration of 10 seconds, each tenth-second step takes 0.01 off the strength: 0.99
    // after one step and 0.88 after the twelve that have run by the last check.
    Director().ShakeCamera(1, 10, tVector(0, 0, 100), 1000);
    Elapse(0.1f);
    const D::sShake& slot = Director().Shakes()[0];
    EXPECT_EQ(slot.m_position, tVector(0, 0, 100)) << "the viewpoint stood still";
    EXPECT_NEAR(slot.m_strength, 0.99f, 1e-5f);
    m_ship->SetPosition(tPosition(0, 0, 30));
    Elapse(0.1f);
    EXPECT_NEAR(slot.m_position.z, 70.0f, 1e-3f) << "the viewpoint came 30 nearer";
    // Slots hold positions relative to the viewpoint, now at z 30, so a shake given at 130 is kept
    // at 100.
    Director().ShakeCamera(1, 10, tVector(0, 0, 130), 1000);
    EXPECT_EQ(Director().Shakes()[1].m_position, tVector(0, 0, 100))
        << "given from the origin, kept from the viewpoint";
    Elapse(1.0f);
    EXPECT_NEAR(slot.m_strength, 0.88f, 1e-4f);
    EXPECT_GT(Director().ShakeOutput(), 0.0f);

    // A zero duration would divide by zero in a fade worked out per second; the slot must simply
    // be empty after the next frame.
    Director().ShakeCamera(1, 0, tVector(0, 0, 0), 1000);
    Elapse(0.1f);
    for (unsigned i = 0; i < D::shake_slots; ++i) {
        EXPECT_FALSE(Director().Shakes()[i].m_duration == 0 && Director().Shakes()[i].m_strength > 0)
            << "a shake of no duration ends at once";
    }
}

// An explosion in reach of the eye turns the view the engine is given by at
// most the shake's angle about the right and up axes; one out of reach
// leaves it as the camera made it.
TEST_F(DirectorTest, AnExplosionInReachShakesTheViewTheEngineIsGiven)
{
    // Far out, as a station in a solar system, single precision would miss
    // by kilometres.
    const tPosition far(2e11, 0, 1e9);
    const struct
    {
        tPosition m_ship;
        double m_distance;
        bool m_shakes;
    } cases[] = {{{0, 0, 0}, 200, true}, {{0, 0, 0}, 600, false}, {far, 200, true}, {far, 600, false}};
    for (const auto& c : cases) {
        m_ship->SetPosition(c.m_ship);
        // A new director starts with empty shake slots and a reseeded random generator, so one
        // case leaves nothing to the next.
        Fresh();
        Elapse(0.1f);
        // 20 m across: a reach of 500 m.
        qcExplosion* explosion =
            m_world.Add(new qcExplosion(20, qcExplosion::K_BySize), c.m_ship + tPosition(0, 0, c.m_distance));
        explosion->Simulate(0.01f);
        float most = 0;
        for (int frame = 0; frame < 5; ++frame) {
            Elapse(0.1f);
            const E::sCamera& view = E::Instance().Camera();
            EXPECT_NEAR(view.m_forward.Length(), 1.0f, 1e-5f);
            EXPECT_NEAR(view.m_forward.Dot(view.m_up), 0.0f, 1e-5f);
            // Keeps the largest angle over five frames, since a single frame's random turn may be
            // close to nothing. The min guards acos, which gives no number if rounding takes the z
            // component above 1.
            most = std::max(most, std::acos(std::min(1.0f, view.m_forward.z)));
        }
        EXPECT_EQ(most > 1e-5f, c.m_shakes) << c.m_distance;
        // Weight (1 - 200 / 500)^2 of 0.4 degree, about two axes at once.
        EXPECT_LE(most, 0.36f * 0.0069813174f * std::sqrt(2.0f) + 1e-5f) << c.m_distance;
        // The explosion leaves the world before it is deleted, so the world holds no pointer to it
        // in the next case.
        m_world.World().RemoveSim(explosion);
        delete explosion;
    }
}

TEST_F(DirectorTest, FlyingFastShakesTheCockpitOnly)
{
    m_ship->SetMaximumSpeed(tVector(0, 0, 100));
    // With a top speed of 100 the cases fit a ramp from 0 at speed 80 to 0.4 at 400, level beyond:
    // 240 lies halfway and gives 0.2. Rows 1 and 3 shake; rows 2, 4 and 5 stay still even where
    // the speed would call for it.
    const struct
    {
        unsigned camera;
        float speed;
        float ambient;
    } cases[] = {
        {1, 0, 0},      {1, 80, 0},   {1, 240, 0.2f}, {1, 400, 0.4f}, {1, 1000, 0.4f},
        {3, 240, 0.2f}, {2, 1000, 0}, {4, 1000, 0},   {5, 240, 0},
    };
    for (const auto& c : cases) {
        Director().ChangeCamera(c.camera);
        ASSERT_EQ(Director().Camera(), c.camera);
        m_ship->SetVelocity(tVector(0, 0, c.speed));
        Elapse(0.1f);
        EXPECT_NEAR(Director().AmbientShakeInUse(), c.ambient, 1e-5f) << c.camera << " at " << c.speed;
        EXPECT_EQ(Director().AmbientShake(), 0.0f) << "gathered afresh each frame";
    }
}

// ---- The sound listener ----

TEST_F(DirectorTest, TheListenerStandsAtTheEyeTurnedWithTheViewAndMovingWithTheViewpoint)
{
    ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    KcRecordingSoundDevice& sound = *KcRecordingSoundDevice::Instance();
    E::sCamera view;
    // A quarter turn about the up axis, so an orientation left at identity, or with rows and
    // columns exchanged, fails the check.
    view.m_right = tVector(0, 0, -1);
    view.m_up = tVector(0, 1, 0);
    view.m_forward = tVector(1, 0, 0);
    qcDirectorTestAccess::SetCamera(Director(), D::CAM_Chase, new FixedCamera(view));
    Director().ChangeCamera(D::CAM_Chase);
    Elapse(0.1f);
    EXPECT_EQ(sound.m_listener_velocity, tVector(0, 0, 0)) << "no velocity across a camera change";
    const KcGenericMatrix3x3<float>& turn = sound.m_listener_orientation;
    const tVector rows[] = {
        {turn.m00, turn.m01, turn.m02}, {turn.m10, turn.m11, turn.m12}, {turn.m20, turn.m21, turn.m22}};
    const tVector axes[] = {view.m_right, view.m_up, view.m_forward};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_NEAR((rows[i] - axes[i]).Length(), 0.0f, 1e-5f) << "row " << i;
    }
    EXPECT_EQ(sound.m_listener_position, tVector(0, 0, 0));

    // Five metres in one step of a tenth of a second make 50 m/s; the next step, with the ship at
    // rest, must bring it back to zero.
    m_ship->SetPosition(tPosition(5, 0, 0));
    Elapse(0.1f);
    EXPECT_NEAR((sound.m_listener_velocity - tVector(50, 0, 0)).Length(), 0.0f, 1e-3f);
    Elapse(0.1f);
    EXPECT_NEAR(sound.m_listener_velocity.Length(), 0.0f, 1e-5f);
    EXPECT_EQ(sound.m_listener_calls, 3u) << "once a frame";
    KiSoundDevice::Destroy();
    // The director must also tick with no sound device. The reference taken above is dead from
    // here on.
    Elapse(0.1f);
}

// ---- The overlay ----

class DirectorOverlayTest : public DirectorTest
{
protected:
    // The viewport is pushed state: Pop in the destructor body gives it back while the recording
    // device, a member, is still alive.
    DirectorOverlayTest()
    {
        m_engine.Push(E::D_Viewport);
        m_engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
    }
    ~DirectorOverlayTest() override { m_engine.Pop(); }

    std::vector<tPrimitive> Overlay()
    {
        // Forgetting first leaves just this call's primitives. Each call also moves fades, bars
        // and caption on by the clock's current step, even when the clock has not advanced since
        // the last one.
        m_device->Forget();
        Director().RenderOverlay();
        return m_device->Primitives();
    }
    // Frames of overlay alone, each a game step.
    void Frames(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            m_clock.Advance();
            Overlay();
        }
    }

    KcRecordingDeviceScope m_device;
    E& m_engine = E::Instance();
};

TEST_F(DirectorOverlayTest, TheFadeCoversTheScreenBlendedUntilItIsWhole)
{
    E& engine = E::Instance();
    // Values unlike the fade's own, so the checks after drawing show whether the overlay put
    // colour and alpha back.
    engine.SetColour(0.25f, 0.5f, 0.75f);
    engine.SetAlpha(0.625f);
    std::vector<tPrimitive> drawn = Overlay();
    ASSERT_EQ(drawn.size(), 1u) << "the opening fade from black";
    EXPECT_EQ(engine.Colour().g, 0.5f) << "what is drawn next finds the colour it had";
    EXPECT_EQ(engine.State().m_vertex.m_alpha, 0.625f);
    KcRect<float> bounds = Asked(drawn[0]);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, 640);
    EXPECT_EQ(bounds.bottom, 480);
    EXPECT_EQ(drawn[0].m_blend, E::B_AlphaPlusInvAlpha);
    // The first overlay already counts one step of the one-second fade, hence 0.9 and not 1.
    EXPECT_NEAR(drawn[0].m_vertices[0].m_state.m_alpha, 0.9f, 1e-5f);
    Frames(10);
    EXPECT_TRUE(Overlay().empty()) << "faded in after a second";

    Director().FadeOut(0, KcColour(1.0f, 1.0f, 1.0f));
    drawn = Overlay();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].m_blend, E::B_None) << "opaque once whole";
    EXPECT_EQ(drawn[0].m_vertices[0].m_state.m_r, 1.0f);
    Director().FadeIn(0, KcColour(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(Overlay().empty());
}

TEST_F(DirectorOverlayTest, LetterboxBarsComeInOutsidePlayerControlButNeverInTheObituary)
{
    // Ends the opening fade at once; otherwise its rectangle would be counted among the bars.
    Director().FadeIn(0, KcColour(0.0f, 0.0f, 0.0f));
    Director().ChangeMode(D::M_Automatic);
    std::vector<tPrimitive> drawn = Overlay();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(Asked(drawn[0]).bottom, 0.1f * 60, 1e-3f) << "a tenth of the way in";
    Frames(10);
    drawn = Overlay();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(Asked(drawn[0]).top, 0);
    EXPECT_EQ(Asked(drawn[0]).bottom, 60) << "an eighth of the height";
    EXPECT_EQ(Asked(drawn[1]).top, 420);
    EXPECT_EQ(Asked(drawn[1]).bottom, 480);
    EXPECT_EQ(drawn[0].m_blend, E::B_None);
    EXPECT_EQ(Director().LetterboxAmount(), 1.0f);

    Director().ChangeMode(D::M_Cutscene);
    EXPECT_EQ(Overlay().size(), 2u) << "in a cut-scene too";
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    EXPECT_TRUE(Overlay().empty());
    Director().ChangeMode(D::M_Player);
    // The bars need ten steps to leave; the eleventh is spare.
    Frames(11);
    EXPECT_EQ(Director().LetterboxAmount(), 0.0f) << "out again in a second";
}

// The caption types out only while the letterbox stands whole; with no
// display time it never ends, with one it ends after it.
TEST_F(DirectorOverlayTest, TheCaptionShowsAtFullLetterboxAndTimeZeroNeverExpires)
{
    Director().FadeIn(0, KcColour(0.0f, 0.0f, 0.0f));
    Director().SetLocalisedCaption("Kestrel, the next morning", 0);
    EXPECT_EQ(Director().Caption().Width(), 0.75f * 640);
    Director().ChangeMode(D::M_Cutscene);
    // Nine steps bring the bars to nine tenths; the tenth makes them whole, and only then may the
    // caption's time begin.
    Frames(9);
    EXPECT_LT(Director().LetterboxAmount(), 1.0f);
    EXPECT_EQ(Director().Caption().Time(), 0.0f) << "not drawn while the bars come in";
    Frames(1);
    ASSERT_EQ(Director().LetterboxAmount(), 1.0f);
    Frames(10 + 30);
    EXPECT_GT(Director().Caption().ShownLength(), 20u) << "typed after its second of waiting";
    Frames(600);
    EXPECT_EQ(Director().Caption().ShownLength(), 25u) << "still shown a minute on";

    // Fifteen steps cover the second of waiting and the typing of five letters; forty more go well
    // past the two seconds of display.
    Director().SetLocalisedCaption("Lumen", 2);
    Frames(10 + 5);
    EXPECT_EQ(Director().Caption().ShownLength(), 5u);
    Frames(40);
    EXPECT_EQ(Director().Caption().ShownLength(), 0u) << "gone after its display time";
    Director().ChangeMode(D::M_Automatic);
    Director().Cue(D::C_Obituary, *m_ship, nullptr);
    Director().SetLocalisedCaption("Obituary", 0);
    Frames(30);
    EXPECT_EQ(Director().Caption().ShownLength(), 8u) << "the obituary draws no bars but keeps the caption";
}
