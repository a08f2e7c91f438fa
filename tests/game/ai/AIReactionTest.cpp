// How an AI pilot reacts to the player's attacks and to damage, once each
// in its life, and what it flies with nothing to do.
#include <string>
#include <vector>

#include "AITesting.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Registry.h"
#include "support/PackageTesting.h"
#include "support/QuillAssembler.h"
#include "support/SimTesting.h"
#include "support/SteppingClock.h"

namespace
{
using tPosition = KcGenericVector<double>;

// The two arguments a reaction script was started with, as sim IDs.
struct sStart
{
    unsigned m_ship;
    unsigned m_attacker;
};
// Global because the native is a plain function with no object to write to. SetUp empties it, so
// each test counts its own starts from zero.
std::vector<sStart> g_starts;

// The script passes its own two arguments on in the same order, the ship first and the attacker
// second.
void RecordStart(KcArgs& args, KcScriptTask&)
{
    g_starts.push_back({args.Arg(0).m_unsigned, args.Arg(1).m_unsigned});
}

// A script package "aireact" whose functions record the arguments they are
// started with.
class AIReactionTest : public AIWorldTest
{
protected:
    void SetUp() override
    {
        AIWorldTest::SetUp();
        // SetUp runs for each test, but the native may be registered just once per process. The
        // package is static so that it outlives the fixture that registered it.
        static KcPackage natives;
        static bool registered = false;
        if (!registered) {
            natives.SetName("aireacttest");
            natives.RegisterNative("Record", &RecordStart);
            KcRegistry::Instance().FinishInstanceRegistration();
            registered = true;
        }
        g_starts.clear();
        m_templates.Folder().MakeFolder("packages");
        // The function react loads its two arguments, calls Record with both, drops the result and
        // halts, so one start of the script leaves one entry in g_starts.
        m_templates.Folder().WriteBytes("packages/aireact.pkg",
                                        AssembleQuillFile("package aireact\nexport react\nLoad 0\nLoad 1\n"
                                                          "call aireacttest.Record 2\nPop\nHalt\n"));
        m_ship = Place(tPosition(0, 0, 0), m_navy, 1);
        m_pilot = Fly(m_ship);
        // The ship is placed with a strength of 1, so the player's strength is also the ratio:
        // below 2 is ignored, from 2 to below 10 is fought, and 10 or more is fled from.
        m_pilot->SetIgnoreFightFlee(2, 10);
    }
    void TearDown() override
    {
        // Tasks are halted and their states destroyed before the base class takes its world down,
        // so no script is left holding IDs of ships that are gone.
        KcScriptEngine::Instance().HaltAllTasks();
        KcScriptEngine::Instance().DestroyAllStates();
        AIWorldTest::TearDown();
    }

    // OnAttack and OnDamage just start a script; its code runs when the engine ticks. Tests call
    // this before they look at g_starts.
    void RunScripts()
    {
        for (int tick = 0; tick < 3; ++tick)
            KcScriptEngine::Instance().Tick();
    }
    // Looks at the pilot in m_pilot, so a test that makes another pilot has to store it there
    // first. A pilot with nothing in the reactive slot gives "none".
    const char* Reaction() const
    {
        const qcAIOrder* order = m_pilot->Order(qcAIPilot::S_Reactive);
        return order ? static_cast<const char*>(order->Name()) : "none";
    }

    KcTemplateFolder m_templates;
    KcSteppingClock m_clock{1000, 1000};
    qcShip* m_ship = nullptr;
    qcAIPilot* m_pilot = nullptr;
};

struct sReactionCase
{
    float m_threat;
    bool m_reacts;
    const char* m_order;
};

TEST_F(AIReactionTest, ThePlayersStrengthChoosesIgnoreFightOrFleeEachOnce)
{
    // Both limits belong to the stronger reaction: 1.9 is ignored and 2 fought, 9.9 is fought and
    // 10 fled from.
    const std::vector<sReactionCase> cases = {{1.9f, false, "none"},
                                              {2, true, "DefaultReactiveAttack"},
                                              {9.9f, true, "DefaultReactiveAttack"},
                                              {10, true, "DefaultReactiveFlee"}};
    for (const sReactionCase& row : cases) {
        // Each row needs a new pilot, since a pilot that has reacted once does not react again.
        qcAIPilot* pilot = Fly(Place(tPosition(0, 0, 0), m_navy, 1));
        pilot->SetIgnoreFightFlee(2, 10);
        m_pilot = pilot;
        const qcShip* player = PlayerShip(row.m_threat);
        EXPECT_EQ(pilot->OnAttack(player), row.m_reacts) << row.m_threat;
        EXPECT_STREQ(Reaction(), row.m_order) << row.m_threat;
        EXPECT_FALSE(pilot->OnAttack(player)) << row.m_threat << ": once per life";
    }
}

TEST_F(AIReactionTest, AWeakShipIgnoresAndAShipOfNoStrengthIgnoresAnything)
{
    // With no strength of its own the ship has no ratio to form. Against a strength of 1 the same
    // player, at 1000, would be far above the flee limit of 10.
    m_ship->SetProperty("threat", KcValue(0.0f));
    EXPECT_FALSE(m_pilot->OnAttack(PlayerShip(1000)));
    EXPECT_STREQ(Reaction(), "none") << "no strength to compare";
}

TEST_F(AIReactionTest, AScriptRunsOnceInsteadOfTheBuiltInReaction)
{
    // This overload sets the scripts for ignore, fight and flee, in that order. The ratios 2 and
    // 10 from SetUp still hold, so a player of strength 5 falls to the fight script.
    m_pilot->SetIgnoreFightFlee("", "aireact.react", "");
    const qcShip* player = PlayerShip(5);
    EXPECT_TRUE(m_pilot->OnAttack(player));
    EXPECT_FALSE(m_pilot->OnAttack(player));
    RunScripts();
    // Exactly one entry also shows that the second attack did not start the script again.
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0].m_ship, m_ship->ID());
    EXPECT_EQ(g_starts[0].m_attacker, player->ID());
    EXPECT_STREQ(Reaction(), "none") << "the script replaces the order";
}

// A ratio of 1 is below the limit of 2, so the ship ignores the attack. Without a script OnAttack
// answers false in that case; with one it starts the script and answers true.
TEST_F(AIReactionTest, TheIgnoreScriptRunsWhenTheShipIgnores)
{
    m_pilot->SetIgnoreFightFlee("aireact.react", "", "");
    const qcShip* player = PlayerShip(1);
    EXPECT_TRUE(m_pilot->OnAttack(player));
    RunScripts();
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0].m_attacker, player->ID());
}

TEST_F(AIReactionTest, OnlyThePlayerNotAFriendProvokes)
{
    // Strong enough to be fought if it were the player, so the refusal comes from who is flying
    // it.
    qcShip* other = Place(tPosition(0, 0, 500), m_raiders, 5);
    Fly(other);
    EXPECT_FALSE(m_pilot->OnAttack(other)) << "an AI attacker";
    const qcShip* player = PlayerShip(5);
    // An attack by a friend's faction does not use up the one reaction: once the feeling is back
    // to neutral, the same player provokes the fight.
    m_navy->SetFeeling(m_raiders->FactionID(), 1);
    EXPECT_FALSE(m_pilot->OnAttack(player)) << "a friend's faction";
    m_navy->SetFeeling(m_raiders->FactionID(), qcFactions::FeelingLevel(2));
    EXPECT_TRUE(m_pilot->OnAttack(player)) << "the middle of neutral provokes";
    // A null attacker gets true even though the pilot has already spent its reaction.
    EXPECT_TRUE(m_pilot->OnAttack(nullptr));
}

// The wimpy level itself counts as low enough: at 0.3 the ship holds out at 31 hit points and
// flees at 30.
TEST_F(AIReactionTest, AWimpyPilotFleesOnceAtItsRatio)
{
    m_pilot->SetWimpy(0.3f);
    const qcShip* player = PlayerShip(100);
    m_ship->SetHitPoints(31);
    EXPECT_FALSE(m_pilot->OnDamage(player));
    m_ship->SetHitPoints(30);
    EXPECT_TRUE(m_pilot->OnDamage(player));
    EXPECT_STREQ(Reaction(), "DefaultWimpyFlee");
    EXPECT_EQ(m_pilot->Order(qcAIPilot::S_Reactive)->Data().OrderFlags() & 1u, 1u);
    EXPECT_TRUE(m_pilot->Order(qcAIPilot::S_Reactive)->IsReactive());
    m_ship->SetHitPoints(10);
    EXPECT_FALSE(m_pilot->OnDamage(player));
    // The player's strength of 100 would be over the flee limit of 10, so false here means that
    // the wimpy flee has also used up the reaction to attacks.
    EXPECT_FALSE(m_pilot->OnAttack(player)) << "fled already";
    EXPECT_TRUE(m_pilot->OnDamage(nullptr));
}

// The number sets the level and the string sets the script that runs in place of the built-in
// flee. A player of strength 1 would be ignored as an attacker, which shows that the wimpy
// reaction goes by damage and not by strength.
TEST_F(AIReactionTest, AWimpyScriptStartsWithShipAndAttacker)
{
    m_pilot->SetWimpy(0.5f);
    m_pilot->SetWimpy("aireact.react");
    const qcShip* player = PlayerShip(1);
    m_ship->SetHitPoints(20);
    EXPECT_TRUE(m_pilot->OnDamage(player));
    RunScripts();
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0].m_ship, m_ship->ID());
    EXPECT_STREQ(Reaction(), "none");
}

// ---- The yoke with nothing to do ----

using AIPilotYoke = AIWorldTest;

// Pitch gets the opposite sign to the other two angles, so a copy that mixed up the axes would
// show.
void SetYoke(qiPilot::sYoke& yoke, float value)
{
    yoke.m_turn = qcEuler(value, -value, value);
    yoke.m_lateral = value;
    yoke.m_throttle = value;
    yoke.m_direct_mode = 1;
    yoke.m_third_flag = true;
}

// The pilot of a proxy ship does not steer but repeats the yoke the ship already has.
TEST_F(AIPilotYoke, AProxyPilotCopiesTheShipsYokeUntilCancelled)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcAIPilot* pilot = Fly(ship);
    ship->SetNetRole(KiSim::net_role_proxy);
    SetYoke(ship->Yoke(), 0.5f);
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_lateral, 0.5f);
    EXPECT_EQ(pilot->Yoke().m_turn.Pitch(), -0.5f);
    EXPECT_EQ(pilot->Yoke().m_throttle, 0.5f);
    EXPECT_TRUE(pilot->Yoke().m_third_flag);

    // There is no order to remove, but the call still raises the cancelled flag. That ends the
    // copying, and the pilot comes to rest although the ship's yoke was set to 0.5.
    pilot->RemoveCurrentOrder();
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_lateral, 0.0f) << "brought to rest";
    EXPECT_EQ(pilot->Yoke().m_throttle, 0.0f);
    EXPECT_EQ(pilot->Yoke().m_direct_mode, 0u) << "under velocity control";
}

// A client copy repeats the ship's yoke as a proxy does, so the first Think publishes 0.5. Once
// the ship is jumping, neither the new 0.25 nor the change to the local role may alter it.
TEST_F(AIPilotYoke, ACapsuleJumpingShipKeepsItsYoke)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcAIPilot* pilot = Fly(ship);
    ship->SetNetRole(KiSim::net_role_client_copy);
    SetYoke(ship->Yoke(), 0.5f);
    pilot->Think(0.1f);
    ship->SetCapsuleJumping(true);
    SetYoke(ship->Yoke(), 0.25f);
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_lateral, 0.5f);
    ship->SetNetRole(KiSim::net_role_local);
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_lateral, 0.5f) << "nothing changes while jumping";
}

TEST_F(AIPilotYoke, ADeadTargetBringsTheShipToRest)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    TestPilot* pilot = new TestPilot();
    ship->AttachPilot(pilot);
    qcShip* target = Place(tPosition(300, 0, 1000), m_raiders);
    pilot->AddOrder(qcAIOrder("Approach", qcAITarget::cData(), qcAIOrder::A_Approach, 0));
    pilot->PushAgent(new TestAgent());
    // The order carried empty target data, so the target is set on the steering directly, after
    // AddOrder.
    pilot->Target().Data().SetCombinedTarget();
    pilot->Target().Data().SetTargetSim(target->ID());
    pilot->Target().Data().SetCombinedTarget();
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_direct_mode, 1u) << "steering for it";
    // The target is 300 to the side and 1000 ahead, about 17 degrees off the nose, and positive
    // yaw is the turn towards it.
    EXPECT_GT(pilot->Target().Angles().Yaw(), 0.0f) << "to turn right, where it is";

    // The steering holds the target by ID, so after the deletion the lookup finds nothing and the
    // pilot stops turning and thrusting.
    m_world->RemoveSim(target);
    delete target;
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_turn.Yaw(), 0.0f);
    EXPECT_EQ(pilot->Yoke().m_lateral, 0.0f);
    EXPECT_EQ(pilot->Yoke().m_direct_thrust, 0.0f);
    EXPECT_EQ(pilot->Yoke().m_direct_mode, 0u) << "under velocity control";
}

// The ship is a proxy with a yoke of 0.5, which its pilot would otherwise copy. Disabling the AI
// takes precedence over that and gives zeros.
TEST_F(AIPilotYoke, AShipWithItsAIDisabledComesToRestWhateverItsOrder)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcAIPilot* pilot = Fly(ship);
    ship->SetNetRole(KiSim::net_role_proxy);
    SetYoke(ship->Yoke(), 0.5f);
    ship->SetAIDisabled(true);
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->Yoke().m_lateral, 0.0f);
    EXPECT_EQ(pilot->Yoke().m_turn.Roll(), 0.0f);
}
// The multiplayer package's pilot for a ship without one takes the ratios,
// the wimpy level and the scripts it is given, the wimpy script only from
// the eighth argument; a ship with a pilot keeps it as it was.
TEST_F(AIReactionTest, TheMultiplayerPackageInstallsAPilotWithTheReactionsItIsGiven)
{
    typedef cNativeCaller C;
    C natives("qMultiplay");
    ASSERT_NE(natives.Package(), nullptr);
    // Installs a pilot with ignore ratio 2, flee ratio 10, wimpy level 0.3 and a fight script,
    // with or without the eighth argument. It also points m_pilot at the result, which is the
    // pilot Reaction() reads.
    const auto install = [&](qcShip* ship, bool wimpy_script) {
        if (wimpy_script) {
            natives.Call("InstallAIPilotX",
                         {C::Id(ship->ID()), C::Float(2), C::Float(10), C::Float(0.3f), natives.Text(""),
                          natives.Text("aireact.react"), natives.Text(""), natives.Text("aireact.react")});
        } else {
            natives.Call("InstallAIPilotX", {C::Id(ship->ID()), C::Float(2), C::Float(10), C::Float(0.3f),
                                             natives.Text(""), natives.Text("aireact.react"), natives.Text("")});
        }
        m_pilot = ship->GameAIPilot();
        return m_pilot != nullptr;
    };
    const qcShip* player = PlayerShip(5);

    qcShip* fighter = Place(tPosition(0, 0, 0), m_navy, 1);
    ASSERT_TRUE(install(fighter, true));
    EXPECT_TRUE(m_pilot->OnAttack(player)) << "5 is above the ignore ratio of 2";
    RunScripts();
    ASSERT_EQ(g_starts.size(), 1u);
    EXPECT_EQ(g_starts[0].m_ship, fighter->ID());
    EXPECT_STREQ(Reaction(), "none") << "the fight script replaces the order";

    // The starts are a running total. The fighter's script made 1, the first ship's wimpy script
    // makes 2, and the second ship, which has no wimpy script, adds none and takes the built-in
    // flee order instead.
    const struct
    {
        bool wimpy_script;
        std::size_t starts;
        const char* order;
    } wimps[] = {{true, 2, "none"}, {false, 2, "DefaultWimpyFlee"}};
    for (const auto& c : wimps) {
        qcShip* ship = Place(tPosition(0, 0, 0), m_navy, 1);
        ASSERT_TRUE(install(ship, c.wimpy_script));
        ship->SetHitPoints(31);
        EXPECT_FALSE(m_pilot->OnDamage(player)) << c.wimpy_script;
        ship->SetHitPoints(30);
        EXPECT_TRUE(m_pilot->OnDamage(player)) << c.wimpy_script;
        RunScripts();
        EXPECT_EQ(g_starts.size(), c.starts) << c.wimpy_script;
        EXPECT_STREQ(Reaction(), c.order) << c.wimpy_script;
    }

    qcAIPilot* own = m_pilot = Fly(Place(tPosition(0, 0, 0), m_navy, 1));
    natives.Call("InstallAIPilotX", {C::Id(own->Ship()->ID()), C::Float(100), C::Float(1000), C::Float(0.3f),
                                     natives.Text(""), natives.Text("aireact.react"), natives.Text("")});
    // The ship must still have the very pilot that Fly gave it, not a new one.
    EXPECT_EQ(own->Ship()->GameAIPilot(), own);
    EXPECT_FALSE(m_pilot->OnAttack(player)) << "still the default ratios: 5 is ignored";
    RunScripts();
    // Still the total from the rows above, so the fight script passed in this call was not
    // started.
    EXPECT_EQ(g_starts.size(), 2u);
}
}  // namespace
