#pragma once

#include "engine/render/SceneNode.h"

// The flash of a point-defence hit and of a raised ramming shield, placed
// under the avatar of the sim it shows on.
class qcLDAAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcLDAAvatar);

public:
    qcLDAAvatar* Clone() const override { return new qcLDAAvatar(*this); }
};
