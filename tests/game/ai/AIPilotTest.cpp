// The AI pilot: where orders go and which runs, how it reacts to the player's
// attacks and to damage, and the yoke it publishes with nothing to do.
#include <limits>
#include <string>
#include <vector>

#include "AITesting.h"
#include "game/ai/AIServices.h"

namespace
{
using tPosition = KcGenericVector<double>;
using eAgent = qcAIOrder::eAgent;

constexpr unsigned reactive = qcAIOrder::OF_Reactive;
constexpr eAgent none = qcAIOrder::A_None;

// Names the order after the agent's number, as in "Order9" for agent 9. The target data is left at
// its defaults, because these tests look at slots and agents and not at where the ship steers.
qcAIOrder OrderOf(eAgent agent, unsigned flags = 0)
{
    return qcAIOrder(("Order" + std::to_string(agent)).c_str(), qcAITarget::cData(), agent, flags);
}

// An empty slot reads as agent 0, so the tables can state "nothing here" as an ordinary value.
eAgent AgentIn(const qcAIPilot& pilot, qcAIPilot::eSlot slot)
{
    const qcAIOrder* order = pilot.Order(slot);
    return order ? order->Agent() : none;
}

// One row of the slot table. The orders in m_added are given to a fresh pilot from first to last,
// and the order matters; the other fields are the state expected after the last one.
struct sOrderCase
{
    const char* m_name;
    std::vector<qcAIOrder> m_added;
    eAgent m_reactive;
    eAgent m_main;
    eAgent m_attack;
    // The agent of the current order.
    eAgent m_current;
    // The agent flying it, if any.
    const char* m_flown_by;
};

// The reactive flag sends an order to the reactive slot, a plain attack goes to the attack slot
// and other plain orders share the main slot, where a new one replaces the old. Plain attack and
// plain escort clear each other, but a reactive escort leaves the attack in place. A reactive flee
// keeps its slot against a reactive attack, whichever came first, and a refused order does not
// become current.
TEST(AIPilotOrders, EachOrderTakesItsSlotAndTheLastAddedRuns)
{
    using A = qcAIOrder;
    const std::vector<sOrderCase> cases = {
        {"approach over a reactive flee",
         {OrderOf(A::A_Flee, reactive), OrderOf(A::A_Approach)},
         A::A_Flee,
         A::A_Approach,
         none,
         A::A_Approach,
         "Approach"},
        {"reactive attack dropped while fleeing",
         {OrderOf(A::A_Flee, reactive), OrderOf(A::A_Attack, reactive)},
         A::A_Flee,
         none,
         none,
         A::A_Flee,
         "Flee"},
        {"reactive flee over a reactive attack",
         {OrderOf(A::A_Attack, reactive), OrderOf(A::A_Flee, reactive)},
         A::A_Flee,
         none,
         none,
         A::A_Flee,
         "Flee"},
        {"escort clears attack",
         {OrderOf(A::A_Attack), OrderOf(A::A_Escort)},
         none,
         A::A_Escort,
         none,
         A::A_Escort,
         "Escort"},
        {"attack clears escort",
         {OrderOf(A::A_Escort), OrderOf(A::A_Attack)},
         none,
         none,
         A::A_Attack,
         A::A_Attack,
         "Attack"},
        {"attack keeps another main order",
         {OrderOf(A::A_Approach), OrderOf(A::A_Attack)},
         none,
         A::A_Approach,
         A::A_Attack,
         A::A_Attack,
         "Attack"},
        {"main order replaced",
         {OrderOf(A::A_Formate), OrderOf(A::A_Approach)},
         none,
         A::A_Approach,
         none,
         A::A_Approach,
         "Approach"},
        {"formate", {OrderOf(A::A_Formate)}, none, A::A_Formate, none, A::A_Formate, "Formate"},
        {"orbiting test",
         {OrderOf(A::A_OrbitingTest)},
         none,
         A::A_OrbitingTest,
         none,
         A::A_OrbitingTest,
         "OrbitingTest"},
        {"dock", {OrderOf(A::A_Dock)}, none, A::A_Dock, none, A::A_Dock, "Dock"},
        {"reactive escort to the reactive slot",
         {OrderOf(A::A_Attack), OrderOf(A::A_Escort, reactive)},
         A::A_Escort,
         none,
         A::A_Attack,
         A::A_Escort,
         "Escort"},
        {"agent 0 refused", {OrderOf(none)}, none, none, none, none, nullptr},
        {"agent 9 current",
         {OrderOf(static_cast<eAgent>(9))},
         none,
         static_cast<eAgent>(9),
         none,
         static_cast<eAgent>(9),
         nullptr},
    };
    for (const sOrderCase& row : cases) {
        qcAIPilot pilot;
        for (const qcAIOrder& order : row.m_added)
            pilot.AddOrder(order);
        EXPECT_EQ(AgentIn(pilot, qcAIPilot::S_Reactive), row.m_reactive) << row.m_name;
        EXPECT_EQ(AgentIn(pilot, qcAIPilot::S_Main), row.m_main) << row.m_name;
        EXPECT_EQ(AgentIn(pilot, qcAIPilot::S_Attack), row.m_attack) << row.m_name;
        const qcAIOrder* current = pilot.CurrentOrder();
        EXPECT_EQ(current ? current->Agent() : none, row.m_current) << row.m_name;
        EXPECT_EQ(pilot.AutoPilotCommandInitiated(), row.m_current != none) << row.m_name;
        const qcAIAgent* top = pilot.TopAgent();
        // Two rows have no agent flying: agent 0, whose order is not kept at all, and agent 9,
        // whose order takes the main slot and becomes current though there is no agent to fly it.
        // Both count as complete.
        if (!row.m_flown_by) {
            EXPECT_EQ(top, nullptr) << row.m_name;
            EXPECT_TRUE(pilot.IsOrderComplete()) << row.m_name << ": nothing flies it";
            continue;
        }
        ASSERT_NE(top, nullptr) << row.m_name;
        // One agent even after two orders: the agent of the earlier order must be gone, not left
        // underneath the new one.
        EXPECT_EQ(pilot.AgentCount(), 1u) << row.m_name;
        EXPECT_EQ(top->Name(), KcString(row.m_flown_by)) << row.m_name;
        EXPECT_EQ(top->Pilot(), &pilot) << row.m_name;
    }
}

using AIPilotTick = AIWorldTest;

// The flee sits in the reactive slot and the approach in the main slot, so neither replaces the
// other. The approach runs because it was added last, and the flee waits in its slot until the
// approach is done.
TEST_F(AIPilotTick, TheFleeResumesWhenTheApproachOverItFinishes)
{
    qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
    qcShip* threat = Place(tPosition(0, 0, -5000), m_raiders);
    qcShip* goal = Place(tPosition(0, 0, 1000), m_navy);
    qcAIPilot* pilot = Fly(ship);
    pilot->AddOrder(qcAIOrder("Flee", qcAIServices::DefaultFlee(threat), qcAIOrder::A_Flee, reactive));
    qcAITarget::cData towards;
    towards.SetCombinedTarget();
    towards.SetTargetSim(goal->ID());
    pilot->AddOrder(qcAIOrder("Approach", towards, qcAIOrder::A_Approach, 0));
    ASSERT_NE(pilot->TopAgent(), nullptr);
    EXPECT_EQ(pilot->TopAgent()->Name(), KcString("Approach"));
    EXPECT_EQ(pilot->Target().Data().TargetSim(), goal->ID());
    EXPECT_FALSE(pilot->IsOrderComplete());
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->CurrentOrder()->Agent(), qcAIOrder::A_Approach) << "still running";
    // The goal is marked killed but stays in the world, and that alone must finish the approach on
    // the next Think.
    goal->SetKilled(true);
    pilot->Think(0.1f);
    EXPECT_EQ(pilot->CurrentOrder(), nullptr);
    EXPECT_EQ(pilot->Order(qcAIPilot::S_Main), nullptr) << "done and gone";
    EXPECT_TRUE(pilot->AutoPilotCommandCancelled());
    // Resuming takes a Think of its own. The one that finished the approach leaves no current
    // order, and the next one picks up the waiting flee.
    pilot->Think(0.1f);
    ASSERT_NE(pilot->CurrentOrder(), nullptr);
    EXPECT_EQ(pilot->CurrentOrder()->Agent(), qcAIOrder::A_Flee);
    ASSERT_NE(pilot->TopAgent(), nullptr) << "a fresh agent";
    EXPECT_EQ(pilot->TopAgent()->Name(), KcString("Flee"));
    EXPECT_EQ(pilot->Target().Data().TargetSim(), threat->ID()) << "flying the flee again";
    EXPECT_TRUE(pilot->Target().Data().IsFlagSet(qcAITarget::cData::FX_DoNotUseLDSTrolley));
}

// Reads the target, then acts as an agent that docks or fires may: the
// target sim goes, or another becomes the target.
class RetargetingAgent : public qcAIAgent
{
public:
    // A null gone deletes nothing and a next of 0 keeps the target, so each test run can ask for
    // one effect without the other.
    RetargetingAgent(qiSim* gone, unsigned next) : m_p_gone(gone), m_next(next) {}

    eAgentReturnCode Think(float /*seconds*/) override
    {
        qcAITarget& steering = Pilot()->Target();
        // Noted before anything changes, so a true value shows that the target could still be
        // found when the agents ran and was lost or swapped only afterwards.
        m_seen = steering.TargetSim() != nullptr;
        if (m_p_gone) {
            // The sim leaves its world before it is deleted, so the world is not left holding a
            // pointer to freed memory.
            m_p_gone->World()->RemoveSim(m_p_gone);
            delete m_p_gone;
            // Cleared so that a second Think does not remove and delete the same sim again.
            m_p_gone = nullptr;
        }
        if (m_next)
            steering.Data().SetTargetSim(m_next);
        return RC_Running;
    }
    const KcString& Name() const override { return m_name; }

    qiSim* m_p_gone;
    unsigned m_next;
    bool m_seen = false;
    KcString m_name = "Retargeting";
};

// The steering's step looks its target up afresh after the agents.
TEST_F(AIPilotTick, ATargetTheAgentChangesOrDeletesIsLookedUpAfresh)
{
    // The first run deletes the goal and leaves the target ID as it was; the second keeps the goal
    // and points the ID at the other ship. In the first run goal dangles after Think, so the
    // checks there do not use it.
    for (bool deleted : {true, false}) {
        qcShip* ship = Place(tPosition(0, 0, 0), m_navy);
        qcShip* goal = Place(tPosition(0, 0, 1000), m_navy);
        qcShip* other = Place(tPosition(0, 2000, 0), m_navy);
        TestPilot* pilot = new TestPilot();
        ship->AttachPilot(pilot);
        qcAITarget::cData towards;
        towards.SetCombinedTarget();
        towards.SetTargetSim(goal->ID());
        pilot->AddOrder(qcAIOrder("Approach", towards, qcAIOrder::A_Approach, 0));
        RetargetingAgent* agent = new RetargetingAgent(deleted ? goal : nullptr, deleted ? 0 : other->ID());
        // The agent reaches the steering through Pilot(), so it needs its pilot before it first
        // thinks.
        agent->SetPilot(pilot);
        pilot->PushAgent(agent);
        pilot->Think(0.1f);
        EXPECT_TRUE(agent->m_seen) << deleted;
        if (deleted) {
            EXPECT_EQ(pilot->Target().TargetSim(), nullptr);
            EXPECT_TRUE(pilot->Target().IsFlagSet(qcAITarget::F_PositionComplete)) << "nothing left to steer at";
        } else {
            EXPECT_EQ(pilot->Target().TargetSim(), other);
            // The ship starts at the origin, the goal has y 0 and the other ship y 2000, so a y
            // above 1900 can only come from steering at the other ship.
            EXPECT_GT(pilot->Target().VectorToTarget().y, 1900.0f) << "steered at the new target";
        }
    }
}

// A clone gets its orders added anew in slot order, reactive, main, then attack, so its current
// order is the one from the last filled slot and not the one the original was running.
TEST(AIPilotOrders, ACloneAddsTheOrdersAgainSlotZeroFirst)
{
    qcAIPilot pilot;
    pilot.AddOrder(OrderOf(qcAIOrder::A_Approach));
    pilot.AddOrder(OrderOf(qcAIOrder::A_Attack));
    pilot.AddOrder(OrderOf(qcAIOrder::A_Flee, reactive));
    // Removes the flee, which was added last and is therefore current. This raises the cancelled
    // flag that the copy is expected to show. Adding the flee again makes it current in the
    // original, so that original and copy differ: flee here, attack in the copy.
    pilot.RemoveCurrentOrder();
    pilot.AddOrder(OrderOf(qcAIOrder::A_Flee, reactive));
    // Set away from the default so that the last check can tell a copied skill from a default one;
    // the copy is expected to have the default.
    pilot.SetSkillLevel(0.2f);
    ASSERT_EQ(pilot.CurrentOrder()->Agent(), qcAIOrder::A_Flee);

    // The caller owns what Clone returns, hence the unique_ptr.
    std::unique_ptr<qcAIPilot> copy(dynamic_cast<qcAIPilot*>(pilot.Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(AgentIn(*copy, qcAIPilot::S_Reactive), qcAIOrder::A_Flee);
    EXPECT_EQ(AgentIn(*copy, qcAIPilot::S_Main), qcAIOrder::A_Approach);
    EXPECT_EQ(AgentIn(*copy, qcAIPilot::S_Attack), qcAIOrder::A_Attack);
    EXPECT_EQ(copy->CurrentOrder()->Agent(), qcAIOrder::A_Attack) << "the attack slot was added last";
    EXPECT_TRUE(copy->AutoPilotCommandInitiated());
    EXPECT_TRUE(copy->AutoPilotCommandCancelled());
    EXPECT_FLOAT_EQ(copy->SkillLevel(), qcAIPilot::m_default_skill_level);
}

// Removing the current order empties just its own slot. The approach under the attack stays in the
// main slot without becoming current, as no Think has run to resume it, and it takes ClearOrders
// to drop it.
TEST(AIPilotOrders, ClearingAndRemovingEmptyTheSlots)
{
    qcAIPilot pilot;
    pilot.RemoveCurrentOrder();
    EXPECT_TRUE(pilot.AutoPilotCommandCancelled()) << "even without an order";
    // The flag raised by the removal above is cleared before the orders are added.
    pilot.ClearAutoPilotCommandFlags();
    pilot.AddOrder(OrderOf(qcAIOrder::A_Approach));
    pilot.AddOrder(OrderOf(qcAIOrder::A_Attack));
    pilot.RemoveCurrentOrder();
    EXPECT_EQ(pilot.CurrentOrder(), nullptr);
    EXPECT_EQ(AgentIn(pilot, qcAIPilot::S_Main), qcAIOrder::A_Approach) << "waits to resume";
    pilot.ClearOrders();
    EXPECT_EQ(AgentIn(pilot, qcAIPilot::S_Main), none);
}

TEST(AIPilotOrders, SkillIsClampedToZeroToOne)
{
    EXPECT_FLOAT_EQ(qcAIPilot().SkillLevel(), 0.8f);
    // Pairs of the level given and the level stored. NaN must end up as 0; it compares false with
    // every number, so a clamp built on plain comparisons could let it through.
    const std::vector<std::pair<float, float>> cases = {
        {1.5f, 1}, {-2, 0}, {0.4f, 0.4f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& [given, stored] : cases) {
        qcAIPilot pilot;
        pilot.SetSkillLevel(given);
        EXPECT_FLOAT_EQ(pilot.SkillLevel(), stored) << given;
    }
}
}  // namespace
