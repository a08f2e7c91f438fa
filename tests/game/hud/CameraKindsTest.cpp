// The director's external, swap, drop, bridge-shot and two-subject cameras,
// fed focus records and checked against the eye, target, up and field of
// view they give.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/hud/CameraTesting.h"
#include "game/hud/DropCamera.h"
#include "game/hud/ExternalCamera.h"
#include "game/hud/TwoSubjectCameras.h"
#include "support/GraphicsTesting.h"
#include "support/TestClock.h"

namespace
{
// Each test builds focus records with CameraFocus, gives a camera a primary and a secondary one
// through Reset and Update, and reads back the eye offset, the view direction and the camera
// record. Expected values come from the geometry of the foci, worked out beside the checks, or
// from a second camera fed the same input. Some state outlives a single camera: the random seed,
// the drop camera's static settings and the game timer. The fixtures and the tests that touch
// these set them up or put them back.
typedef qiCamera::tVector tVector;
typedef qiCamera::tPosition tPosition;
typedef qiCamera::sFocus sFocus;
typedef qiCamera::sInput sInput;
typedef KcGenericUnitQuaternion<float> tQuaternion;

// Absolute, and so fit for unit vectors and small lengths; checks on larger values pass their own.
constexpr float tolerance = 1e-4f;

// The angle is in radians: a turn of 0.8 about y gives a forward axis whose x is sin(0.8) in size,
// as the drop test confirms.
tQuaternion Turn(const tVector& axis, float angle)
{
    tQuaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

// Supplies what every camera test needs. GoogleTest builds a new fixture for each test, so no
// engine or device carries over from one to the next.
class CameraKindsTest : public ::testing::Test
{
protected:
    // Seeding here gives each test the same random draws whichever tests ran before it, so a
    // failure in the drop camera's jitter can be repeated.
    CameraKindsTest() { KSRand(7); }

    KcRecordingDeviceScope m_device;
    // Declared after the device, so it is constructed once the device exists and destroyed before
    // the device goes.
    KcGraphicsEngine m_engine;
    // A default focus stands for "no subject": cameras that need a focus in that place must refuse
    // it in CanFrame.
    const sFocus m_none;
};

// ---- External ----

TEST_F(CameraKindsTest, ExternalStartsOnTheDiagonalAndZoomsWithinItsRange)
{
    qcExternalCamera camera;
    EXPECT_EQ(camera.Flags(), 1u);
    const sFocus focus = CameraFocus(1, tPosition(100, 0, 0), 10);
    ASSERT_TRUE(camera.CanFrame(focus, m_none));
    // Only the primary focus counts; a secondary one cannot stand in for it.
    EXPECT_FALSE(camera.CanFrame(m_none, focus));
    camera.Reset(focus, m_none);
    ExpectNearVector(camera.Direction(), tVector(-1, -1, -1) / std::sqrt(3.0f));
    // Straight down, so not yet square to the diagonal direction. Only steering rebuilds it, as
    // the orbit test checks.
    ExpectNearVector(camera.Down(), tVector(0, -1, 0));
    camera.Update(0.1f, focus, m_none, nullptr);
    // The eye stands off by zoom times radius: the starting zoom of 3 and a radius of 10 give 30.
    EXPECT_NEAR(camera.EyeOffset().Length(), 3 * 10, tolerance);
    ExpectNearVector(ViewForward(camera), camera.Direction());

    // The rows run on one camera and build on each other: the zoom is driven up to 150, pushed
    // against that limit by a large input, driven down to 1, hit with an enormous negative input,
    // and left alone to show that it stays.
    const struct
    {
        float m_zoom_input;
        int m_frames;
        float m_zoom;
    } cases[] = {{0, 100, 3}, {1, 400, 150}, {40, 1, 150}, {-1, 400, 1}, {-1e30f, 1, 1}, {0, 10, 1}};
    sInput input;
    for (const auto& c : cases) {
        input.m_zoom = c.m_zoom_input;
        for (int i = 0; i < c.m_frames; ++i) {
            camera.Update(0.05f, focus, m_none, &input);
            // Checked on every frame, since an overshoot corrected a frame later would escape the
            // check after the loop.
            ASSERT_GE(camera.Zoom(), 1.0f);
            ASSERT_LE(camera.Zoom(), 150.0f);
        }
        EXPECT_FLOAT_EQ(camera.Zoom(), c.m_zoom) << c.m_zoom_input;
        // The tolerance grows with the zoom because the distance does: 1500 at zoom 150 cannot be
        // held to the precision of 10 at zoom 1.
        EXPECT_NEAR(camera.EyeOffset().Length(), c.m_zoom * 10, 1e-3f * c.m_zoom);
    }
}

TEST_F(CameraKindsTest, ExternalOrbitStaysFixedInTheWorldUntilSteered)
{
    qcExternalCamera camera;
    sFocus focus = CameraFocus(1, tPosition(0, 0, 0));
    camera.Reset(focus, m_none);
    camera.Update(0.1f, focus, m_none, nullptr);
    // The eye and up vectors of an unsteered update are the reference for all ten turns below.
    const tVector eye = camera.EyeOffset();
    const tVector up = camera.CameraRecord().m_up;
    // The focus turns; the orbit does not.
    for (int i = 1; i <= 10; ++i) {
        // Each pass sets the whole turn anew, up to 4 radians, about a tilted axis, so an orbit
        // tied to any of the focus's own axes would show.
        focus = CameraFocus(1, tPosition(0, 0, 0), 20, Turn(tVector(0.3f, 1, 0.2f), 0.4f * static_cast<float>(i)));
        camera.Update(0.1f, focus, m_none, nullptr);
        ExpectNearVector(camera.EyeOffset(), eye);
        ExpectNearVector(camera.CameraRecord().m_up, up);
    }
    // Panning turns the eye about the focus at the same distance.
    sInput input;
    input.m_pan = 1;
    camera.Update(0.1f, focus, m_none, &input);
    EXPECT_NEAR(camera.EyeOffset().Length(), eye.Length(), 1e-3f);
    // Dividing the dot product by one squared length gives the cosine only because both offsets
    // are equally long, which the line above checks. Full pan for 0.1 s turns the eye by 0.37
    // radians.
    EXPECT_NEAR(std::acos(camera.EyeOffset().Dot(eye) / eye.LengthSquared()), 0.37f, 1e-3f);
    // Steering rebuilds the down vector square to the direction.
    EXPECT_NEAR(camera.Down().Dot(camera.Direction()), 0, 1e-4f);
}

// ---- Swap ----

// Counts how many of its kind are alive, and frames any primary focus.
class qcCountedCamera : public qcTacticalCamera
{
public:
    qcCountedCamera() { ++m_alive; }
    // Runs through the virtual destructor when the wrapper deletes the camera by a base pointer,
    // which is what makes the count reliable.
    ~qcCountedCamera() override { --m_alive; }
    // A copy would skip the counting constructor but still count down when destroyed, so copying
    // is ruled out.
    qcCountedCamera(const qcCountedCamera&) = delete;
    qcCountedCamera& operator=(const qcCountedCamera&) = delete;

    static int m_alive;
};
int qcCountedCamera::m_alive = 0;

TEST_F(CameraKindsTest, SwapExchangesFlagsAndFociAndDeletesWhatItWraps)
{
    // The wrapper exchanges the two lowest flag bits and leaves the others alone: 0x1D is 11101 in
    // binary and becomes 11110, which is 0x1E, while 3 has both bits set and stays 3.
    const struct
    {
        unsigned m_wrapped;
        unsigned m_swap;
    } flags[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {5, 6}, {0x1D, 0x1E}, {0x12, 0x11}};
    for (const auto& f : flags) {
        qcSwapCamera swap;
        qcExternalCamera* external = new qcExternalCamera;
        external->SetFlags(f.m_wrapped);
        // The wrapper owns the camera from here on, so the test never deletes it.
        swap.SetCamera(external);
        EXPECT_EQ(swap.Flags(), f.m_swap) << f.m_wrapped;
    }

    const sFocus ship = CameraFocus(1, tPosition(0, 0, 0), 20);
    const sFocus target = CameraFocus(2, tPosition(300, 40, 500), 35, Turn(tVector(0, 1, 0), 1.0f));
    // With nothing wrapped, the camera frames nothing and Update must simply do nothing.
    qcSwapCamera empty;
    EXPECT_FALSE(empty.CanFrame(ship, target));
    empty.Update(0.1f, ship, target, nullptr);
    // The external view of the target: it frames the secondary focus alone.
    qcSwapCamera swap;
    swap.SetCamera(new qcExternalCamera);
    EXPECT_TRUE(swap.CanFrame(m_none, target));
    EXPECT_FALSE(swap.CanFrame(ship, m_none));
    // The yardstick: an unwrapped camera given the foci in exchanged order by hand. With the same
    // input and time steps the two must agree frame by frame, zoom and pan included.
    qcExternalCamera direct;
    swap.Reset(ship, target);
    direct.Reset(target, ship);
    sInput input;
    input.m_pan = 0.5f;
    input.m_zoom = 1;
    for (int i = 0; i < 5; ++i) {
        swap.Update(0.1f, ship, target, &input);
        direct.Update(0.1f, target, ship, &input);
        ExpectNearVector(swap.EyeOffset(), direct.EyeOffset());
        ExpectNearVector(ViewForward(swap), ViewForward(direct));
        EXPECT_FLOAT_EQ(swap.CameraRecord().m_field_of_view, direct.CameraRecord().m_field_of_view);
    }
    // Its eye is measured from the target.
    KcWorld world;
    // PlaceViewpoint puts its result into the active world, so a world has to be made active
    // first.
    world.SetAsActiveWorld();
    swap.PlaceViewpoint(ship, target);
    const tPosition viewpoint = world.GraphicsFocus();
    // The target stands at (300, 40, 500). An eye measured from the ship at the origin would miss
    // by that whole distance.
    EXPECT_NEAR(viewpoint.x, 300 + swap.EyeOffset().x, 1e-3);
    EXPECT_NEAR(viewpoint.y, 40 + swap.EyeOffset().y, 1e-3);
    EXPECT_NEAR(viewpoint.z, 500 + swap.EyeOffset().z, 1e-3);

    // Two-subject cameras answer as with the foci exchanged.
    {
        // The inner scope destroys the wrapper before the last count, so zero there proves that
        // its destructor deleted the camera.
        qcSwapCamera inverse;
        inverse.SetCamera(new qcCountedCamera);
        EXPECT_EQ(qcCountedCamera::m_alive, 1);
        qcTacticalCamera tactical;
        // Runs the four combinations of present and absent foci; the cases with one focus missing
        // are those where a forgotten exchange could show.
        for (const sFocus* a : {&ship, &m_none}) {
            for (const sFocus* b : {&target, &m_none}) {
                EXPECT_EQ(inverse.CanFrame(*a, *b), tactical.CanFrame(*b, *a));
            }
        }
        // The second camera is constructed before SetCamera runs, so two exist for a moment. A
        // count of one afterwards shows that the first was deleted on replacement.
        inverse.SetCamera(new qcCountedCamera);
        EXPECT_EQ(qcCountedCamera::m_alive, 1);
    }
    EXPECT_EQ(qcCountedCamera::m_alive, 0);
}

// ---- Drop ----

class DropCameraTest : public CameraKindsTest
{
protected:
    // The settings are static and would leak into later tests. Restoring them in the destructor
    // works even when an ASSERT ends the test early.
    ~DropCameraTest() override
    {
        qcDropCamera::m_min_time = 1.5f;
        qcDropCamera::m_max_time = 2.0f;
        qcDropCamera::m_field_of_view = 1.0f;
    }
};

TEST_F(DropCameraTest, AFocusAtRestIsWatchedFromAheadAtLeastOneAndAHalfRadiiOff)
{
    const tQuaternion heading = Turn(tVector(0, 1, 0), 0.8f);
    // Index 2 is the forward axis. A turn about y keeps it level, which is why the camera's up can
    // be expected to be plain y.
    const tVector forward = qiCamera::Axis(CameraFocus(1, tPosition(0, 0, 0), 40, heading), 2);
    ASSERT_NEAR(forward.y, 0, tolerance);
    ASSERT_NEAR(std::fabs(forward.x), std::sin(0.8f), tolerance);
    // The distance in radii is 1 / tan(half the field of view), but never under 1.5: a field of
    // 1.0 gives about 1.83 and 0.2 about 9.97, while 3.0 would give 0.07 and is held at 1.5.
    const struct
    {
        float m_field_of_view;
        float m_distance;  // in radii
    } cases[] = {{1.0f, 1 / std::tan(0.5f)}, {0.2f, 1 / std::tan(0.1f)}, {3.0f, 1.5f}, {3.1f, 1.5f}};
    for (const auto& c : cases) {
        qcDropCamera::m_field_of_view = c.m_field_of_view;
        // Repeated because the jitter is random; one draw could fall inside the bound by luck.
        for (int draw = 0; draw < 20; ++draw) {
            qcDropCamera camera;
            const sFocus focus = CameraFocus(1, tPosition(10, 20, 30), 40, heading);
            camera.Reset(focus, m_none);
            // A random jitter of at most one radius about the point ahead.
            const tVector jitter = camera.Offset() - forward * (c.m_distance * 40);
            EXPECT_LE(jitter.Length(), 40 * 1.0001f) << c.m_field_of_view;
            // Jitter can bring the point at most one radius closer, so even at 1.5 radii it stays
            // at least half a radius, here 20, ahead of the focus.
            EXPECT_GE(camera.Offset().Dot(forward), (c.m_distance - 1) * 40 - tolerance);
            EXPECT_NEAR(camera.DropPoint().x, 10 + camera.Offset().x, 1e-3);
            ExpectNearVector(camera.Up(), tVector(0, 1, 0));
            camera.Update(0.1f, focus, m_none, nullptr);
            // The eye offset is zero although the view looks back along Offset: the eye is at the
            // drop point itself, not at a distance from the focus.
            EXPECT_EQ(camera.EyeOffset(), tVector(0, 0, 0));
            ExpectNearVector(ViewForward(camera), -camera.Offset() / camera.Offset().Length());
        }
    }
}

TEST_F(DropCameraTest, LeadTimesStayInTheirRangeAndEqualEndsGiveExactlyThatTime)
{
    const sFocus focus = CameraFocus(1, tPosition(0, 0, 0), 20, tQuaternion(1, 0, 0, 0), tVector(0, 0, 100));
    qcDropCamera camera;
    camera.SetLeadFactor(0.5f);
    // The ends are given in reverse on purpose: the range must still work, and the lead factor of
    // 0.5 turns 1 to 3 into 0.5 to 1.5.
    qcDropCamera::m_min_time = 3.0f;
    qcDropCamera::m_max_time = 1.0f;
    for (int draw = 0; draw < 50; ++draw) {
        camera.Reset(focus, m_none);
        EXPECT_GE(camera.FlyByTimer(), 0.5f);
        EXPECT_LE(camera.FlyByTimer(), 1.5f);
        // Ahead along the velocity by the lead, plus the framing distance.
        EXPECT_GE(camera.Offset().z, 100 * camera.FlyByTimer() + 20 / std::tan(0.5f) - 20 - tolerance);
    }
    // A range of no width. 1.75 and its half, 0.875, are exact in binary, so the check can ask for
    // equality.
    qcDropCamera::m_min_time = qcDropCamera::m_max_time = 1.75f;
    camera.Reset(focus, m_none);
    EXPECT_EQ(camera.FlyByTimer(), 0.875f);
}

TEST_F(DropCameraTest, TheDropPointStaysAndOnlyAFlyByDropsAgainOnceTheFocusIsSmall)
{
    for (const bool fly_by : {false, true}) {
        qcDropCamera camera;
        camera.SetFlyBy(fly_by);
        sFocus focus = CameraFocus(1, tPosition(0, 0, 0), 20, tQuaternion(1, 0, 0, 0), tVector(0, 0, 200));
        camera.Reset(focus, m_none);
        const tPosition drop = camera.DropPoint();
        const tVector first = camera.Offset();
        bool dropped_again = false;
        // Ten seconds at 200 m/s: the focus passes and is 2 km beyond.
        for (int frame = 1; frame <= 100 && !dropped_again; ++frame) {
            // 200 m/s for 0.1 s is 20 m a frame, matching the velocity in the record. The velocity
            // only predicts; the test has to move the focus itself.
            focus.m_position = tPosition(0, 0, 20.0 * frame);
            camera.Update(0.1f, focus, m_none, nullptr);
            // Compared exactly: while the camera holds its drop point it must not drift at all.
            if (camera.DropPoint() != drop) {
                dropped_again = true;
                // Again ahead of the focus.
                EXPECT_GT(camera.Offset().z, 0);
                // Only once the focus is small in the picture.
                EXPECT_GT(20.0 * frame - first.z, 0);
                // Leaves before the check below, which holds only while the first drop point
                // stands.
                break;
            }
            // The point stays while the focus moves, so the offset shrinks by 20 in z each frame:
            // after five frames it is the first offset less 100.
            ExpectNearVector(camera.Offset(), first - tVector(0, 0, 20.0f * static_cast<float>(frame)), 1e-2f);
        }
        // The plain drop must never have moved in the whole run, and the fly-by must have moved
        // within it.
        EXPECT_EQ(dropped_again, fly_by);
    }
}

// ---- Bridge shot ----

TEST_F(CameraKindsTest, BridgeShotSwingsEveryThirtySecondsAndSeesOneRadiusAway)
{
    // Time comes from this clock, so the swing can be stepped exactly without waiting.
    KcTestClock clock;
    KnTimeWin32::GameTimerStart();
    KnTimeWin32::Tick();
    KnTimeWin32::GameTimerReset();
    const sFocus focus = CameraFocus(0xFF0001, tPosition(0, 0, 0), 25, Turn(tVector(1, 0, 0), 0.3f));
    // The nose is one radius ahead of the focus's centre and is the point the camera looks at.
    const tVector nose = qiCamera::Axis(focus, 2) * 25;
    for (const float factor : {1.0f, 1.2f}) {
        qcBridgeShotCamera camera(factor);
        EXPECT_EQ(camera.FieldOfViewFactor(), factor);
        EXPECT_TRUE(camera.CanFrame(focus, m_none));
        camera.Update(0.1f, focus, m_none, nullptr);
        EXPECT_NEAR(camera.CameraRecord().m_field_of_view, KMathPi / 4 * factor, tolerance);
        EXPECT_NEAR((camera.EyeOffset() - nose).Length(), 25, 1e-3f);
        // Dividing by 25 gives a unit vector because the line above has shown the eye to be 25
        // from the nose.
        ExpectNearVector(ViewForward(camera), (nose - camera.EyeOffset()) / 25, 1e-3f);
    }
    qcBridgeShotCamera camera;
    EXPECT_EQ(camera.FieldOfViewFactor(), 1.0f);
    // The frame history fills with steps of 100 ms.
    for (int i = 0; i < 9; ++i) {
        clock.Advance(100);
        KnTimeWin32::Tick();
    }
    // The swing is measured from here rather than from zero, since filling the history has already
    // moved the game time on.
    const unsigned start = KnTimeWin32::GameTime();
    camera.Update(0.1f, focus, m_none, nullptr);
    const tVector at_start = camera.EyeOffset();
    // Half a swing later the eye is elsewhere; a whole swing later it is back.
    while (KnTimeWin32::GameTime() < start + 15000) {
        clock.Advance(100);
        KnTimeWin32::Tick();
    }
    // Steps of 100 ms land exactly on 15000, that is 150 ticks; any other value would make the
    // comparison with the swing's phase meaningless.
    ASSERT_EQ(KnTimeWin32::GameTime() - start, 15000u);
    // Update is still told 0.1 s though 15 s of game time have gone by: the swing follows the game
    // timer, not the sum of the frame times.
    camera.Update(0.1f, focus, m_none, nullptr);
    EXPECT_GT((camera.EyeOffset() - at_start).Length(), 5);
    while (KnTimeWin32::GameTime() < start + 30000) {
        clock.Advance(100);
        KnTimeWin32::Tick();
    }
    camera.Update(0.1f, focus, m_none, nullptr);
    ExpectNearVector(camera.EyeOffset(), at_start, 1e-3f);
    // A focus of no size leaves the view as it was.
    const KcGraphicsEngine::sCamera before = camera.CameraRecord();
    camera.Update(0.1f, CameraFocus(0xFF0001, tPosition(0, 0, 0), 0), m_none, nullptr);
    EXPECT_EQ(camera.CameraRecord().m_forward, before.m_forward);
    KnTimeWin32::GameTimerStop();
}

// ---- Two subjects ----

TEST_F(CameraKindsTest, TwoSubjectCamerasNeedBothFociAndKeepTheirViewWhenTheyCoincide)
{
    qcTacticalCamera tactical;
    qcTwoShotCamera two_shot;
    qcConversationCamera conversation;
    qcContactCamera contact;
    // Taken through the base class, so the same rules are put to all four kinds.
    qiCamera* cameras[] = {&tactical, &two_shot, &conversation, &contact};
    const sFocus a = CameraFocus(1, tPosition(5, 5, 5), 20);
    const sFocus b = CameraFocus(2, tPosition(5, 5, 905), 30);
    for (qiCamera* camera : cameras) {
        EXPECT_EQ(camera->Flags(), 1u);
        EXPECT_TRUE(camera->CanFrame(a, b));
        EXPECT_FALSE(camera->CanFrame(a, m_none));
        EXPECT_FALSE(camera->CanFrame(m_none, b));
        camera->Reset(a, b);
        camera->Update(0.1f, a, b, nullptr);
        const KcGraphicsEngine::sCamera view = camera->CameraRecord();
        const tVector eye = camera->EyeOffset();
        // The second focus now sits on the first, so there is no direction from one to the other.
        // The camera must keep its last good view, which is why the checks below ask for exact
        // equality.
        camera->Update(0.1f, a, CameraFocus(2, tPosition(5, 5, 5), 30), nullptr);
        EXPECT_EQ(camera->CameraRecord().m_forward, view.m_forward) << camera->ClassName();
        EXPECT_EQ(camera->CameraRecord().m_field_of_view, view.m_field_of_view) << camera->ClassName();
        EXPECT_EQ(camera->EyeOffset(), eye) << camera->ClassName();
    }
}

TEST_F(CameraKindsTest, TacticalLooksOverTheShoulderAtTheSecondaryFocus)
{
    qcTacticalCamera camera;
    const sFocus a = CameraFocus(1, tPosition(0, 0, 0), 20);
    const sFocus b = CameraFocus(2, tPosition(1000, 0, 0), 30);
    camera.Update(0.1f, a, b, nullptr);
    // In radii of the primary focus, the eye is 2.8 behind it on the line away from the secondary
    // and 0.75 above: (-56, 15, 0) for a radius of 20.
    ExpectNearVector(camera.EyeOffset(), tVector(-2.8f * 20, 0.75f * 20, 0), 1e-3f);
    // Aimed from the raised eye, not from the primary focus, so the view tilts slightly down
    // towards the secondary.
    const tVector towards = tVector(1000, 0, 0) - camera.EyeOffset();
    ExpectNearVector(ViewForward(camera), towards / towards.Length());
    EXPECT_FLOAT_EQ(camera.CameraRecord().m_field_of_view, 1.1f);
}

TEST_F(CameraKindsTest, TwoShotLooksAtAPointBetweenATenthAndAllOfTheDistance)
{
    // Several values sit on or just beside a radius of 20 and the sum 20 + 30 = 50, where the
    // spheres start to overlap; the rest run from deep overlap to very far apart.
    const float distances[] = {1, 10, 19.9f, 20, 35, 49.9f, 50.1f, 100, 1000, 1e5f, 1e7f};
    const float radii[] = {20, 30, 500};
    qcTwoShotCamera camera;
    for (const float r1 : radii) {
        for (const float r2 : radii) {
            for (const float a : distances) {
                const sFocus first = CameraFocus(1, tPosition(0, 0, 0), r1, Turn(tVector(0, 1, 0), 0.5f));
                // (0.6, 0, 0.8) is a unit vector, so the foci are exactly the distance a apart.
                const sFocus second = CameraFocus(2, tPosition(0.6 * a, 0, 0.8 * a), r2);
                camera.Update(0.1f, first, second, nullptr);
                // The first focus is at the origin, so this length is how far along the line to
                // the second the camera looks.
                const float o = camera.LookAt().Length();
                EXPECT_GE(o, 0.1f * a * (1 - 1e-5f)) << r1 << " " << r2 << " " << a;
                EXPECT_LE(o, a * (1 + 1e-5f)) << r1 << " " << r2 << " " << a;
                ExpectNearVector(camera.LookAt() / o, tVector(0.6f, 0, 0.8f));
                const tVector towards = camera.LookAt() - camera.EyeOffset();
                ExpectNearVector(ViewForward(camera), towards / towards.Length(), 1e-3f);
                // Foci inside each other, such as radii of 500 at distance 1, must not produce an
                // infinite or undefined eye.
                EXPECT_TRUE(std::isfinite(camera.EyeOffset().Length()));
            }
        }
    }
}

TEST_F(CameraKindsTest, ContactFieldOfViewIsOneAndAHalfTimesTheAngleTheSecondaryFills)
{
    qcContactCamera camera;
    const struct
    {
        double m_distance;
        float m_radius;
    } cases[] = {{100, 20}, {1000, 20}, {50000, 30}, {2e6, 500}};
    for (const auto& c : cases) {
        // Both foci are a million out in x, so only their difference may enter the result.
        const sFocus a = CameraFocus(1, tPosition(1e6, 0, 0), 20);
        const sFocus b = CameraFocus(2, tPosition(1e6, 0, c.m_distance), c.m_radius);
        camera.Update(0.1f, a, b, nullptr);
        // A radius of 20 at distance 100 gives 1.5 * atan(0.2), about 0.296.
        const float expected = 1.5f * std::atan(c.m_radius / static_cast<float>(c.m_distance));
        // Relative, because the fields get tiny: 500 at two million gives about 0.000375, which a
        // fixed tolerance would hardly test.
        EXPECT_NEAR(camera.CameraRecord().m_field_of_view, expected, expected * 1e-5f) << c.m_distance;
        EXPECT_EQ(camera.EyeOffset(), tVector(0, 0, 0));
        ExpectNearVector(ViewForward(camera), tVector(0, 0, 1));
    }
}

TEST_F(CameraKindsTest, ConversationCirclesTheMidpointAndRestartsAtZero)
{
    qcConversationCamera camera;
    const sFocus a = CameraFocus(1, tPosition(0, 0, 0), 20);
    const sFocus b = CameraFocus(2, tPosition(200, 0, 0), 20);
    camera.Reset(a, b);
    // Half of the separation plus one radius, over atan(0.5): 110 / 0.4636 is about 237.
    const float distance = (200 + 20) * 0.5f / std::atan(0.5f);
    tVector first;
    for (int frame = 1; frame <= 100; ++frame) {
        camera.Update(0.2f, a, b, nullptr);
        if (frame == 1)
            first = camera.EyeOffset();
        // The midpoint of the foci is (100, 0, 0); the eye must keep its distance from it on every
        // frame and stay level with it.
        EXPECT_NEAR((camera.EyeOffset() - tVector(100, 0, 0)).Length(), distance, 1e-2f);
        EXPECT_NEAR(camera.EyeOffset().y, 0, 1e-3f);
    }
    // The value grows by the frame time, 100 * 0.2 = 20, so it counts seconds here rather than
    // radians.
    EXPECT_NEAR(camera.OrbitAngle(), 20.0f, 1e-3f);
    // 20 seconds is half a circle.
    const tVector half = camera.EyeOffset() - tVector(100, 0, 0);
    const tVector start = first - tVector(100, 0, 0);
    // The first eye was taken after one update, so 19.8 s lie between the two, just short of half
    // a circle. The cosine is about -0.9995, within the tolerance of -1.
    EXPECT_NEAR(half.Dot(start) / (distance * distance), -1, 1e-3f);
    camera.Reset(a, b);
    EXPECT_EQ(camera.OrbitAngle(), 0);
    camera.Update(0.2f, a, b, nullptr);
    // After Reset a single update must land where the very first one did, showing that nothing of
    // the old orbit remains.
    ExpectNearVector(camera.EyeOffset(), first, 1e-3f);
}
}  // namespace
