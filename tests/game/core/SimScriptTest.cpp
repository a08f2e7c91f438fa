/*
 * Checks three things a sim hands to other systems: its death script, its memento and its create
 * packet. For the script, a small package is assembled into the template folder, Kill starts it
 * with the sim's ID, and engine ticks run it until it calls a native that notes the ID in a global
 * list. For the packet, one sim writes to a storing archive and another reads the same bits, with
 * the faction looked up by name in a table made anew for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "engine/world/SimMemento.h"
#include "game/core/Sim.h"
#include "game/universe/Factions.h"
#include "support/QuillAssembler.h"
#include "support/SimTesting.h"
#include "support/SteppingClock.h"

namespace
{
// IDs passed to Record, in order of the calls. It outlives each test, so SetUp empties it.
std::vector<unsigned> g_dead;

void RecordDeath(KcArgs& args, KcScriptTask&)
{
    g_dead.push_back(args.Arg(0).m_unsigned);
}

// The native the death scripts of these tests call.
void RegisterDeathNatives()
{
    // Registration happens once per process, while SetUp runs for every test. The package is
    // static so that it lives on for the later tests, and its name and native are set before the
    // registration is finished.
    static KcPackage package;
    static bool registered = false;
    if (registered)
        return;
    package.SetName("simdeathtest");
    package.RegisterNative("Record", &RecordDeath);
    KcRegistry::Instance().FinishInstanceRegistration();
    registered = true;
}

class DeathScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDeathNatives();
        g_dead.clear();
        // The script loads its argument 0, the sim's ID, calls Record with that one argument,
        // drops the result and halts.
        m_templates.Write("packages/simdeath.pkg",
                          AssembleQuillFile("package simdeath\nexport main\nLoad 0\ncall simdeathtest.Record 1\n"
                                            "Pop\nHalt\n"));
    }
    void TearDown() override
    {
        // Tasks are halted before the states go, so that no task is left running on a destroyed
        // state.
        KcScriptEngine::Instance().HaltAllTasks();
        KcScriptEngine::Instance().DestroyAllStates();
    }

    static void RunScripts()
    {
        // Kill only starts the script; the ticks carry it out, and three leave it room to finish.
        for (int tick = 0; tick < 3; ++tick)
            KcScriptEngine::Instance().Tick();
    }

    KcSteppingClock m_clock{1000, 1000};
    KcTemplateFolder m_templates;
};

TEST_F(DeathScriptTest, TheScriptStartsWithTheSimsIdAndOwnsTheRestOfTheDeath)
{
    qiSim sim;
    sim.SetMaxHitPoints(10);
    sim.SetHitPoints(10);
    sim.SetRadius(1);
    sim.SetProperty("death_script", KcValue(KcString("simdeath.main")));
    sim.Kill();
    EXPECT_TRUE(sim.IsKilled());
    EXPECT_TRUE(sim.DeathScript().IsEmpty()) << "the script runs once";
    // A radius of 1 would normally mean destruction at once, so the missing flag shows that the
    // script has replaced the default death.
    EXPECT_FALSE(sim.IsSimFlagSet(KiSim::sim_destroyed)) << "the script decides";
    RunScripts();
    ASSERT_EQ(g_dead.size(), 1u);
    EXPECT_EQ(g_dead[0], sim.ID());
}

TEST_F(DeathScriptTest, AScriptThatCannotStartLeavesTheDefaultDeath)
{
    qiSim sim;
    sim.SetMaxHitPoints(10);
    sim.SetHitPoints(10);
    sim.SetRadius(1);
    // No such package is written, so the start fails and Kill has to fall back to the default,
    // which destroys this small sim at once.
    sim.SetProperty("death_script", KcValue(KcString("nosuchpackage.main")));
    sim.Kill();
    EXPECT_TRUE(sim.IsKilled());
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_destroyed));
    RunScripts();
    EXPECT_TRUE(g_dead.empty());
}

TEST(GameSimMemento, EverySimMakesAMementoOfItself)
{
    qiSim sim;
    std::unique_ptr<KiSimMemento> memento(sim.CreateMemento());
    ASSERT_NE(memento, nullptr);
    EXPECT_EQ(memento->SimID(), sim.ID());
    EXPECT_EQ(memento->Sim(), &sim);
}

// ---- Factions and the create packet ----

class FactionTest : public ::testing::Test
{
protected:
    void SetUp() override { qcFactions::Create(); }
    void TearDown() override { qcFactions::Destroy(); }
};

TEST_F(FactionTest, ANewSimBelongsToTheNeutralFactionAndIgnoresANullOne)
{
    qiSim sim;
    EXPECT_EQ(sim.Faction(), &qcFactions::Instance()->NeutralFaction());
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    sim.SetFaction(navy);
    sim.SetFaction(nullptr);
    EXPECT_EQ(sim.Faction(), navy);
}

TEST_F(FactionTest, TheCreatePacketCarriesTheFactionByNameAndTheThreeFlags)
{
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    qcFaction* raiders = qcFactions::Instance()->CreateFaction("raiders", 2);
    qiSim sent;
    sent.SetFaction(navy);
    sent.SetIndestructible(true);
    sent.SetMissionCritical(true);
    KcBitArchive out(KcArchive::Store);
    sent.WriteCreatePacket(out);

    qiSim received;
    // Starts with another faction, so that navy afterwards can only come from the packet.
    received.SetFaction(raiders);
    KcBitArchive in(KcArchive::Load);
    // The exact bit count is passed on, since a packet of single flags need not end on a whole
    // byte.
    in.SetBits(out.Bytes(), out.BitCount());
    received.ReadCreatePacket(in);
    EXPECT_EQ(received.Faction(), navy);
    EXPECT_TRUE(received.IsIndestructible());
    EXPECT_FALSE(received.VisibleToSensor());
    EXPECT_TRUE(received.IsMissionCritical());
}

TEST_F(FactionTest, AFactionThisMachineDoesNotKnowLeavesTheSimsOwn)
{
    qcFaction* navy = qcFactions::Instance()->CreateFaction("navy", 1);
    qcFaction* pirates = qcFactions::Instance()->CreateFaction("pirates", 3);
    qiSim sent;
    sent.SetFaction(pirates);
    KcBitArchive out(KcArchive::Store);
    sent.WriteCreatePacket(out);
    // Deleting the faction after the packet is written makes its name unknown to the reader, as on
    // a machine that lacks it. SetDirty tells the table that its contents have changed.
    delete pirates;
    qcFactions::SetDirty();

    qiSim received;
    received.SetFaction(navy);
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    received.ReadCreatePacket(in);
    EXPECT_EQ(received.Faction(), navy);
}
}  // namespace
