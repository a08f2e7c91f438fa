/*
 * Checks the arcade, chase and dolly cameras alone, on focus records built by hand instead of by a
 * director. A typical test calls Reset() with a primary and a secondary record, steps Update() by
 * a chosen time, then reads the eye, the offset, the orientation or the camera record back.
 * Expected places are worked out from the focus radius and its forward axis. The last test also
 * creates the director singleton, whose field-of-view override the cameras read during Update(),
 * and destroys it again to see their own value return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/utils/Registry.h"
#include "game/core/Dolly.h"
#include "game/hud/Camera.h"
#include "game/hud/Director.h"

namespace
{
typedef qcDirector::sFocus tFocus;
typedef KcGenericVector<float> tVector;
typedef KcGenericUnitQuaternion<float> tQuaternion;

// A focus record of a sim of the radius, turned by the quarter turns about y.
tFocus Focus(unsigned sim, float radius, float quarter_turns = 0,
             const KcGenericVector<double>& position = KcGenericVector<double>(0, 0, 0))
{
    tFocus focus;
    focus.m_sim = sim;
    focus.m_radius = radius;
    focus.m_position = position;
    // Unturned, a focus faces +z. One quarter turn brings forward to +x and two bring it to -z,
    // which the tests below write out as their forward vectors.
    focus.m_orientation.FromAxisAngle(tVector(0, 1, 0), quarter_turns * KMathHalfPi);
    // The record carries the turn twice, as quaternion and as matrix, so both have to be set from
    // the same value.
    focus.m_orientation_matrix.SetRotation(focus.m_orientation);
    return focus;
}

void ExpectNear(const tVector& a, const tVector& b, float tolerance, const char* what)
{
    // Bounds the length of the difference, so the tolerance covers the whole distance and not each
    // component on its own.
    EXPECT_NEAR((a - b).Length(), 0.0f, tolerance)
        << what << ": " << a.x << " " << a.y << " " << a.z << " against " << b.x << " " << b.y << " " << b.z;
}

void ExpectSameTurn(const tQuaternion& a, const tQuaternion& b)
{
    // A unit quaternion and its negative describe the same rotation, so only the size of the dot
    // product counts.
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, 1e-5f);
}
}  // namespace

TEST(FollowCameras, TheRegistryMakesEachKindWithItsFlags)
{
    const struct
    {
        const char* name;
        unsigned flags;
    } cases[] = {{"qcArcadeCamera", 5}, {"qcChaseCamera", 1}, {"qcDollyCamera", 1}};
    for (const auto& c : cases) {
        KcRegistry& registry = KcRegistry::Instance();
        std::unique_ptr<KcObject> object(registry.CreateInstance(registry.IDFromName(c.name)));
        // Fatal on failure, because the static_cast that follows is valid only for an object that
        // exists and is a qiCamera.
        ASSERT_TRUE(object && object->IsKindOf(qiCamera::StaticClass())) << c.name;
        EXPECT_EQ(static_cast<qiCamera&>(*object).Flags(), c.flags) << c.name;
        EXPECT_TRUE(registry.IsDerivedFrom(registry.IDFromName(c.name), registry.IDFromName("qiCamera")));
    }
    EXPECT_EQ(KcRegistry::Instance().CreateInstance(KcRegistry::Instance().IDFromName("qiCamera")), nullptr)
        << "the base has no factory";
}

TEST(FollowCameras, EachFramesANamedPrimaryFocusOnly)
{
    qcArcadeCamera arcade;
    qcChaseCamera chase;
    qcDollyCamera dolly;
    for (const qiCamera* camera :
         {static_cast<qiCamera*>(&arcade), static_cast<qiCamera*>(&chase), static_cast<qiCamera*>(&dolly)}) {
        // A sim id of 0 stands for an empty focus. The secondary may be empty, the primary may
        // not.
        EXPECT_TRUE(camera->CanFrame(Focus(7, 20), Focus(0, 20)));
        EXPECT_FALSE(camera->CanFrame(Focus(0, 20), Focus(7, 20)));
    }
}

TEST(FollowCameras, TheArcadeShotOpensInFrontAndSnapsBehindOnALongStep)
{
    qcArcadeCamera camera;
    const tFocus focus = Focus(7, 30, 1);
    const tVector forward(1, 0, 0);
    camera.Reset(focus, Focus(0, 20));
    // Twice the following distance of 4 radii, on the forward side: 2 x 4 x 30 = 240 along +x.
    ExpectNear(camera.Eye(), forward * (2 * 4.0f * 30), 1e-3f, "opens in front");
    ExpectSameTurn(camera.Orientation(), focus.m_orientation);

    camera.Update(0.1f, focus, Focus(0, 20), nullptr);
    // The place to settle is 4 radii behind, at -120. A step of 0.1 s at 2.5 per s covers 0.25 of
    // the way from 240, so the eye is at -30 + 180 = 150.
    const tVector desired = forward * (-4.0f * 30);
    ExpectNear(camera.Eye(), desired * 0.25f + forward * (240 * 0.75f), 1e-3f, "a quarter of the way at 2.5 per s");

    camera.Reset(focus, Focus(0, 20));
    // At 2.5 per s a step of 5 s would be 12.5 times the way. The eye has to land on its place and
    // not overshoot it.
    camera.Update(5.0f, focus, Focus(0, 20), nullptr);
    ExpectNear(camera.Eye(), desired, 1e-3f, "snapped");
    ExpectSameTurn(camera.Orientation(), focus.m_orientation);
    // The lift of 1.2 radii, here 36, appears in EyeOffset() only. Eye() stays level with the
    // focus.
    ExpectNear(camera.EyeOffset(), desired + tVector(0, 1.2f * 30, 0), 1e-3f, "lifted above");
    // From the lifted eye at (-120, 36, 0) to a point 10000 ahead of the focus gives (10120, -36,
    // 0), so the view tips slightly down.
    tVector ahead = forward * 10000 - camera.EyeOffset();
    ahead.Normalise();
    ExpectNear(camera.CameraRecord().m_forward, ahead, 1e-5f, "looking far ahead of the focus");
    EXPECT_EQ(camera.CameraRecord().m_eye, tVector(0, 0, 0)) << "the eye stays at the record's origin";
    EXPECT_NEAR(camera.CameraRecord().m_field_of_view, 1.2f, 1e-6f);
}

TEST(FollowCameras, TheChaseRangeStaysWithinItsLimitsWhateverTheZoom)
{
    const tFocus focus = Focus(7, 20);
    // The range starts at 4, and a zoom of 1 for 0.1 s adds 0.4. At that rate a zoom of 50 would
    // reach 24 and is held at 10, while -50 would reach -16 and is held at 2. Huge finite zooms
    // end at a limit, but an infinite one or one that is not a number leaves the range at 4.
    const struct
    {
        float zoom;
        float dt;
        float range;
    } cases[] = {
        {0, 0.1f, 4},      {1, 0.1f, 4.4f}, {-1, 0.1f, 3.6f},    {50, 0.1f, 10},           {-50, 0.1f, 2},
        {1e30f, 1.0f, 10}, {-1e30f, 1, 2},  {INFINITY, 0.1f, 4}, {std::nanf(""), 0.1f, 4}, {5, 100, 10},
    };
    for (const auto& c : cases) {
        qcChaseCamera camera;
        camera.Reset(focus, Focus(0, 20));
        qcDirector::sInput input;
        input.m_zoom = c.zoom;
        camera.Update(c.dt, focus, Focus(0, 20), &input);
        EXPECT_NEAR(camera.Range(), c.range, 1e-4f) << c.zoom << " over " << c.dt;
        // The focus is unturned, so the eye lies along z and a bad range would show up in this
        // component.
        EXPECT_TRUE(std::isfinite(camera.Eye().z)) << c.zoom;
    }
    qcChaseCamera camera;
    camera.Reset(focus, Focus(0, 20));
    camera.Update(0.1f, focus, Focus(0, 20), nullptr);
    EXPECT_EQ(camera.Range(), 4.0f) << "no input, no zoom";
}

TEST(FollowCameras, TheChaseCameraFollowsFasterWhenCloseAndSnapsOnALongStep)
{
    const tFocus focus = Focus(7, 20, 2);
    const tVector forward(0, 0, -1);
    qcChaseCamera camera;
    camera.Reset(focus, Focus(0, 20));
    // Starts at twice the settled distance: 4 x 20 x 4 = 320 behind, against 2 x 20 x 4 = 160.
    ExpectNear(camera.Eye(), forward * (-4.0f * 20 * 4), 1e-3f, "starts well back");
    camera.Update(0.1f, focus, Focus(0, 20), nullptr);
    const tVector desired = forward * (-2.0f * 20 * 4);
    // The share is 0.1 x 10 / 4 = 0.25, so the eye is 40 + 240 = 280 behind. Dividing by the range
    // is what makes a close camera follow faster.
    ExpectNear(camera.Eye(), desired * 0.25f + forward * (-320 * 0.75f), 1e-3f, "t = dt x 10 / 4");
    camera.Update(3.0f, focus, Focus(0, 20), nullptr);
    ExpectNear(camera.Eye(), desired, 1e-3f, "snapped");
    ExpectNear(camera.EyeOffset(), desired, 1e-3f, "no lift");
    ExpectSameTurn(camera.Orientation(), focus.m_orientation);
}

TEST(FollowCameras, TheDollyCameraRidesOnlyADolly)
{
    qcDolly dolly;
    dolly.SetPosition(KcGenericVector<double>(100, 0, 0));
    dolly.SetOrientation(tQuaternion(1, 0, 0, 0));
    qcDollyCamera camera;
    const tFocus subject = Focus(7, 20, 1, KcGenericVector<double>(0, 0, 50));
    tFocus on_dolly = Focus(dolly.ID(), 20, 0, dolly.Position());
    camera.Reset(subject, on_dolly);

    tFocus not_a_dolly = on_dolly;
    // The record keeps the dolly's position and loses only its id, so an offset that stays zero
    // shows that the camera does not fall back on the position.
    not_a_dolly.m_sim = subject.m_sim;
    camera.Update(0.1f, subject, not_a_dolly, nullptr);
    EXPECT_EQ(camera.EyeOffset(), tVector(0, 0, 0)) << "nothing new without a dolly";
    not_a_dolly.m_sim = 0;
    camera.Update(0.1f, subject, not_a_dolly, nullptr);
    EXPECT_EQ(camera.EyeOffset(), tVector(0, 0, 0));

    dolly.SetUseDollyOrientation(false);
    camera.Update(0.1f, subject, on_dolly, nullptr);
    // The offset is the dolly's place relative to the subject: (100, 0, 0) less (0, 0, 50).
    ExpectNear(camera.EyeOffset(), tVector(100, 0, -50), 1e-4f, "at the dolly");
    ExpectNear(camera.CameraRecord().m_forward, tVector(-100, 0, 50) * (1.0f / std::sqrt(12500.0f)), 1e-4f,
               "looking at the subject");
    // The dolly has the identity orientation, so its own axis is +z, well away from the direction
    // to the subject.
    dolly.SetUseFowardOrientation();
    camera.Update(0.1f, subject, on_dolly, nullptr);
    ExpectNear(camera.CameraRecord().m_forward, tVector(0, 0, 1), 1e-4f, "along the dolly's own axis");
}

TEST(FollowCameras, TheDirectorsFieldOfViewOverrideReplacesEachCamerasOwn)
{
    qcDirector::Create();
    // Equal ends and no blend time keep the override at 0.3 however far the clock moves.
    qcDirector::Instance()->SetFieldOfView(0.3f, 0.3f, 0);
    qcDolly dolly;
    const tFocus focus = Focus(7, 20);
    // The secondary focus has to name a living dolly for the dolly camera. The same record serves
    // the other two cameras as well.
    const tFocus on_dolly = Focus(dolly.ID(), 20, 0, KcGenericVector<double>(0, 0, -100));
    qcArcadeCamera arcade;
    qcChaseCamera chase;
    qcDollyCamera dolly_camera;
    for (qiCamera* camera :
         {static_cast<qiCamera*>(&arcade), static_cast<qiCamera*>(&chase), static_cast<qiCamera*>(&dolly_camera)}) {
        camera->Reset(focus, on_dolly);
        camera->Update(0.1f, focus, on_dolly, nullptr);
        EXPECT_NEAR(camera->CameraRecord().m_field_of_view, 0.3f, 1e-6f) << camera->ClassName();
    }
    // The cameras outlive the director here, so the next update has to work without an instance
    // and fall back to the chase camera's own 1.2.
    qcDirector::Destroy();
    chase.Update(0.1f, focus, on_dolly, nullptr);
    EXPECT_NEAR(chase.CameraRecord().m_field_of_view, 1.2f, 1e-6f);
}
