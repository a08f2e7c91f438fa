/*
 * Checks the script natives of the qAI package by giving orders through them and reading back what
 * lands on the ship's AI pilot. The fixture builds armed, AI-flown ships and larger targets,
 * finishing registration after each, so that their IDs can then go to the natives as handles. Most
 * checks compare the flags, offsets and radii of the pilot's current order with exact values or
 * with what qcAIServices builds by default. One test drives the natives from script text, and a
 * separate one runs a sample act and looks at the orders and weapons it leaves behind.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "engine/world/Group.h"
#include "game/ai/AIServices.h"
#include "game/ai/AITesting.h"
#include "game/core/CoreTesting.h"
#include "game/systems/Cannon.h"
#include "game/systems/DockPort.h"
#include "support/PackageScriptTesting.h"
#include "support/PackageTesting.h"
#include "support/SampleClusterTesting.h"

namespace
{
using C = cNativeCaller;
using tData = qcAITarget::cData;
using tPosition = KcGenericVector<double>;

// Masks for Flags(): whether a member of a target group is picked at random or the attackers are
// spread evenly. Tests mask with both together, so having one set also proves the other is clear.
constexpr unsigned random_from_group = 0x40000000u;
constexpr unsigned equalise_from_group = 0x80000000u;
// Bits 2 to 6 of OrderFlags(), which is a different word from Flags(): 0x4 | 0x8 | 0x10 | 0x20 |
// 0x40 = 0x7C.
constexpr unsigned attack_mode_bits = 0x7C;

class AIPackageTest : public AIWorldTest
{
protected:
    // An armed ship of the radius flown by an AI pilot.
    qcShip* AIShip(float radius = 20, const tPosition& position = tPosition(0, 0, 0))
    {
        qcShip* ship = Place(position, m_navy);
        ship->AddSubsim(new qcCannon());
        ship->SetRadius(radius);
        Fly(ship);
        // Finishing registration here also covers whatever was created just before the call. Tests
        // that need a group or a pilotless ship therefore make it first and call AIShip last.
        KcRegistry::Instance().FinishInstanceRegistration();
        return ship;
    }
    qcShip* Target(float radius = 50)
    {
        // Stands 5000 units from the default place of AIShip and on the raiders' side, and gets no
        // AI pilot.
        qcShip* ship = Place(tPosition(0, 0, 5000), m_raiders);
        ship->SetRadius(radius);
        KcRegistry::Instance().FinishInstanceRegistration();
        return ship;
    }
    // Reads the order the ship's AI pilot is carrying out. The ship must have such a pilot, since
    // the pointer is used unchecked. With no current order the test is marked as failed but goes
    // on with empty data, because ASSERT can't be used in a function that returns a value.
    static const tData& Order(const qcShip& ship)
    {
        static const tData none;
        const qcAIOrder* p_order = ship.GameAIPilot()->CurrentOrder();
        EXPECT_NE(p_order, nullptr);
        return p_order ? p_order->Data() : none;
    }
    static KtQuillValue Id(const KcObject* object) { return C::Id(object->ID()); }

    // Declared before the natives, so the session exists when the package is set up and outlives
    // it on the way down.
    GameSession m_session;
    cNativeCaller m_natives{"qAI"};
};

TEST_F(AIPackageTest, RegistersItsNatives)
{
    // ASSERT, since the next line dereferences the package.
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 22u);
}

TEST_F(AIPackageTest, AShipAttackingPicksAtRandomFromTheGroupAGroupKeepsTheDefault)
{
    qcShip* ship = AIShip();
    qcShip* target = Target();
    // Made before its member, so the registration finished inside AIShip takes in the group as
    // well.
    KcGroup group;
    qcShip* member = AIShip();
    group.AddSim(member);
    m_natives.Call("GiveAttackOrder", {Id(ship), Id(target)});
    m_natives.Call("GiveAttackOrder", {Id(&group), Id(target)});
    EXPECT_EQ(Order(*ship).Flags() & (random_from_group | equalise_from_group), random_from_group);
    // Taken from the service rather than written out, so the group's order is held to the same
    // default; the next line pins what that default is.
    const unsigned by_default = qcAIServices::DefaultAttack(target).Flags() & (random_from_group | equalise_from_group);
    EXPECT_EQ(by_default, equalise_from_group);
    EXPECT_EQ(Order(*member).Flags() & (random_from_group | equalise_from_group), by_default);
    // An order given to a group reaches the member's own pilot and records which group it came
    // through.
    EXPECT_EQ(Order(*member).ShipGroup(), group.ID());
    EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(ship)}).m_int, 1);
}

// Modes 0 to 4 map to 0x4 shifted left by the mode, so mode 3 gives 0x4 << 3 = 0x20. Values
// outside that range, on either side, still give an attack order but leave the five mode bits
// clear.
TEST_F(AIPackageTest, EachSpecificAttackModeSetsItsBitAndAnyOtherAPlainAttack)
{
    qcShip* target = Target();
    const struct
    {
        int m_mode;
        unsigned m_bits;
    } cases[] = {{0, 0x4}, {1, 0x8}, {2, 0x10}, {3, 0x20}, {4, 0x40}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // A fresh ship for each case, so no order from an earlier case can be the one read back.
        qcShip* ship = AIShip();
        m_natives.Call("GiveSpecificAttackOrder", {Id(ship), Id(target), C::Int(c.m_mode)});
        EXPECT_EQ(Order(*ship).OrderFlags() & attack_mode_bits, c.m_bits) << c.m_mode;
        EXPECT_EQ(Order(*ship).TargetSim(), target->ID());
    }
    qcShip* ship = AIShip();
    // The mode argument is left out and reads as 0, which selects the first mode and not a plain
    // attack.
    m_natives.Call("GiveSpecificAttackOrder", {Id(ship), Id(target)});
    EXPECT_EQ(Order(*ship).OrderFlags() & attack_mode_bits, 0x4u) << "no mode is mode 0";
}

TEST_F(AIPackageTest, AFormationOffsetIsPushedOutByTheRoomTheTwoShipsNeed)
{
    // Guards the figure used below: the room needed has to come from the two ships' sizes, not
    // from the lower limit. For radii 20 and 50 it is 80, the same value the AvoidanceRadius
    // native returns in a later test.
    ASSERT_LT(qcAITarget::m_minimum_avoidance_radius, 80.0f);
    qcShip* ship = AIShip(20);
    qcShip* leader = Target(50);
    m_natives.Call("GiveFormateOrder", {Id(ship), Id(leader), C::Float(0), C::Float(0), C::Float(100)});
    const tData& data = Order(*ship);
    EXPECT_EQ(data.TargetVector().x, 0.0f);
    EXPECT_EQ(data.TargetVector().y, 0.0f);
    // The offset (0, 0, 100) keeps its direction and grows in length by 80, so z is 180, less a
    // tiny margin.
    EXPECT_FLOAT_EQ(data.TargetVector().z, 180.0f - 0.00001f);
    // The spacing is carried wholly by the vector, in the leader's local frame; the order's radius
    // stays 0 with its flag clear.
    EXPECT_TRUE(data.IsFlagSet(tData::F_LocalTargetVector));
    EXPECT_FALSE(data.IsFlagSet(tData::F_Radius));
    EXPECT_EQ(data.Radius(), 0.0f);
    EXPECT_FLOAT_EQ(data.CompletionRadius(), 0.1f);
    EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(ship)}).m_int, 2);

    // With a leader of radius 0 the offset of 100 is not used at all: flags, vector and completion
    // radius are those of DefaultFormate.
    qcShip* point_like = Target(0);
    qcShip* other = AIShip(20);
    m_natives.Call("GiveFormateOrder", {Id(other), Id(point_like), C::Float(0), C::Float(0), C::Float(100)});
    const tData by_default = qcAIServices::DefaultFormate(other, point_like);
    EXPECT_EQ(Order(*other).Flags(), by_default.Flags()) << "a target of no size keeps the default";
    EXPECT_EQ(Order(*other).TargetVector().z, by_default.TargetVector().z);
    EXPECT_EQ(Order(*other).CompletionRadius(), by_default.CompletionRadius());

    KcGroup wing;
    // The leader has a radius of 50, yet no room is added when the order names its group: x stays
    // 10 and z stays at 100 less the margin.
    wing.AddSim(leader);
    qcShip* wingman = AIShip(20);
    m_natives.Call("GiveFormateOrder", {Id(wingman), Id(&wing), C::Float(10), C::Float(0), C::Float(100)});
    EXPECT_EQ(Order(*wingman).TargetVector().x, 10.0f) << "the offset from a group stays as given";
    // An exact comparison. In float, 100 - 0.00001 rounds to the value just below 100, so a plain
    // 100 would not pass.
    EXPECT_EQ(Order(*wingman).TargetVector().z, 100.0f - 0.00001f);
    EXPECT_FLOAT_EQ(Order(*wingman).CompletionRadius(), 0.1f);
}

// An escort order is a formation order with a leash. The offset is pushed out in the same way,
// while the last argument, 750, travels in the completion velocity.
TEST_F(AIPackageTest, AnEscortHoldsTheLeashPollsAndFollowsTheLeader)
{
    qcShip* ship = AIShip(20);
    qcShip* leader = Target(50);
    m_natives.Call("GiveEscortOrder", {Id(ship), Id(leader), C::Float(0), C::Float(30), C::Float(0), C::Float(750)});
    const tData& data = Order(*ship);
    EXPECT_FLOAT_EQ(data.CompletionRadius(), 0.1f);
    EXPECT_EQ(data.CompletionVelocity(), 750.0f);
    EXPECT_EQ(data.PollTime(), 2.0f);
    EXPECT_EQ(data.Flags() & equalise_from_group, 0u);
    // Bits 0x200, 0x40 and 0x20 must be set together; other extended flags are not looked at.
    EXPECT_EQ(data.FlagsExt() & 0x260u, 0x260u);
    // The offset points along y this time: 30 given plus 80 of room makes 110.
    EXPECT_FLOAT_EQ(data.TargetVector().y, 30 + 80.0f);
    EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(ship)}).m_int, 6);
}

// The native is given two ports and no ships. It finds the ship to order, and the target, from the
// ports' owners.
TEST_F(AIPackageTest, ADockOrderWithKnownPortsNamesBothPortsAndGoesToTheAIPilot)
{
    qcShip* ship = AIShip();
    qcShip* host = Target();
    auto* own = new qcDockPort();
    auto* other = new qcDockPort();
    ship->AddSubsim(own);
    host->AddSubsim(other);
    KcRegistry::Instance().FinishInstanceRegistration();
    m_natives.Call("GiveDockOrderWithDockport", {Id(own), Id(other)});
    const qcAIOrder* p_order = ship->GameAIPilot()->CurrentOrder();
    ASSERT_NE(p_order, nullptr);
    EXPECT_EQ(p_order->Name(), "ScriptedDock(known dockports)");
    EXPECT_EQ(p_order->Agent(), qcAIOrder::A_Dock);
    EXPECT_FALSE(p_order->IsReactive());
    EXPECT_EQ(p_order->Data().TargetSim(), host->ID());
    // Dock orders reuse the group fields for ports: the target group holds the host's port and the
    // ship group holds the ship's own. Code that reads these fields has to look at the agent
    // first.
    EXPECT_EQ(p_order->Data().TargetGroup(), other->ID());
    EXPECT_EQ(p_order->Data().ShipGroup(), own->ID());
    EXPECT_EQ(p_order->Data().OrderFlags() & 1u, 1u);
    // Of the low four flag bits only 0x8 may be set.
    EXPECT_EQ(p_order->Data().Flags() & 0xFu, 0x8u);
    EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(ship)}).m_int, 4);

    // The ports the wrong way round: the host has no AI pilot.
    m_natives.Call("GiveDockOrderWithDockport", {Id(other), Id(own)});
    // The call must not give the host a pilot in order to have somewhere to put the order.
    EXPECT_EQ(host->GameAIPilot(), nullptr);
    // The earlier dock order is taken away first, so that HasOrder below can only answer for the
    // rejected call.
    m_natives.Call("RemoveOrder", {Id(ship)});
    m_natives.Call("GiveDockOrderWithDockport", {Id(own), Id(ship)});
    EXPECT_FALSE(m_natives.Call("HasOrder", {Id(ship)}).Bool()) << "the target is no port";
}

// Orders are put straight on the pilot with a chosen agent, so the mapping to script kinds is
// tested apart from the natives that give orders. An agent without a kind of its own reads as 0,
// the same as no order, so scripts need HasOrder to tell the two apart.
TEST_F(AIPackageTest, TheOrderKindsAndNamesScriptsSee)
{
    qcShip* target = Target();
    const struct
    {
        qcAIOrder::eAgent m_agent;
        int m_kind;
    } cases[] = {{qcAIOrder::A_Formate, 2},     {qcAIOrder::A_Approach, 3}, {qcAIOrder::A_Dock, 4},
                 {qcAIOrder::A_Flee, 5},        {qcAIOrder::A_Attack, 1},   {qcAIOrder::A_Escort, 6},
                 {qcAIOrder::A_OrbitingTest, 0}};
    for (const auto& c : cases) {
        qcShip* ship = AIShip();
        tData data;
        data.SetTargetSim(target->ID());
        ship->GameAIPilot()->AddOrder(qcAIOrder(KcString("Given"), data, c.m_agent, 0));
        EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(ship)}).m_int, c.m_kind) << c.m_agent;
        EXPECT_TRUE(m_natives.Call("HasOrder", {Id(ship)}).Bool());
        const KcScriptString* p_name = m_natives.CallForString("CurrentOrderName", {Id(ship)});
        ASSERT_NE(p_name, nullptr);
        EXPECT_EQ(p_name->String(), "Given");
    }
    qcShip* idle = AIShip();
    const KcScriptString* p_none = m_natives.CallForString("CurrentOrderName", {Id(idle)});
    // With no order the name is an empty string object and not a null one.
    ASSERT_NE(p_none, nullptr);
    EXPECT_TRUE(p_none->String().IsEmpty());
    m_natives.Call("GiveApproachOrder", {Id(idle), Id(target)});
    EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(idle)}).m_int, 3);
    EXPECT_EQ(m_natives.Call("CurrentOrderTarget", {Id(idle)}).m_unsigned, idle->GameAIPilot()->Target().ID());
    // Given on top of the approach order, the flee order becomes the current one. Purging then has
    // to leave nothing behind.
    m_natives.Call("GiveFleeOrder", {Id(idle), Id(target)});
    EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(idle)}).m_int, 5);
    m_natives.Call("PurgeOrders", {Id(idle)});
    EXPECT_FALSE(m_natives.Call("HasOrder", {Id(idle)}).Bool());
}

// The avoid argument is the inverse of the stored flag: true leaves F_NoAvoidance clear. Arguments
// left out read as 0 and false, so the short call has no completion radius and does not avoid.
TEST_F(AIPackageTest, AnAdvancedApproachAvoidsOnlyWhenAsked)
{
    qcShip* target = Target();
    for (bool avoid : {false, true}) {
        qcShip* ship = AIShip();
        m_natives.Call("GiveApproachOrderAdvanced",
                       {Id(ship), Id(target), C::Float(400), C::Float(25), KtQuillValue::FromBool(avoid)});
        EXPECT_EQ(Order(*ship).Radius(), 400.0f);
        EXPECT_EQ(Order(*ship).CompletionRadius(), 25.0f);
        EXPECT_EQ(Order(*ship).IsFlagSet(tData::F_NoAvoidance), !avoid);
    }
    qcShip* ship = AIShip();
    m_natives.Call("GiveApproachOrderAdvanced", {Id(ship), Id(target), C::Float(400)});
    EXPECT_EQ(Order(*ship).CompletionRadius(), 0.0f);
    EXPECT_TRUE(Order(*ship).IsFlagSet(tData::F_NoAvoidance));
}

TEST_F(AIPackageTest, AGenericAttackNamesNoTargetAndAReservedDockIsMarked)
{
    qcShip* ship = AIShip();
    m_natives.Call("GiveGenericAttackOrder", {Id(ship)});
    // Target 0 alone would look like a missing target; the generic flag is what marks the order as
    // open to any.
    EXPECT_EQ(Order(*ship).TargetSim(), 0u);
    EXPECT_TRUE(Order(*ship).IsFlagSet(tData::F_Sim));
    EXPECT_TRUE(Order(*ship).IsFlagSet(tData::FX_GenericTarget));
    // Compared as a whole word, unlike the masked checks elsewhere, so no other order flag may be
    // set. The same holds for the 2 of a reserved dock.
    EXPECT_EQ(Order(*ship).OrderFlags(), 1u);
    qcShip* docking = AIShip();
    m_natives.Call("GiveReservedDockOrder", {Id(docking), Id(Target())});
    EXPECT_EQ(Order(*docking).OrderFlags(), 2u);
}

// A real ship with no order and a handle that finds nothing get opposite answers: HasOrder is
// false for the first and true for the second. A bad handle also counts as a completed order and
// gives a radius of 3000, whichever of the two arguments it is.
TEST_F(AIPackageTest, ShipsWithoutAnAIOrderAndBadHandlesGetTheDocumentedAnswers)
{
    qcShip* pilotless = Place(tPosition(0, 0, 0), m_navy);
    qcShip* player = PlayerShip(1);
    qcShip* idle = AIShip();
    for (const qcShip* ship : {pilotless, player, idle}) {
        EXPECT_FALSE(m_natives.Call("HasOrder", {Id(ship)}).Bool()) << ship->ID();
        EXPECT_EQ(m_natives.Call("CurrentOrderType", {Id(ship)}).m_int, 0);
    }
    EXPECT_EQ(m_natives.Call("CurrentOrderTarget", {Id(pilotless)}).m_unsigned, 0u);
    // One null handle, and one nonzero number expected to belong to no object.
    for (unsigned bad : {0u, 0x7654321u}) {
        EXPECT_TRUE(m_natives.Call("HasOrder", {C::Id(bad)}).Bool()) << bad;
        EXPECT_TRUE(m_natives.Call("IsOrderComplete", {C::Id(bad)}).Bool()) << bad;
        EXPECT_EQ(m_natives.Call("AvoidanceRadius", {C::Id(bad), Id(idle)}).m_float, 3000.0f);
        EXPECT_EQ(m_natives.Call("InnerMarkerRadius", {Id(idle), C::Id(bad)}).m_float, 3000.0f);
        EXPECT_EQ(m_natives.Call("CurrentOrderType", {C::Id(bad)}).m_int, 0);
    }
    EXPECT_FLOAT_EQ(m_natives.Call("AvoidanceRadius", {Id(Target(50)), Id(idle)}).m_float, 80.0f);
    EXPECT_FALSE(m_natives.Call("ForceLPRoute", {Id(idle), Id(idle), Id(idle)}).Bool());
    // Nothing to compare; the call only has to return with no autopilot set up by the test.
    m_natives.Call("ClearAutopilot");
}

TEST_F(AIPackageTest, AScriptOrdersAShipToEscortAndTakesTheOrderBack)
{
    qcShip* ship = AIShip(20);
    qcShip* leader = Target(50);
    cPackageScript script;
    const std::string ids =
        " LoadImmediate32U " + script.Cell(ship->ID()) + "\n LoadImmediate32U " + script.Cell(leader->ID()) + "\n";
    // Arguments are pushed in the order of the native's parameters, and the 6 after the name is
    // their count: two IDs, three offset components and the leash.
    ASSERT_TRUE(script.Run("", ids + " LoadImmediate32U 0.0\n LoadImmediate32U 0.0\n LoadImmediate32U 100.0\n"
                                     " LoadImmediate32U 500.0\n call qAI.GiveEscortOrder 6\n Pop\n"));
    EXPECT_EQ(Order(*ship).CompletionVelocity(), 500.0f);
    EXPECT_FLOAT_EQ(Order(*ship).TargetVector().z, 180.0f - 0.00001f);
    ASSERT_TRUE(script.Run("", " LoadImmediate32U " + script.Cell(ship->ID()) + "\n call qAI.RemoveOrder 1\n Pop\n"));
    EXPECT_EQ(ship->GameAIPilot()->CurrentOrder(), nullptr);
}
}  // namespace

namespace
{
// The sample act's post, with the player's ship already in kestrel: the
// freighter it docks at the post is told to escort the player, and the post
// is armed.
TEST(SampleActTest, TheActsFreighterEscortsThePlayerAndThePostIsArmed)
{
    GameSession session;
    // The client's in a game: a system going inactive lets the player's ship
    // go.
    const std::unique_ptr<qcShip> player(new qcShip());
    // Declared after the player, so the cluster is torn down while the player's ship still exists.
    SampleCluster cluster;
    qcSolarSystem& kestrel = cluster.System("kestrel");
    qcCluster::Instance()->SetActiveSystem(&kestrel);
    // Limiting the search to the station class is what makes the static_cast valid.
    auto* post = static_cast<qcStation*>(
        kestrel.FindFirstSimWithNameAndClass(KcString("lumen_gate_post"), qcStation::StaticClassID()));
    ASSERT_NE(post, nullptr);
    // The pointer is kept because the cannon's mode, checked last, is how arming the post shows.
    auto* cannon = new qcCannon();
    post->AddSubsim(cannon);
    post->ConfigureWeaponsForPlayer();
    kestrel.PlaceSim(player.get(), post->Position() + KcGenericVector<double>(0, 0, 2000));
    player->AttachPilot(qcPlayerPilot::Instance());
    KcRegistry::Instance().FinishInstanceRegistration();
    KcArgs args;
    ASSERT_TRUE(KcScriptEngine::Instance().CallFunction(KcString("qsampleact.ArmThePost"), args));
    // Finished again after the script has run, before the freighter is looked up by name.
    KcRegistry::Instance().FinishInstanceRegistration();
    const auto* escort = static_cast<const qcShip*>(
        kestrel.FindFirstSimWithNameAndClass(KcString("Post Freighter"), qcShip::StaticClassID()));
    ASSERT_NE(escort, nullptr);
    ASSERT_NE(escort->GameAIPilot(), nullptr);
    const qcAIOrder* p_order = escort->GameAIPilot()->CurrentOrder();
    ASSERT_NE(p_order, nullptr);
    EXPECT_EQ(p_order->Agent(), qcAIOrder::A_Escort);
    EXPECT_EQ(p_order->Data().TargetSim(), player->ID());
    // The leash of the escort order, held in the completion velocity as with GiveEscortOrder.
    EXPECT_EQ(p_order->Data().CompletionVelocity(), 3000.0f);
    EXPECT_EQ(cannon->Mode(), qiWeapon::M_Automatic);
}
}  // namespace
