/*
 * Turns a mount's numeric type into text, first as a key and then as a display name. Two tables
 * pair codes with key names: one for ordinary systems, one for weapon mounts. The type decides
 * which table is searched, and the localised lookup builds its key from the result.
 */
#include "game/systems/MountPoint.h"

#include "engine/resources/LocalisedText.h"

KM_DEFINE_CLASS(qcMountPoint, KcSubsim);
KM_BEGIN_PROPERTIES(qcMountPoint)
KM_RW_PROPERTY(qcMountPoint, m_type, "type", KtInt), KM_RW_PROPERTY(qcMountPoint, m_hardpoint, "hardpoint", KtInt),
    KM_END_PROPERTIES(qcMountPoint, KcObject);

namespace
{
struct sName
{
    int m_value;
    const char* m_name;
};

const sName type_names[] = {{1, "heatsink"},
                            {2, "reactor"},
                            {4, "eps"},
                            {8, "thrusters"},
                            {16, "active_sensors"},
                            {32, "passive_sensors"},
                            {64, "lds"},
                            {128, "lda"},
                            {256, "drive"},
                            {512, "capsule_drive"},
                            {1024, "auto_repair"},
                            {2048, "aggressor_shield"},
                            {16384, "sensor_disruptor"},
                            {32768, "cpu"},
                            {65536, "point_defence_turret"},
                            {131072, "dock_on_turret"}};

const sName hardpoint_names[] = {{1, "light_cannon_mount"},
                                 {3, "turret_fighter_cannon_mount"},
                                 {32, "internal_countermeasure_mount"},
                                 {48, "pylon_cannon_mount"},
                                 {51, "medium_internal_weapon_mount"},
                                 {55, "large_external_weapon_mount"},
                                 {56, "large_internal_weapon_mount"},
                                 {179, "pylon_mount"}};

const char* const localised_prefix = "mountpoint_";
constexpr int localised_column = 1;

template<unsigned N>
const char* NameOf(const sName (&table)[N], int value, const char* unknown)
{
    for (const sName& entry : table) {
        // The whole value has to match; codes are not tested bit by bit. A type of 12 finds
        // neither 4 (eps) nor 8 (thrusters) and gives the unknown text.
        if (entry.m_value == value)
            return entry.m_name;
    }
    return unknown;
}
}  // namespace

qcMountPoint::qcMountPoint(int type, int hardpoint) : m_type(type), m_hardpoint(hardpoint) {}

qcMountPoint::qcMountPoint(const qcMountPoint& other)
    : KcSubsim(other), m_type(other.m_type), m_hardpoint(other.m_hardpoint)
{}

KcString qcMountPoint::MountPointTypeName() const
{
    // The hardpoint type, 4096, has no entry in type_names, so it has to branch off before that
    // table is searched.
    if (IsHardPoint())
        return NameOf(hardpoint_names, m_hardpoint, "UNKNOWN HARDPOINT TYPE");
    return NameOf(type_names, m_type, "UNKNOWN MOUNT POINT TYPE");
}

KcString qcMountPoint::LocalisedMountPointName() const
{
    // Type 4096 with hardpoint 179 gives "pylon_mount", hence the key "mountpoint_pylon_mount". An
    // unlisted code is not stopped here: its UNKNOWN text becomes part of the key.
    return KcLocalisedText::Instance().Field(localised_prefix + MountPointTypeName(), localised_column);
}
