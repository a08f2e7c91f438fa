/*
 * Checks how a mount point turns its two numbers, a type and a hardpoint, into a name and then
 * into text for the player. The numbers come from a template or the constructor and survive
 * cloning. The type alone picks the name, except for type 4096, where the hardpoint picks it. That
 * name forms the key under which the localised text is looked up, so a renamed mount also needs a
 * new key in the text tables.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "game/systems/MountPoint.h"
#include "support/SimTesting.h"

namespace
{
TEST(MountPoint, TheClassIsASubsimWithATypeAndAHardpoint)
{
    const KcClass* record = KcRegistry::Instance().FindClass("qcMountPoint");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->BaseClass()->Name(), KcString("KcSubsim"));
    qcMountPoint empty;
    EXPECT_EQ(empty.Property("type").Int(), 0);
    EXPECT_EQ(empty.Property("hardpoint").Int(), 0);
    KcTemplateFolder templates;
    const KcString url = templates.WriteTemplate("subsims/pylon", KcTemplateFolder::ClassSection("qcMountPoint") +
                                                                      "[Properties]\ntype=4096\nhardpoint=179\n");
    // The template gives values other than the defaults of 0, so a property that was not read
    // would show.
    std::unique_ptr<KcSubsim> loaded(KcSubsim::Create(url));
    const qcMountPoint* mount = dynamic_cast<const qcMountPoint*>(loaded.get());
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->Type(), 4096);
    EXPECT_EQ(mount->Hardpoint(), 179);
    EXPECT_TRUE(mount->IsHardPoint());
    std::unique_ptr<KcObject> copy(mount->Clone());
    const qcMountPoint* cloned = dynamic_cast<const qcMountPoint*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->Type(), 4096);
    EXPECT_EQ(cloned->Hardpoint(), 179);
}

TEST(MountPoint, EachTypeAndHardpointHasItsName)
{
    // Types are matched whole and not as bit flags: 3, which is 1 and 2 together, is unknown. The
    // row with type 2048 and hardpoint 179 shows that a hardpoint is ignored unless the type is
    // 4096. A number in neither list gets a fixed unknown name, not an empty one.
    const struct
    {
        int m_type;
        int m_hardpoint;
        const char* m_name;
    } cases[] = {{1, 0, "heatsink"},
                 {2, 0, "reactor"},
                 {4, 0, "eps"},
                 {8, 0, "thrusters"},
                 {16, 0, "active_sensors"},
                 {32, 0, "passive_sensors"},
                 {64, 0, "lds"},
                 {128, 0, "lda"},
                 {256, 0, "drive"},
                 {512, 0, "capsule_drive"},
                 {1024, 0, "auto_repair"},
                 {2048, 179, "aggressor_shield"},
                 {16384, 0, "sensor_disruptor"},
                 {32768, 0, "cpu"},
                 {65536, 0, "point_defence_turret"},
                 {131072, 0, "dock_on_turret"},
                 {8192, 0, "UNKNOWN MOUNT POINT TYPE"},
                 {0, 0, "UNKNOWN MOUNT POINT TYPE"},
                 {3, 0, "UNKNOWN MOUNT POINT TYPE"},
                 {-1, 0, "UNKNOWN MOUNT POINT TYPE"},
                 {4096, 1, "light_cannon_mount"},
                 {4096, 3, "turret_fighter_cannon_mount"},
                 {4096, 32, "internal_countermeasure_mount"},
                 {4096, 48, "pylon_cannon_mount"},
                 {4096, 51, "medium_internal_weapon_mount"},
                 {4096, 55, "large_external_weapon_mount"},
                 {4096, 56, "large_internal_weapon_mount"},
                 {4096, 179, "pylon_mount"},
                 {4096, 2, "UNKNOWN HARDPOINT TYPE"},
                 {4096, 0, "UNKNOWN HARDPOINT TYPE"},
                 {4096, 183, "UNKNOWN HARDPOINT TYPE"}};
    for (const auto& c : cases) {
        const qcMountPoint mount(c.m_type, c.m_hardpoint);
        EXPECT_EQ(mount.MountPointTypeName(), KcString(c.m_name)) << c.m_type << "/" << c.m_hardpoint;
        EXPECT_EQ(mount.IsHardPoint(), c.m_type == 4096) << c.m_type;
    }
}

TEST(MountPoint, TheLocalisedNameIsTheSecondTextOfItsKey)
{
    KcTemplateFolder templates;
    // The key is "mountpoint_" followed by the type name, so type 2 looks up mountpoint_reactor.
    // The two texts in each row differ, which shows that the second is taken.
    templates.Write("text/mounts.csv", "mountpoint_reactor,Reactor bay,Reactor\r\n"
                                       "mountpoint_pylon_mount,Pylon,Wing pylon\r\n");
    KcLocalisedText::Instance().Add("csv:/text/mounts");
    EXPECT_EQ(qcMountPoint(2, 0).LocalisedMountPointName(), KcString("Reactor"));
    EXPECT_EQ(qcMountPoint(4096, 179).LocalisedMountPointName(), KcString("Wing pylon"));
    // The text table is a singleton, so the rows would stay for later tests if they were not
    // removed.
    KcLocalisedText::Instance().Remove("csv:/text/mounts");
}
}  // namespace
