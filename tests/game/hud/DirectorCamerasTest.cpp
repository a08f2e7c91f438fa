// The cameras as the director makes and drives them: its table's
// configurations, the field-of-view override over every camera and the drop
// camera's hand-over to the chase camera.
#include <gtest/gtest.h>

#include "game/DirectorTesting.h"
#include "game/core/CoreTesting.h"
#include "game/hud/CameraTesting.h"
#include "game/hud/DropCamera.h"
#include "game/hud/ExternalCamera.h"
#include "game/hud/InternalCamera.h"
#include "game/hud/TwoSubjectCameras.h"
#include "support/GraphicsTesting.h"

namespace
{
typedef qiCamera::tVector tVector;
typedef qiCamera::tPosition tPosition;
typedef qiCamera::sFocus sFocus;
typedef qcDirector D;

// Sets up what the cameras need to run inside a game. Members are built in the order written and
// destroyed in reverse, so the device is there before the engine and outlives it, and the world
// goes before the session. Director() dereferences the instance without a check, so a director has
// to exist once the members are built.
class DirectorCamerasTest : public ::testing::Test
{
protected:
    D& Director() { return *D::Instance(); }

    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
};

TEST_F(DirectorCamerasTest, EveryRowHoldsItsKindConfiguredAsTheTableSays)
{
    // The row, the class the registry name gives and the flags expected of it. The two NoHUD rows
    // lack the 4 bit of their plain counterparts (0x19 against 0x1D, 1 against 5), and the
    // NoCockpit row lacks the 8 bit (0x15).
    const struct
    {
        D::eCamera m_row;
        const char* m_class;
        unsigned m_flags;
    } rows[] = {{D::CAM_Internal, "qcInternalCamera", 0x1D},
                {D::CAM_InternalNoCockpit, "qcInternalCamera", 0x15},
                {D::CAM_InternalNoHUD, "qcInternalCamera", 0x19},
                {D::CAM_External, "qcExternalCamera", 1},
                {D::CAM_ExternalTarget, "qcSwapCamera", 2},
                {D::CAM_Tactical, "qcTacticalCamera", 5},
                {D::CAM_TacticalInverse, "qcSwapCamera", 2},
                {D::CAM_FlyBy, "qcDropCamera", 1},
                {D::CAM_Drop, "qcDropCamera", 1},
                {D::CAM_DistantDrop, "qcDropCamera", 1},
                {D::CAM_TwoShot, "qcTwoShotCamera", 1},
                {D::CAM_TwoShotInverse, "qcSwapCamera", 2},
                {D::CAM_Conversation, "qcConversationCamera", 1},
                {D::CAM_BridgeShot, "qcBridgeShotCamera", 1},
                {D::CAM_BridgeShotTarget, "qcSwapCamera", 2},
                {D::CAM_Contact, "qcContactCamera", 1},
                {D::CAM_TacticalNoHUD, "qcTacticalCamera", 1},
                {D::CAM_DistantBridgeShot, "qcBridgeShotCamera", 1},
                {D::CAM_Speaker, "qcBridgeShotCamera", 1},
                {D::CAM_TargetInset, "qcContactCamera", 1}};
    for (const auto& r : rows) {
        const qiCamera* camera = Director().Camera(r.m_row);
        // Stops the test at an empty row, since the next checks call through the pointer.
        ASSERT_NE(camera, nullptr) << r.m_row;
        EXPECT_STREQ(camera->ClassName(), r.m_class) << r.m_row;
        EXPECT_EQ(camera->Flags(), r.m_flags) << r.m_row;
    }
    // The casts in these helpers rely on the classes compared in the loop above. A row given
    // another kind has to be changed here too.
    const auto drop = [this](D::eCamera row) { return static_cast<const qcDropCamera*>(Director().Camera(row)); };
    EXPECT_TRUE(drop(D::CAM_FlyBy)->IsFlyBy());
    EXPECT_FALSE(drop(D::CAM_Drop)->IsFlyBy());
    EXPECT_EQ(drop(D::CAM_Drop)->LeadFactor(), 1.0f);
    EXPECT_EQ(drop(D::CAM_DistantDrop)->LeadFactor(), 0.5f);
    const auto bridge = [this](D::eCamera row) {
        return static_cast<const qcBridgeShotCamera*>(Director().Camera(row))->FieldOfViewFactor();
    };
    EXPECT_EQ(bridge(D::CAM_BridgeShot), 1.0f);
    EXPECT_EQ(bridge(D::CAM_DistantBridgeShot), 1.2f);
    EXPECT_EQ(bridge(D::CAM_Speaker), 1.0f);
    // A swap camera reports its own class and flags, so the kind it wraps has to be asked for
    // through Camera().
    const auto wrapped = [this](D::eCamera row) {
        return static_cast<const qcSwapCamera*>(Director().Camera(row))->Camera()->ClassName();
    };
    EXPECT_STREQ(wrapped(D::CAM_ExternalTarget), "qcExternalCamera");
    EXPECT_STREQ(wrapped(D::CAM_TacticalInverse), "qcTacticalCamera");
    EXPECT_STREQ(wrapped(D::CAM_TwoShotInverse), "qcTwoShotCamera");
    EXPECT_STREQ(wrapped(D::CAM_BridgeShotTarget), "qcBridgeShotCamera");

    EXPECT_EQ(Director().Camera(), D::CAM_Internal);
    EXPECT_EQ(Director().CameraFlags(), 0x1Du) << "the cockpit's flags, of the camera current at the start";
    // Comes last, because the current row stays empty for the rest of the test.
    qcDirectorTestAccess::SetCamera(Director(), D::CAM_Internal, nullptr);
    EXPECT_EQ(Director().CameraFlags(), 0u) << "none without a camera";
}

TEST_F(DirectorCamerasTest, TheOverrideReplacesEveryCamerasFieldOfView)
{
    // Neither id belongs to a sim made here. The cameras have only the two records to work from,
    // with the second focus well away from the first.
    const sFocus a = CameraFocus(0xFF0001, tPosition(0, 0, 0), 20);
    const sFocus b = CameraFocus(0xFF0002, tPosition(300, 100, 2000), 40);
    // The same value at both ends and no time, so the 0.1 s step cannot blend it.
    Director().SetFieldOfView(0.4242f, 0.4242f, 0);
    for (unsigned row = D::CAM_Internal; row < D::camera_count; ++row) {
        qiCamera* camera = Director().Camera(static_cast<D::eCamera>(row));
        // The dolly camera shows nothing without its dolly.
        if (!camera || row == D::CAM_Dolly) {
            continue;
        }
        // Reset comes before the first update, as it does for a camera newly cut to, and the null
        // input means that no player steers.
        camera->Reset(a, b);
        camera->Update(0.1f, a, b, nullptr);
        EXPECT_FLOAT_EQ(camera->CameraRecord().m_field_of_view, 0.4242f) << row;
    }
}

TEST_F(DirectorCamerasTest, ADropCameraHandsAFocusBeyondTenThousandUnitsToTheChaseCamera)
{
    qcShip* ship = m_world.Add(new qcShip());
    Director().SetFocus(ship);
    // The drop camera has to be the current one, since the test watches the director's current
    // camera to see the hand-over.
    Director().ChangeCamera(D::CAM_Drop);
    ASSERT_EQ(Director().Camera(), D::CAM_Drop);
    qcDropCamera& drop = static_cast<qcDropCamera&>(*Director().Camera(D::CAM_Drop));
    sFocus focus = CameraFocus(ship->ID(), tPosition(0, 0, 0), 20);
    drop.Reset(focus, sFocus());
    // The focus was at the origin for the reset, so this offset is also the drop point.
    const tVector offset = drop.Offset();
    // Just within reach, then just beyond it.
    for (const double gone : {9999.0, 10001.0}) {
        // Puts the focus straight behind the drop point along z. The offset becomes (0, 0, gone),
        // with a length of exactly the distance wanted.
        focus.m_position = tPosition(offset.x, offset.y, offset.z - gone);
        // The camera is driven by hand, without a director tick, so a change of the current camera
        // can only come from these two calls.
        drop.Update(0.1f, focus, sFocus(), nullptr);
        ASSERT_NEAR(drop.Offset().Length(), gone, 1e-2);
        drop.PlaceViewpoint(focus, sFocus());
        // At 9999 the drop camera stays current, and at 10001 the chase camera has taken over.
        EXPECT_EQ(Director().Camera(), gone < 10000 ? D::CAM_Drop : D::CAM_Chase) << gone;
    }
    // The world's graphics focus still lies at the drop point after the hand-over.
    const tPosition viewpoint = m_world.World().GraphicsFocus();
    EXPECT_NEAR(viewpoint.z, drop.DropPoint().z, 1e-6);
}
}  // namespace
