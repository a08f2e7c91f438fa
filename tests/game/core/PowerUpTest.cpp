// Power-ups: their life and feature time, collection by flying through and by
// shooting, their scripts in the network game's package, their create
// packet; bombs planted on a player's ship by the server, and detonated.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreTesting.h"
#include "engine/net/ServerGameTesting.h"
#include "engine/net/ServerResolver.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/Random.h"
#include "engine/world/SphereCollider.h"
#include "game/core/PowerUp.h"
#include "game/frontend/Client.h"
#include "game/frontend/Server.h"
#include "support/QuillAssembler.h"
#include "support/SteppingClock.h"

namespace
{
typedef KiSim::tPosition tPosition;
typedef KiSim::tVector tVector;

// The contact point and normal passed wherever a test does not depend on them.
const tPosition origin(0, 0, 0);
const tVector up(0, 1, 0);

// The (power-up, receiver) pairs the test package's scripts were started
// with, as "apply" or "reset".
std::vector<std::pair<std::string, std::pair<int, int>>> g_scripts;

// The arguments arrive as the power-up's id and then the receiver's. A return value is set because
// the test scripts pop one after each call.
void Record(const char* which, KcArgs& args)
{
    g_scripts.push_back({which, {args.Arg(0).m_int, args.Arg(1).m_int}});
    args.SetReturnValue(0);
}

// The native's name in the package is the only thing that tells the two kinds of script apart,
// hence one small function for each.
void RecordApply(KcArgs& args, KcScriptTask&)
{
    Record("apply", args);
}

void RecordReset(KcArgs& args, KcScriptTask&)
{
    Record("reset", args);
}

// Called before each test, but the flag lets it work only once in the process. The package is
// static so that it outlives the tests and stays valid for later ones, and its natives are added
// before registration is finished.
void RegisterNatives()
{
    static KcPackage package;
    static bool registered = false;
    if (registered)
        return;
    package.SetName("poweruprecord");
    package.RegisterNative("Apply", &RecordApply);
    package.RegisterNative("Reset", &RecordReset);
    KcRegistry::Instance().FinishInstanceRegistration();
    registered = true;
}

// A power-up that counts who it was applied to.
class qcCountingPowerUp : public qcPowerUp
{
public:
    // Noted before the base class acts, so a second call would show up even if the base ignored
    // it.
    void ApplyPowerUp(qiSim& receiver) override
    {
        m_receivers.push_back(receiver.ID());
        qcPowerUp::ApplyPowerUp(receiver);
    }
    std::vector<unsigned> m_receivers;
};

// Built without a template, by setting the same properties a template would. Sphere collider and
// radius agree at 5 m, and the script names are the two exports of the test package. The object is
// a qcCountingPowerUp behind a base pointer, which is why some tests may cast it back.
qcPowerUp* MakePowerUp(bool fly_through, float life_time, float feature_life_time)
{
    auto* power_up = new qcCountingPowerUp();
    power_up->SetProperty("fly_through", KcValue(fly_through));
    power_up->SetProperty("life_time", KcValue(life_time));
    power_up->SetProperty("feature_life_time", KcValue(feature_life_time));
    power_up->SetProperty("apply_script", KcValue(KcString("Apply")));
    power_up->SetProperty("reset_script", KcValue(KcString("Reset")));
    power_up->SetRadius(5);
    power_up->AttachCollider(new KcSphereCollider(5.0f));
    return power_up;
}

// A ship with 1 m of radius and 100 hit points. Until a test adds it to a world, the test owns it
// and must delete it.
qcShip* MakeShip()
{
    qcShip* ship = new qcTestShip();
    ship->SetMass(1);
    ship->SetMaxHitPoints(100);
    ship->SetHitPoints(100);
    ship->SetRadius(1);
    ship->AttachCollider(new KcSphereCollider(1.0f));
    return ship;
}

// Steps until the power-up is killed or destroyed; the step count, or
// steps + 1 when it never is.
unsigned StepsToEnd(qcPowerUp& power_up, float dt, unsigned steps)
{
    // Stops at either end a power-up can have: killed when its life time runs out uncollected,
    // destroyed when its feature time is over. Counting starts at 1, so an end in the very first
    // step gives 1.
    for (unsigned step = 1; step <= steps; ++step) {
        power_up.Simulate(dt);
        if (power_up.IsKilled() || power_up.IsSimFlagSet(KiSim::sim_destroyed))
            return step;
    }
    return steps + 1;
}

// A hosted game whose package is the test package "powertest".
class PowerUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterNatives();
        // The record is global, so entries from the previous test have to go first.
        g_scripts.clear();
        // Written as it is: a package is not text.
        m_templates.Folder().Write(
            "packages/powertest.pkg",
            AssembleQuillFile("package powertest\n"
                              "export Apply\nLoad 0\nLoad 1\ncall poweruprecord.Apply 2\nPop\nHalt\n"
                              "export Reset\nLoad 0\nLoad 1\ncall poweruprecord.Reset 2\nPop\nHalt\n"));
        // Both exports of this package pass on their two parameters unchanged, so what the natives
        // record is what the power-up started the script with.
        m_server.SetPackageName("powertest");
    }
    void TearDown() override
    {
        // Tasks are halted before the states they run in are destroyed. Engine and registry are
        // shared instances, so anything left here would reach the next test.
        KcScriptEngine::Instance().HaltAllTasks();
        KcScriptEngine::Instance().DestroyAllStates();
        KcRegistry::Instance().SetUniqueMachineID(0);
    }

    // Applying a power-up only starts its script; nothing is recorded until the engine ticks.
    // Tests call this before they look at g_scripts.
    static void RunScripts()
    {
        for (int tick = 0; tick < 3; ++tick)
            KcScriptEngine::Instance().Tick();
    }

    // The order counts: the session stands before the server is made and is destroyed after it.
    KcSteppingClock m_clock{1000, 1000};
    KcTemplateFolder m_templates;
    FakeNetworkSession m_session{true, false};
    qcServer m_server;
    GameSession m_services;
};

TEST_F(PowerUpTest, ANewPowerUpIsSentToClientsAndSeenBySensors)
{
    qcPowerUp power_up;
    EXPECT_TRUE(power_up.IsSimFlagSet(KiSim::sim_networked | KiSim::sim_non_cullable | KiSim::sim_transmit));
    // A plain power-up has nothing to send after its creation. A bomb turns this flag on once it
    // has a victim.
    EXPECT_FALSE(power_up.IsAnySimFlagSet(KiSim::sim_update));
    EXPECT_TRUE(power_up.VisibleToSensor());
    EXPECT_EQ(static_cast<unsigned>(power_up.SensorType()), 2u);
    EXPECT_TRUE(power_up.IsFlyThrough());
    EXPECT_EQ(power_up.Lifetime(), 0.0f);
    EXPECT_FLOAT_EQ(power_up.FeatureLifetime(), 0.1f);
    // Made without a template or dimensions, and still able to be touched.
    qcPowerUpBomb bomb;
    ASSERT_NE(bomb.Collider(), nullptr);
    EXPECT_EQ(bomb.Victim(), 0u);
}

TEST_F(PowerUpTest, ATemplateSetsEveryPropertyAndACloneKeepsTheReceiver)
{
    const KcString url = m_templates.WriteTemplate(
        "sims/pick", KcTemplateFolder::ClassSection("qcPowerUpBomb") +
                         "[Properties]\nwidth=2\nheight=2\nlength=2\nfly_through=0\nlife_time=12\n"
                         "feature_life_time=3\npower_up_factor=1.5\nresource=ini:/sims/gun\n"
                         "apply_script=Apply\nreset_script=Reset\n");
    std::unique_ptr<qcPowerUpBomb> bomb(dynamic_cast<qcPowerUpBomb*>(KiSim::Create(url)));
    ASSERT_NE(bomb, nullptr);
    EXPECT_FALSE(bomb->IsFlyThrough());
    EXPECT_EQ(bomb->Lifetime(), 12.0f);
    EXPECT_EQ(bomb->FeatureLifetime(), 3.0f);
    EXPECT_EQ(bomb->Property("power_up_factor").Float(), 1.5f);
    EXPECT_STREQ(bomb->Resource().CString(), "ini:/sims/gun");
    EXPECT_STREQ(bomb->ApplyScript().CString(), "Apply");
    EXPECT_STREQ(bomb->ResetScript().CString(), "Reset");
    EXPECT_NE(bomb->Collider(), nullptr);

    // This ship joins no world, so it is deleted by hand at the end. It is found as the attacker
    // through its id alone.
    qcShip* ship = MakeShip();
    bomb->SetHitPoints(1);
    // 10 damage against 1 hit point. The template turns fly-through off, so being shot to zero is
    // what hands the bomb over.
    bomb->ApplyWeaponDamage(10, 1, origin, up, *ship, ship->ID(), qiSim::DS_Weapon);
    ASSERT_EQ(bomb->AppliedSim(), ship->ID());
    // Cloned after it was applied, since the receiver is the part of the state the copy must bring
    // along.
    std::unique_ptr<qcPowerUpBomb> copy(dynamic_cast<qcPowerUpBomb*>(bomb->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->AppliedSim(), ship->ID());
    EXPECT_EQ(copy->Lifetime(), 12.0f);
    delete ship;
}

TEST_F(PowerUpTest, ALifeTimeOfZeroLastsAndFiveSecondsEndInTheStepThatPassesThem)
{
    struct sCase
    {
        float life_time;
        float step;
        bool collected;
        // 1001 is what StepsToEnd gives when 1000 steps did not end the power-up. Zero therefore
        // means no limit, while -1 is already over in the first step. The collected case shows
        // that the life time stops counting once someone has the power-up.
        unsigned steps;
    } const cases[] = {
        {0, 0.3f, false, 1001},
        // 16 steps of 0.3 s are 4.8 s, 17 are 5.1 s.
        {5, 0.3f, false, 17},
        // Ten steps of 0.5 s reach 0 exactly: that is 5 s too.
        {5, 0.5f, false, 10},
        {5, 0.3f, true, 1001},
        {-1, 0.3f, false, 1},
    };
    GameWorld world;
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.life_time << " s in steps of " << c.step);
        // The feature time of 0 sets no limit either, otherwise the collected case would end by
        // it.
        qcPowerUp* power_up = world.Add(MakePowerUp(true, c.life_time, 0));
        qcShip* ship = world.Add(MakeShip(), tPosition(0, 0, 100));
        if (c.collected)
            power_up->OnCollision(*ship, origin, up);
        EXPECT_EQ(StepsToEnd(*power_up, c.step, 1000), c.steps);
        // The life time's end kills the power-up and gives up the non-cullable flag; one that
        // lasts keeps both states as they were.
        EXPECT_EQ(power_up->IsKilled(), c.steps <= 1000);
        EXPECT_EQ(power_up->IsSimFlagSet(KiSim::sim_non_cullable), c.steps > 1000);
    }
}

TEST_F(PowerUpTest, TheFeatureTimeEndsWithTheResetScriptAndTheDestruction)
{
    GameWorld world;
    qcPowerUp* power_up = world.Add(MakePowerUp(true, 0, 1));
    qcShip* ship = world.Add(MakeShip(), tPosition(0, 0, 3));
    power_up->OnCollision(*ship, origin, up);
    // Needed before stepping, so that the apply script is recorded ahead of the reset script.
    RunScripts();
    EXPECT_EQ(StepsToEnd(*power_up, 0.3f, 10), 4u) << "1 s runs out in the fourth step of 0.3 s";
    // The feature time's end destroys the power-up; being killed is kept for the life time and for
    // damage.
    EXPECT_FALSE(power_up->IsKilled());
    EXPECT_FALSE(power_up->IsSimFlagSet(KiSim::sim_non_cullable));
    // The reset script was started within the last step and needs ticks of its own to be recorded.
    RunScripts();
    const int ids[2] = {static_cast<int>(power_up->ID()), static_cast<int>(ship->ID())};
    const decltype(g_scripts) expected = {{"apply", {ids[0], ids[1]}}, {"reset", {ids[0], ids[1]}}};
    EXPECT_EQ(g_scripts, expected);
    EXPECT_TRUE(power_up->ApplyScript().IsEmpty()) << "each script runs once";
    EXPECT_TRUE(power_up->ResetScript().IsEmpty());
}

// The world meets the power-up with both ships in one step; the first gets
// it and takes its collider, so the second does not even touch it.
TEST_F(PowerUpTest, OfTwoShipsTouchingItInOneStepOnlyTheFirstCollects)
{
    GameClock clock;
    GameWorld world;
    // The cast holds because MakePowerUp builds this class; the count of receivers is not visible
    // through the base.
    auto* power_up = static_cast<qcCountingPowerUp*>(world.Add(MakePowerUp(true, 0, 0)));
    // 3 m on either side. The radii of 5 m and 1 m touch up to 6 m, so both ships overlap the
    // power-up in the same step.
    qcShip* ships[2] = {world.Add(MakeShip(), tPosition(0, 0, 3)), world.Add(MakeShip(), tPosition(0, 0, -3))};
    for (KiSim* sim : {static_cast<KiSim*>(power_up), static_cast<KiSim*>(ships[0]), static_cast<KiSim*>(ships[1])})
        sim->SetSimFlag(KiSim::sim_keep_position);
    // Only moving sims are met by the world: the power-up spins.
    power_up->SetAngularVelocity(tVector(0, 1, 0));
    world.World().Start();
    clock.Advance();
    world.World().Tick();
    ASSERT_EQ(power_up->m_receivers.size(), 1u);
    // Which ship the world takes first is left open; the checks only need it to be one of them,
    // and the same one the power-up was applied to.
    EXPECT_TRUE(power_up->AppliedSim() == ships[0]->ID() || power_up->AppliedSim() == ships[1]->ID());
    EXPECT_EQ(power_up->m_receivers[0], power_up->AppliedSim());
    EXPECT_EQ(power_up->Collider(), nullptr);
    EXPECT_TRUE(power_up->IsSimFlagSet(KiSim::sim_hidden));
    EXPECT_FALSE(power_up->VisibleToSensor());
    EXPECT_FALSE(power_up->IsAnySimFlagSet(KiSim::sim_networked));
    EXPECT_FALSE(ships[0]->ProcessContact(*power_up, origin, up)) << "flown through, not bounced off";

    // The same in the order the world calls them, and by network report.
    qcCountingPowerUp* second = static_cast<qcCountingPowerUp*>(world.Add(MakePowerUp(true, 0, 0)));
    // The network report comes first here, so the local collision with the other ship has to be
    // ignored.
    second->OnNetworkCollision(*ships[1], origin, up);
    second->OnCollision(*ships[0], origin, up);
    EXPECT_EQ(second->m_receivers, std::vector<unsigned>{ships[1]->ID()});
    // No script has been ticked since the test began, so this runs the apply scripts of both
    // power-ups and the count covers the two.
    RunScripts();
    EXPECT_EQ(g_scripts.size(), 2u) << "one apply script for each power-up";
}

TEST_F(PowerUpTest, OnlyAShipFliesAPowerUpAway)
{
    GameWorld world;
    qcPowerUp* power_up = world.Add(MakePowerUp(true, 0, 0));
    qiSim* probe = world.Add(MakeTarget());
    // The probe is a sim but not a ship, so a touch that would hand this power-up to a ship does
    // nothing.
    power_up->OnCollision(*probe, origin, up);
    EXPECT_EQ(power_up->AppliedSim(), 0u);
    qcPowerUp* solid = world.Add(MakePowerUp(false, 0, 0));
    solid->OnCollision(*world.Add(MakeShip()), origin, up);
    EXPECT_EQ(solid->AppliedSim(), 0u) << "one that is not fly-through must be shot";
}

TEST_F(PowerUpTest, OneThatIsNotFlyThroughGoesToWhoeverShootsItToZero)
{
    GameWorld world;
    auto* power_up = static_cast<qcCountingPowerUp*>(world.Add(MakePowerUp(false, 0, 0)));
    power_up->SetMaxHitPoints(10);
    power_up->SetHitPoints(10);
    power_up->SetArmour(4);
    qcShip* shooter = world.Add(MakeShip());
    qcShip* late = world.Add(MakeShip());
    // 12 * 2 / 4 = 6: damage is scaled by penetration over armour, and 10 hit points become 4.
    EXPECT_FLOAT_EQ(power_up->ApplyWeaponDamage(12, 2, origin, up, *shooter, shooter->ID(), qiSim::DS_Weapon), 6.0f)
        << "armour twice the penetration halves it";
    EXPECT_FLOAT_EQ(power_up->HitPoints(), 4.0f);
    EXPECT_EQ(power_up->AppliedSim(), 0u);
    // A penetration of 8 beats the armour of 4, so the full 40 is reported, with no gain above it
    // and no cut to the 4 points that were left. The hit points stop at 0.
    EXPECT_FLOAT_EQ(power_up->ApplyWeaponDamage(40, 8, origin, up, *shooter, shooter->ID(), qiSim::DS_Weapon), 40.0f);
    EXPECT_EQ(power_up->HitPoints(), 0.0f);
    EXPECT_EQ(power_up->AppliedSim(), shooter->ID());
    EXPECT_FALSE(power_up->IsKilled()) << "shot to pieces is collected, not killed";
    EXPECT_EQ(power_up->Collider(), nullptr);
    EXPECT_TRUE(power_up->IsSimFlagSet(KiSim::sim_hidden));
    power_up->ApplyWeaponDamage(40, 8, origin, up, *late, late->ID(), qiSim::DS_Weapon);
    EXPECT_EQ(power_up->m_receivers, std::vector<unsigned>{shooter->ID()}) << "a later hit hands it to nobody";

    qcPowerUp* unknown = world.Add(MakePowerUp(false, 0, 0));
    unknown->SetHitPoints(1);
    // The attacker's id decides who collects, not the sim passed beside it: the shooter is real
    // here, but the id belongs to nobody.
    unknown->ApplyWeaponDamage(5, 1, origin, up, *shooter, 0xdead, qiSim::DS_Weapon);
    EXPECT_EQ(unknown->AppliedSim(), 0u) << "an attacker that does not exist gets nothing";

    qcPowerUp* flown = world.Add(MakePowerUp(true, 0, 0));
    flown->SetMaxHitPoints(10);
    flown->SetHitPoints(10);
    // More than its hit points again, as with the solid one, but flying through is the way to
    // collect this one, so the shot kills it and the shooter gets nothing.
    flown->ApplyWeaponDamage(20, 1, origin, up, *shooter, shooter->ID(), qiSim::DS_Weapon);
    EXPECT_TRUE(flown->IsKilled()) << "a fly-through one is hurt as any sim";
    EXPECT_EQ(flown->AppliedSim(), 0u);
}

TEST_F(PowerUpTest, AScriptThatDoesNotStartStaysAndNoneRunsOutsideANetworkGame)
{
    GameWorld world;
    qcPowerUp* missing = world.Add(MakePowerUp(true, 0, 0));
    missing->SetProperty("apply_script", KcValue(KcString("NoSuchFunction")));
    missing->OnCollision(*world.Add(MakeShip()), origin, up);
    // A script's name is cleared only when the script starts, so the name that remains is the sign
    // that it did not.
    EXPECT_STREQ(missing->ApplyScript().CString(), "NoSuchFunction");

    // From here on the test is neither server nor client. The power-up is still collected, but its
    // script is not started.
    FakeNetworkSession alone(false, false);
    qcPowerUp* offline = world.Add(MakePowerUp(true, 0, 0));
    offline->OnCollision(*world.Add(MakeShip()), origin, up);
    EXPECT_NE(offline->AppliedSim(), 0u);
    EXPECT_STREQ(offline->ApplyScript().CString(), "Apply") << "no package to run it from";
    RunScripts();
    EXPECT_TRUE(g_scripts.empty());
}

TEST_F(PowerUpTest, TheCreatePacketCarriesTheLifeTimeAndFlyThrough)
{
    qcPowerUp sent;
    // Both values differ from a new power-up's defaults of 0 and true, so they can only have come
    // through the packet.
    sent.SetProperty("life_time", KcValue(7.5f));
    sent.SetProperty("fly_through", KcValue(false));
    KcBitArchive out(KcArchive::Store);
    sent.WriteCreatePacket(out);
    qcPowerUp received;
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    received.ReadCreatePacket(in);
    EXPECT_EQ(received.Lifetime(), 7.5f);
    EXPECT_FALSE(received.IsFlyThrough());
    // The reader has to take exactly the bits the writer stored; otherwise whatever followed in
    // the same packet would be read from the wrong place.
    EXPECT_EQ(in.BitsLeft(), 0u);
}

// The sample multiplayer package's power-up counts, on the server, what its
// scripts did.
class SamplePowerUpTest : public PowerUpTest
{
protected:
    // The base fixture runs first and has already put its own package into the folder. The copy
    // skips files that exist, because std::filesystem::copy treats them as an error otherwise. The
    // sample package's name then replaces the test package's.
    void SetUp() override
    {
        PowerUpTest::SetUp();
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        m_server.SetPackageName("sample");
        ForgetCounts();
    }
    void TearDown() override
    {
        ForgetCounts();
        // The text table belongs to a shared instance. It is removed after each test here, also
        // after those that never added it.
        KcLocalisedText::Instance().Remove(qcPowerUpBomb::m_text_table);
        PowerUpTest::TearDown();
    }

    // Script globals outlive a test, so counts are dropped on both sides of it.
    static void ForgetCounts()
    {
        for (const char* name : {applied, reset})
            KcScriptGlobal::Instance().Destroy(name);
    }
    // A global that no script has created yet counts as 0 instead of being accessed.
    static int Count(const char* name)
    {
        return KcScriptGlobal::Instance().Exists(name) ? KcScriptGlobal::Instance().Access(name).m_int : 0;
    }

    static constexpr const char* applied = "g_powerups_applied";
    static constexpr const char* reset = "g_powerups_reset";
};

TEST_F(SamplePowerUpTest, ItsScriptsRunOnceEachInThePackagesGlobals)
{
    GameWorld world;
    qcPowerUp* power_up = world.Add(dynamic_cast<qcPowerUp*>(KiSim::Create("ini:/sims/powerups/sample_powerup")));
    ASSERT_NE(power_up, nullptr);
    EXPECT_EQ(power_up->Type(), qiSim::T_PowerUp);
    EXPECT_GT(power_up->Lifetime(), 0);
    EXPECT_EQ(power_up->FeatureLifetime(), 10.0f);
    power_up->OnCollision(*world.Add(MakeShip()), origin, up);
    RunScripts();
    EXPECT_EQ(Count(applied), 1);
    // Ten steps of 1 s bring the feature time to exactly 0, and that already ends it; no eleventh
    // step is needed.
    EXPECT_EQ(StepsToEnd(*power_up, 1.0f, 100), 10u) << "its effect lasts ten seconds";
    RunScripts();
    // Checked again after the end, since the second round of ticks must add a reset and no further
    // apply.
    EXPECT_EQ(Count(applied), 1);
    EXPECT_EQ(Count(reset), 1);
}

TEST_F(SamplePowerUpTest, TheBombAndItsTextsLoad)
{
    std::unique_ptr<KiSim> sim(KiSim::Create("ini:/sims/powerups/bomb"));
    const qcPowerUpBomb* bomb = dynamic_cast<const qcPowerUpBomb*>(sim.get());
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->FeatureLifetime(), 30.0f);
    EXPECT_NE(bomb->Collider(), nullptr);
    KcLocalisedText& texts = KcLocalisedText::Instance();
    texts.Add(qcPowerUpBomb::m_text_table);
    for (const char* key :
         {qcPowerUpBomb::m_warning_key, qcPowerUpBomb::m_kill_keys[0], qcPowerUpBomb::m_kill_keys[1]}) {
        const KcString text = texts.Field(key, 0);
        EXPECT_FALSE(text.IsEmpty()) << key;
        // The keys themselves contain this piece of text, so a field that merely answers with its
        // own key is caught here.
        EXPECT_EQ(std::string(text.CString()).find("mp_bomb"), std::string::npos) << key;
    }
}

// ---- Bombs ----

// A session that maps one server id to one local proxy.
class ProxySession : public FakeNetworkSession
{
public:
    ProxySession(unsigned server_id, unsigned local_id)
        : FakeNetworkSession(false, true), m_server_id(server_id), m_local_id(local_id)
    {}
    // Answers for the client side and the one known id; 0 stands for a sim this client does not
    // have.
    unsigned ResolveProxyID(eSide side, unsigned id) const override
    {
        return side == side_client && id == m_server_id ? m_local_id : 0;
    }

private:
    unsigned m_server_id;
    unsigned m_local_id;
};

// A victim's server id as the bomb's whole update.
KcBitArchive VictimPacket(unsigned server_id)
{
    // The same 32 bits a bomb writes: one archive stores them and a second, loading one takes over
    // its bytes and bit count.
    KcBitArchive out(KcArchive::Store);
    out << server_id;
    KcBitArchive in(KcArchive::Load);
    in.SetBits(out.Bytes(), out.BitCount());
    return in;
}

TEST_F(PowerUpTest, ABombsUpdateIsItsVictimAsTheClientKnowsIt)
{
    qcPowerUpBomb sent;
    KcBitArchive out(KcArchive::Store);
    std::unique_ptr<KiSimMemento> memento(sent.CreateMemento());
    bool complete = true;
    // The call returns four less than the 32 bits that end up in the archive, so the result and
    // the archive's size are checked apart.
    EXPECT_EQ(sent.WriteUpdatePacket(out, *memento, complete), 32u - 4u);
    ASSERT_EQ(out.BitCount(), 32u);
    EXPECT_EQ(*reinterpret_cast<const unsigned*>(out.Bytes()), 0u) << "no victim yet";

    qcShip ship;
    // The client knows the ship by its own id and the server by 77; the bomb has to store the
    // translated one.
    ProxySession session(77, ship.ID());
    qcPowerUpBomb received;
    KcBitArchive in = VictimPacket(77);
    received.ReadUpdatePacket(in, 0);
    EXPECT_EQ(received.Victim(), ship.ID());
    // 78 is not mapped and resolves to 0. The update replaces the victim found before instead of
    // keeping it.
    KcBitArchive unknown = VictimPacket(78);
    received.ReadUpdatePacket(unknown, 0);
    EXPECT_EQ(received.Victim(), 0u) << "a victim the client does not know";
}

TEST_F(PowerUpTest, OnAClientTheBombsDetonationScoresForTheLocalPlayer)
{
    FakeNetworkSession client_session(false, true);
    qcClient client;
    GameWorld world;
    qcShip* victim = world.Add(MakeShip());
    qiSim* probe = world.Add(MakeTarget());
    qcPowerUpBomb* bomb = world.Add(new qcPowerUpBomb());
    {
        // The mapping lives only in this block: the id is translated while the packet is read, and
        // the detonation below works on the local id that was stored.
        ProxySession session(77, victim->ID());
        KcBitArchive in = VictimPacket(77);
        bomb->ReadUpdatePacket(in, 0);
    }
    ASSERT_EQ(bomb->Victim(), victim->ID());
    // Detonates the bomb directly, without waiting for the feature time.
    bomb->ResetPowerUp();
    EXPECT_EQ(client.PlayerScore(), 1);
    EXPECT_FALSE(victim->IsSimFlagSet(KiSim::sim_destroyed)) << "the server destroys it";

    ProxySession session(77, probe->ID());
    KcBitArchive in = VictimPacket(77);
    // The same server id now leads to the probe, so the bomb has a victim that exists but is not a
    // ship.
    bomb->ReadUpdatePacket(in, 0);
    bomb->ResetPowerUp();
    EXPECT_EQ(client.PlayerScore(), 1) << "a victim that is not a ship does nothing";
}

// A hosted game on the capture device whose clients' player sims are ships
// of the server's world, with the multiplayer texts.
class BombTest : public ServerGameTest
{
protected:
    void SetUp() override
    {
        // Short texts of the test's own, so that whole messages can be compared, number and sender
        // included.
        m_templates.Write("text/multiplayer.csv", "mp_bomb_warning_message,Bomb on board,\n"
                                                  "mp_bomb_kill_message_1,Boom,\nmp_bomb_kill_message_2,Bang,\n");
    }
    void TearDown() override { KcLocalisedText::Instance().Remove(qcPowerUpBomb::m_text_table); }

    // In the game with a ship as its player sim.
    qcShip* Player(unsigned char id)
    {
        // The client enters the game first. Its player sim is set afterwards, and that is what
        // puts this ship into the draw for a victim.
        Enter(id);
        qcShip* ship = MakeShip();
        m_server.World()->AddSim(ship);
        Client(id).m_p_player_sim = ship;
        return ship;
    }

    // The texts the player was sent since the last clear, as "text@sender".
    std::vector<std::string> Texts(unsigned char player)
    {
        // The sender of these messages is a sim's id, the victim's, and not a client's. Joining it
        // to the text lets one comparison check both.
        std::vector<std::string> texts;
        for (const auto& text : SentTo<KmMultiplayBroadcastPlayer>(player)) {
            EXPECT_EQ(static_cast<unsigned>(text->MessageType()), 3u);
            texts.push_back(std::string(text->BcastMessage().CString()) + "@" + std::to_string(text->Sender()));
        }
        return texts;
    }

    // What the next pass sends.
    void ClearAndPass()
    {
        // Cleared first, so that Texts sees what this one pass sent and nothing from joining or
        // from earlier bombs.
        m_device.ClearSent();
        Pass();
    }

    qcPowerUpBomb* Bomb(float feature_life_time)
    {
        auto* bomb = new qcPowerUpBomb();
        bomb->SetProperty("feature_life_time", KcValue(feature_life_time));
        m_server.World()->AddSim(bomb);
        return bomb;
    }

    GameSession m_services;
};

TEST_F(BombTest, WithOneClientCollectingABombPlantsNothing)
{
    ASSERT_TRUE(m_up);
    qcShip* ship = Player(1);
    qcPowerUpBomb* bomb = Bomb(30);
    // The bomb counts as collected, but with a single client no victim is drawn, and so there is
    // nothing to update or to warn about.
    bomb->OnCollision(*ship, origin, up);
    EXPECT_EQ(bomb->AppliedSim(), ship->ID());
    EXPECT_EQ(bomb->Victim(), 0u);
    EXPECT_FALSE(bomb->IsAnySimFlagSet(KiSim::sim_update));
    ClearAndPass();
    EXPECT_TRUE(Texts(1).empty());
}

TEST_F(BombTest, EveryClientIsWarnedWithTheSecondsLeft)
{
    ASSERT_TRUE(m_up);
    qcShip* ships[2] = {Player(1), Player(2)};
    // Whole seconds in two digits: 7.4 appears as 07.
    const std::pair<float, const char*> cases[] = {{30, "Bomb on board 30"}, {7.4f, "Bomb on board 07"}};
    for (const auto& [seconds, warning] : cases) {
        SCOPED_TRACE(warning);
        qcPowerUpBomb* bomb = Bomb(seconds);
        bomb->OnCollision(*ships[0], origin, up);
        // The draw may pick either client, the collector included, so the expected sender is read
        // from the bomb afterwards.
        ASSERT_TRUE(bomb->Victim() == ships[0]->ID() || bomb->Victim() == ships[1]->ID());
        EXPECT_TRUE(bomb->IsSimFlagSet(KiSim::sim_update)) << "the victim goes to the clients";
        const std::vector<std::string> expected = {std::string(warning) + "@" + std::to_string(bomb->Victim())};
        ClearAndPass();
        EXPECT_EQ(Texts(1), expected);
        EXPECT_EQ(Texts(2), expected);
    }
}

// Clients still in the handshake have no ship: the draw never lands on them,
// however the table orders them.
TEST_F(BombTest, TheVictimIsAlwaysAClientsShip)
{
    ASSERT_TRUE(m_up);
    // Joined but never entered, these three come before the two players and have no ship to offer.
    for (unsigned char id : {1, 2, 3})
        Join(id);
    Pass();
    qcShip* ships[2] = {Player(4), Player(5)};
    unsigned drawn[2] = {0, 0};
    // A fixed seed makes the 40 draws the same in each run, so the check that both ships come up
    // does not depend on luck.
    KSRand(55);
    for (int draw = 0; draw < 40; ++draw) {
        qcPowerUpBomb* bomb = Bomb(10);
        // Applied directly to the same collector each time; only the draw varies.
        bomb->ApplyPowerUp(*ships[0]);
        ASSERT_TRUE(bomb->Victim() == ships[0]->ID() || bomb->Victim() == ships[1]->ID());
        // The comparison serves as the index: 0 for the first ship, 1 for the second.
        ++drawn[bomb->Victim() == ships[1]->ID()];
    }
    EXPECT_GT(drawn[0], 0u);
    EXPECT_GT(drawn[1], 0u) << "either ship, the collector's included";
}

TEST_F(BombTest, TheVictimExplodesAndTheCollectorScoresAFrag)
{
    ASSERT_TRUE(m_up);
    qcShip* ships[2] = {Player(1), Player(2)};
    qcPowerUpBomb* bomb = Bomb(0.5f);
    bomb->OnCollision(*ships[0], origin, up);
    // Remembered now, because the bomb has detonated by the time the messages are checked.
    const unsigned victim = bomb->Victim();
    ASSERT_NE(victim, 0u);
    const unsigned collector = Index(1);
    const int frags = m_server.ClientFragCount(collector);
    // Sends the warning on its way, so that the later pass holds the kill message alone.
    ClearAndPass();
    // 0.3 s is short of the 0.5 s feature time; the second step reaches 0.6 and detonates.
    bomb->Simulate(0.3f);
    EXPECT_FALSE(bomb->IsSimFlagSet(KiSim::sim_destroyed));
    bomb->Simulate(0.3f);
    EXPECT_TRUE(bomb->IsSimFlagSet(KiSim::sim_destroyed));
    // The frag goes to whoever collected the bomb, and the check holds even when the draw made the
    // collector the victim.
    EXPECT_EQ(m_server.ClientFragCount(collector), frags + 1);
    const KiSim* exploded = victim == ships[0]->ID() ? ships[0] : ships[1];
    EXPECT_TRUE(exploded->IsSimFlagSet(KiSim::sim_destroyed)) << "a small ship bursts at once";
    ClearAndPass();
    const std::vector<std::string> texts = Texts(2);
    ASSERT_EQ(texts.size(), 1u);
    // Either of the two kill texts may be chosen, so both are accepted, each sent in the victim's
    // name.
    EXPECT_TRUE(texts[0] == "Boom@" + std::to_string(victim) || texts[0] == "Bang@" + std::to_string(victim));
}

TEST_F(BombTest, AVictimThatIsNotAShipMakesTheDetonationDoNothing)
{
    ASSERT_TRUE(m_up);
    qcShip* ship = Player(1);
    // The second client gets a player sim that is not a ship, and it still takes part in the draw.
    Enter(2);
    KiSim* other = MakeSim(2, "pod");
    ASSERT_NE(other, nullptr);
    qcPowerUpBomb* bomb = Bomb(0);
    KSRand(1);
    // Draws until the pod is the victim. Each try needs a new bomb, because one that has been
    // collected is not handed out again. The feature time of 0 keeps all of them from detonating
    // by themselves.
    for (int draw = 0; draw < 20 && bomb->Victim() != other->ID(); ++draw) {
        bomb = Bomb(0);
        bomb->OnCollision(*ship, origin, up);
    }
    ASSERT_EQ(bomb->Victim(), other->ID());
    const int frags = m_server.ClientFragCount(Index(1));
    // Sends out the warnings of all those tries before the detonation, so that the last check sees
    // only what the detonation caused.
    Pass();
    bomb->ResetPowerUp();
    EXPECT_EQ(m_server.ClientFragCount(Index(1)), frags);
    ClearAndPass();
    EXPECT_EQ(Texts(1), std::vector<std::string>{});
}
}  // namespace
