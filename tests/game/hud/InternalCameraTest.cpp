// The bridge view: the eye at the crew compartment, the pilot's head moved
// by the stick and the ship's accelerations only for the player's own ship
// seen with its cockpit.
#include <gtest/gtest.h>

#include <functional>

#include "engine/utils/Matrix.h"
#include "game/hud/CameraTesting.h"
#include "game/hud/InternalCamera.h"
#include "game/player/PilotTesting.h"
#include "game/systems/Crew.h"
#include "game/systems/LDSDrive.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef qiCamera::tVector tVector;
typedef qiCamera::sFocus sFocus;

// Combines the world, ship and pilot of PilotTest with a recording device and an engine, so that a
// camera can be run frame by frame without a window.
class InternalCameraTest : public PilotTest
{
protected:
    // Two seconds of full yaw while the ship speeds up along its axes.
    void Fly(qcInternalCamera& camera, const qiSim& seen)
    {
        // Reset comes first so that each flight starts with the head at the centre.
        camera.Reset(CameraFocusOn(seen), m_none);
        Move(qcPlayerPilot::AC_Yaw, 1.0f);
        for (int frame = 1; frame <= 20; ++frame) {
            Tick();
            // The velocity grows by the same (3, -2, 10) each frame, reaching (60, -40, 200) at
            // frame 20, so the camera sees a steady acceleration on all three axes. It is set
            // before the update, which must see the new speed.
            m_ship->SetVelocity(tVector(3, -2, 10) * static_cast<float>(frame));
            camera.Update(GameClock::Step(), CameraFocusOn(seen), m_none, nullptr);
        }
    }

    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
    // A focus on nothing, passed wherever a camera takes a second focus that the test doesn't use.
    const sFocus m_none;
};

TEST_F(InternalCameraTest, OnlyThePlayersOwnShipSeenFromTheCockpitMovesTheHead)
{
    qcInternalCamera moving;
    EXPECT_EQ(moving.Flags(), 0x1Du);
    EXPECT_TRUE(moving.CanFrame(CameraFocusOn(*m_ship), m_none));
    // The first focus is the one that counts: a second focus alone is not enough to frame.
    EXPECT_FALSE(moving.CanFrame(m_none, CameraFocusOn(*m_ship)));
    Fly(moving, *m_ship);
    EXPECT_GT(moving.HeadAngles().x, 0.01f);
    EXPECT_EQ(moving.HeadAngles().z, 0);
    EXPECT_NE(moving.HeadOffset(), tVector(0, 0, 0));
    // The two bounds keep the turn visible but small: the view leaves the ship's nose by more than
    // about 0.26 degrees and less than about 26.
    EXPECT_GT(ViewForward(moving).Dot(tVector(0, 0, 1)), 0.9f);
    EXPECT_LT(ViewForward(moving).Dot(tVector(0, 0, 1)), 0.99999f);

    qcShip* other = m_world.Add(new qcShip(), KcGenericVector<double>(0, 0, 500));
    // Each case removes one condition for head movement. The cases share one pilot and one ship,
    // so what a case sets up it must also undo, or the next would fail to move the head for the
    // wrong reason.
    const struct
    {
        const char* m_case;
        std::function<void()> m_set_up;
        std::function<void()> m_undo;
        unsigned m_flags;
        const qiSim* m_seen;
    } cases[] = {
        {"camera 2: no cockpit", [] {}, [] {}, 0x15, m_ship},
        {"another ship", [] {}, [] {}, 0x1D, other},
        {"zoomed",
         [this] {
             FitCPU(qcCPU::P_Zoom);
             Press(qcPlayerPilot::BC_ToggleZoom);
             for (int i = 0; i < 3; ++i)
                 Tick();
             // A failed ASSERT leaves only this lambda; the flight after it still runs.
             ASSERT_NE(Pilot().ZoomFactor(), 1.0f);
         },
         [this] {
             Press(qcPlayerPilot::BC_ToggleZoom);
             Tick();
             ASSERT_EQ(Pilot().ZoomFactor(), 1.0f);
         },
         0x1D, m_ship},
        {"under LDS",
         [this] {
             qcLDSDrive* drive = new qcLDSDrive();
             m_ship->AddSubsim(drive);
             drive->SetState(qcLDSDrive::S_Running);
             ASSERT_TRUE(m_ship->IsLDSEngaged());
         },
         [this] {
             qcLDSDrive* drive = m_ship->LDSDrive();
             // The drive is taken off the ship before it is deleted, so the ship keeps no pointer
             // to it.
             m_ship->RemoveSubsim(drive);
             delete drive;
         },
         0x1D, m_ship},
    };
    for (const auto& c : cases) {
        c.m_set_up();
        // A new camera for each case, so that no head movement carries over from the one before.
        qcInternalCamera camera;
        camera.SetFlags(c.m_flags);
        Fly(camera, *c.m_seen);
        // Compared exactly and not within a tolerance: the head must not have moved at all.
        EXPECT_EQ(camera.HeadAngles(), tVector(0, 0, 0)) << c.m_case;
        EXPECT_EQ(camera.HeadOffset(), tVector(0, 0, 0)) << c.m_case;
        ExpectNearVector(ViewForward(camera), qiCamera::Axis(CameraFocusOn(*c.m_seen), 2));
        c.m_undo();
    }
    // The head comes back to the centre once the camera is reset.
    moving.Reset(CameraFocusOn(*m_ship), m_none);
    // No update runs after the reset, so the reset itself must clear both values.
    EXPECT_EQ(moving.HeadAngles(), tVector(0, 0, 0));
    EXPECT_EQ(moving.HeadOffset(), tVector(0, 0, 0));
}

TEST_F(InternalCameraTest, TheEyeSitsAtTheCrewCompartmentOrTheCentre)
{
    qcShip* turned = m_world.Add(new qcShip(), KcGenericVector<double>(100, 0, 0));
    KcGenericUnitQuaternion<float> heading;
    // The turn makes ship axes and world axes differ, so an offset left in the wrong frame would
    // show.
    heading.FromAxisAngle(tVector(0, 1, 0), 1.2f);
    turned->SetOrientation(heading);
    qcInternalCamera camera;
    camera.Update(0.1f, CameraFocusOn(*turned), m_none, nullptr);
    EXPECT_EQ(camera.EyeOffset(), tVector(0, 0, 0));
    ExpectNearVector(ViewForward(camera), qiCamera::Axis(CameraFocusOn(*turned), 2));

    qcCrew* crew = new qcCrew();
    crew->SetPosition(tVector(0, 2, 5));
    turned->AddSubsim(crew);
    camera.Update(0.1f, CameraFocusOn(*turned), m_none, nullptr);
    // The eye offset is in world axes. The turn about y leaves the 2 upwards as it is and spreads
    // the 5 forwards over x and z.
    ExpectNearVector(camera.EyeOffset(), qiCamera::ToWorld(CameraFocusOn(*turned), tVector(0, 2, 5)));
    ExpectNearVector(ViewForward(camera), qiCamera::Axis(CameraFocusOn(*turned), 2));
    ExpectNearVector(camera.CameraRecord().m_up, qiCamera::Axis(CameraFocusOn(*turned), 1));

    // A focus that is no sim is seen from its centre along the world's axes.
    sFocus unknown = CameraFocusOn(*turned);
    // Only the sim's id is changed; the rest of the focus still comes from the turned ship, yet
    // the view must ignore that heading.
    unknown.m_sim = 0xFF0003;
    camera.Update(0.1f, unknown, m_none, nullptr);
    EXPECT_EQ(camera.EyeOffset(), tVector(0, 0, 0));
    ExpectNearVector(ViewForward(camera), tVector(0, 0, 1));
}
}  // namespace
