#include "game/hud/Camera.h"
#include "game/hud/Director.h"

// The camera table: which kind of camera each row is and how it is set up.
// Rows whose kind is not built yet stay empty; the director refuses them.
qiCamera* qcDirector::MakeCamera(eCamera camera)
{
    switch (camera) {
    case CAM_Chase: return new qcChaseCamera;
    case CAM_Arcade: return new qcArcadeCamera;
    case CAM_Dolly: return new qcDollyCamera;
    default: return nullptr;
    }
}
