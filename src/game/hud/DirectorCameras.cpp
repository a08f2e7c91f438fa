/*
 * Builds the camera object for each row of the director's table. MakeCamera creates the camera
 * directly or passes it through one of three helpers, which set flags, wrap it in a swap camera or
 * configure a drop camera. Nothing here keeps the returned pointer.
 */
#include "game/hud/Camera.h"
#include "game/hud/Director.h"
#include "game/hud/DropCamera.h"
#include "game/hud/ExternalCamera.h"
#include "game/hud/InternalCamera.h"
#include "game/hud/TwoSubjectCameras.h"

namespace
{
qiCamera* WithFlags(qiCamera* camera, unsigned flags)
{
    camera->SetFlags(flags);
    return camera;
}

// SetCamera hands the camera to the wrapper, which deletes it later. It also reads the camera's
// flags once, so flags set on the camera afterwards do not reach the wrapper.
qiCamera* Swapped(qiCamera* camera)
{
    qcSwapCamera* swap = new qcSwapCamera;
    swap->SetCamera(camera);
    return swap;
}

// The lead factor scales the random lead time drawn in qcDropCamera::Reset: with times of 1.5 to 2
// seconds, a factor of 0.5 gives a lead of 0.75 to 1 second.
qiCamera* Drop(bool fly_by, float lead_factor)
{
    qcDropCamera* drop = new qcDropCamera;
    drop->SetFlyBy(fly_by);
    drop->SetLeadFactor(lead_factor);
    return drop;
}
}  // namespace

// The camera table: which kind of camera each row is and how it is set up.
// Rows whose kind is not built yet stay empty; the director refuses them.
qiCamera* qcDirector::MakeCamera(eCamera camera)
{
    typedef qiCamera C;
    switch (camera) {
    case CAM_Internal: return new qcInternalCamera;
    case CAM_InternalNoCockpit:
        return WithFlags(new qcInternalCamera, C::CF_ResetOnFocus | C::CF_HUD | C::CF_HideFocus);
    case CAM_InternalNoHUD:
        return WithFlags(new qcInternalCamera, C::CF_ResetOnFocus | C::CF_Cockpit | C::CF_HideFocus);
    case CAM_Chase: return new qcChaseCamera;
    case CAM_Arcade: return new qcArcadeCamera;
    case CAM_External: return new qcExternalCamera;
    case CAM_ExternalTarget: return Swapped(new qcExternalCamera);
    case CAM_Tactical: return WithFlags(new qcTacticalCamera, C::CF_ResetOnFocus | C::CF_HUD);
    case CAM_TacticalInverse: return Swapped(new qcTacticalCamera);
    case CAM_FlyBy: return Drop(true, 1.0f);
    case CAM_Drop: return Drop(false, 1.0f);
    case CAM_DistantDrop: return Drop(false, 0.5f);
    case CAM_TwoShot: return new qcTwoShotCamera;
    case CAM_TwoShotInverse: return Swapped(new qcTwoShotCamera);
    case CAM_Conversation: return new qcConversationCamera;
    case CAM_BridgeShot: return new qcBridgeShotCamera(1.0f);
    case CAM_BridgeShotTarget: return Swapped(new qcBridgeShotCamera(1.0f));
    case CAM_Contact: return new qcContactCamera;
    case CAM_Dolly: return new qcDollyCamera;
    case CAM_TacticalNoHUD: return new qcTacticalCamera;
    case CAM_DistantBridgeShot: return new qcBridgeShotCamera(1.2f);
    case CAM_Speaker: return new qcBridgeShotCamera(1.0f);
    case CAM_TargetInset: return new qcContactCamera;
    default: return nullptr;
    }
}
