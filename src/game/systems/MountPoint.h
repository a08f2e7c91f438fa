#pragma once

#include "engine/utils/String.h"
#include "engine/world/Subsim.h"

// A marker on a ship's model saying what kind of system may be fitted
// there. Weapon mounts (hardpoints) are told apart by a hardpoint code.
class qcMountPoint : public KcSubsim
{
    KM_DECLARE_CLASS(qcMountPoint);
    KM_DECLARE_PROPERTIES()

public:
    // The mount type that carries weapons.
    static constexpr int hardpoint_type = 4096;

    qcMountPoint() = default;
    qcMountPoint(int type, int hardpoint);
    qcMountPoint(const qcMountPoint& other);
    qcMountPoint& operator=(const qcMountPoint& other) = default;

    KcObject* Clone() const override { return new qcMountPoint(*this); }

    int Type() const { return m_type; }
    int Hardpoint() const { return m_hardpoint; }
    bool IsHardPoint() const { return m_type == hardpoint_type; }
    // The text-key form of the type; a hardpoint is named by its code.
    KcString MountPointTypeName() const;
    // The display name under the key "mountpoint_" and the type name.
    KcString LocalisedMountPointName() const;

private:
    int m_type = 0;
    int m_hardpoint = 0;
};
