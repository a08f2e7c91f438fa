// The sample universe's turret platform and the names of its mount points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/resources/LocalisedText.h"
#include "engine/world/World.h"
#include "game/systems/Cannon.h"
#include "game/systems/DockPort.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Sensor.h"
#include "game/systems/TurretShip.h"
#include "support/SimTesting.h"

namespace
{
// Gives each test its own copy of the sample universe's resources, so templates and texts load
// from the real content through their usual URLs.
class TurretPlatformTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        // Prototypes are kept by name, so one loaded by an earlier test could stand in for the
        // file just copied.
        KiSim::DestroyCache();
    }

    KcTemplateFolder m_templates;
};

TEST_F(TurretPlatformTemplateTest, ThePlatformDocksOnItsHostAndTurnsThere)
{
    KcWorld world;
    world.SetAsActiveWorld();
    qcShip* host = new qcShip();
    host->SetType(qiSim::T_Corvette);
    // The priority decides which side carries the other: with it the host becomes the platform's
    // parent.
    host->SetDockingPriority(1);
    qcDockPort* host_port = dynamic_cast<qcDockPort*>(KcSubsim::Create("ini:/subsims/dockports/general_port"));
    ASSERT_NE(host_port, nullptr);
    host->AddSubsim(host_port);
    world.PlaceSim(host, KcGenericVector<double>(0, 0, 0));
    qcTurretShip* platform = dynamic_cast<qcTurretShip*>(KiSim::Create("ini:/sims/ships/turret_platform"));
    ASSERT_NE(platform, nullptr);
    world.PlaceSim(platform, KcGenericVector<double>(0, 10, 0));
    EXPECT_NE(platform->Sensor(), nullptr);
    EXPECT_NE(platform->Subsim(qcCannon::StaticClassID()).Current(), nullptr);
    ASSERT_EQ(platform->DockPortCount(), 1u);
    // The reservation names the partner, so it has to come before Dock.
    host_port->Reserve(platform->DockPorts().Current());
    ASSERT_TRUE(host_port->Dock());
    EXPECT_EQ(platform->Parent(), host);
    EXPECT_TRUE(platform->IsActive());
    qiSim* target = new qiSim();
    // Level with the platform and straight to its side, a quarter turn away, so half a second of
    // turning does not have to stop short.
    world.PlaceSim(target, KcGenericVector<double>(3000, 10, 0));
    platform->ConfigureWeaponsForAI(target);
    platform->Think(0.5f);
    platform->Simulate(0.5f);
    // Rules out a template without a turn rate, for which the next check would hold as 0 = 0.5 *
    // 0.
    EXPECT_GT(std::fabs(platform->CurrentHeading()), 0);
    EXPECT_FLOAT_EQ(std::fabs(platform->CurrentHeading()), 0.5f * platform->MaxHeadingVelocity());
}

TEST_F(TurretPlatformTemplateTest, EveryMountPointHasAName)
{
    KcLocalisedText::Instance().Add("csv:/text/player_systems");
    // A missing text can come back as its marked key, so a name that is not empty proves little.
    // It must also be free of the key's own prefix.
    const auto expect_named = [](const qcMountPoint& mount) {
        const KcString name = mount.LocalisedMountPointName();
        const KcString key = "mountpoint_" + mount.MountPointTypeName();
        EXPECT_FALSE(name.IsEmpty()) << static_cast<const char*>(key);
        EXPECT_FALSE(name.Contains("mountpoint_")) << static_cast<const char*>(key);
    };
    // Types are single bits. The hardpoint type is left to the loop below, where the name depends
    // on the hardpoint number as well.
    for (const int type : {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 16384, 32768, 65536, 131072})
        expect_named(qcMountPoint(type, 0));
    for (const int hardpoint : {1, 3, 32, 48, 51, 55, 56, 179})
        expect_named(qcMountPoint(qcMountPoint::hardpoint_type, hardpoint));
    // The text tables are shared by the whole program, so the one added here is taken out again.
    KcLocalisedText::Instance().Remove("csv:/text/player_systems");
}
}  // namespace
