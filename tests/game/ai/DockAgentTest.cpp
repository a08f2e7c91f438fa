// The dock agent through its states on a ship and a host with ports, the
// ship placed by the test where the steering would have flown it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/ai/AIDockAgent.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/CoreTesting.h"
#include "game/systems/DockPort.h"
#include "game/universe/Station.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;
typedef KcGenericUnitQuaternion<float> tQuaternion;

// The scalar part comes first. A scalar of 0 with 1 on y, as below, is a half turn about the y
// axis, which takes a hatch at z = +5 to z = -5.
const tQuaternion identity_turn(1, 0, 0, 0);
// Turned to face back along -z.
const tQuaternion facing_back(0, 0, 1, 0);
// Port types are bit masks and may be combined. Two ports can pair when they share a bit, so a
// port that is hatch and clamp takes a plain hatch, while a clamp alone does not.
const unsigned hatch_number = 1;
const unsigned clamp = 2;

// The position is in the frame of the sim, and the identity orientation makes the port face along
// the sim's own +z.
qcDockPort* AddPort(qiSim& sim, unsigned type, const tVector& position)
{
    qcDockPort* port = new qcDockPort();
    port->SetType(type);
    port->SetPosition(position);
    port->SetOrientation(identity_turn);
    sim.AddSubsim(port);
    return port;
}

// A ship with a hatch on its nose, and a host of higher docking priority
// 2 km ahead with a port facing +z, 50 m out from its centre.
class DockAgentTest : public ::testing::Test
{
protected:
    // The member initialisers below have run by now, so ship, host, ports and pilot exist. The two
    // radii go into the stand-off distance that a later test works out from 40 and 10.
    DockAgentTest()
    {
        m_ship->SetRadius(10);
        m_host->SetRadius(40);
        m_host->SetDockingPriority(100);
        m_ship->AttachPilot(m_pilot);
    }

    // A null target gives the id 0, which stands for an order without a target.
    tData DockWith(const qiSim* target, unsigned order_flags = 0) const
    {
        tData data;
        data.SetTargetSim(target ? target->ID() : 0);
        data.SetOrderFlags(order_flags);
        return data;
    }
    // The order names the own port, the target port or both.
    tData GivenPorts(const qcDockPort* own, const qcDockPort* theirs) const
    {
        tData data = DockWith(m_host, qcAIDockAgent::OF_GivenPorts);
        if (own)
            data.SetShipGroup(own->ID());
        if (theirs)
            data.SetTargetGroup(theirs->ID());
        return data;
    }
    // The agent is made directly and not put on the pilot's stack, so a test decides when it
    // thinks and when it is destroyed. It still steers through the target of the pilot it is
    // given.
    std::unique_ptr<qcAIDockAgent> Agent(const tData& data, qcAIPilot* pilot = nullptr)
    {
        return std::make_unique<qcAIDockAgent>(qcAIOrder("Dock", data, qcAIOrder::A_Dock, 0), pilot ? pilot : m_pilot);
    }
    // The ship with its hatch the distance out along the host port's axis,
    // facing it.
    void PlaceInFront(double distance)
    {
        m_ship->SetOrientation(facing_back);
        m_ship->SetPosition(m_host->Position() + tPosition(0, 0, 55 + distance));
    }
    // On to the state: the ports chosen, the final approach set up in
    // front of the host's port.
    void RunTo(qcAIDockAgent& agent, unsigned state)
    {
        for (int step = 0; step < 10 && agent.State() < state; ++step) {
            if (agent.State() == qcAIDockAgent::S_Approach)
                agent.SetState(qcAIDockAgent::S_SetUpFinalApproach);
            if (agent.State() == qcAIDockAgent::S_LineUp)
                m_pilot->Target().SetFlag(qcAITarget::F_OrientationComplete);
            ASSERT_EQ(agent.Think(0.1f), qcAIAgent::RC_Running) << agent.State();
        }
        ASSERT_EQ(agent.State(), state);
    }

    GameClock m_clock;
    GameSession m_session;
    GameWorld m_world;
    // These initialisers depend on each other in the order declared: the world must exist before
    // the ship and the host are added, and those two before their ports are.
    qcShip* m_ship = m_world.Add(new qcShip());
    qiSim* m_host = m_world.Add(new qiSim(), tPosition(0, 0, 2000));
    qcDockPort* m_hatch = AddPort(*m_ship, hatch_number, tVector(0, 0, 5));
    qcDockPort* m_port = AddPort(*m_host, hatch_number | clamp, tVector(0, 0, 50));
    qcAIPilot* m_pilot = new qcAIPilot();
};

TEST_F(DockAgentTest, IsTheAgentOfDockOrders)
{
    m_pilot->AddOrder(qcAIOrder("Dock", DockWith(m_host), qcAIOrder::A_Dock, 0));
    // The agent is on the stack as soon as the order is added, before the pilot has thought at
    // all.
    ASSERT_NE(m_pilot->TopAgent(), nullptr);
    EXPECT_EQ(m_pilot->TopAgent()->Name(), KcString("Dock"));
    EXPECT_EQ(m_pilot->Target().Data().TargetSim(), m_host->ID());
    EXPECT_FALSE(m_pilot->IsOrderComplete());
}

// The ports found or named are paired, then the ship makes for the host's
// outer marker.
TEST_F(DockAgentTest, AFreePortProceedsToTheApproachAndATakenOneEnds)
{
    qiSim* stranger = m_world.Add(new qiSim(), tPosition(0, 500, 2000));
    qcDockPort* strangers = AddPort(*stranger, hatch_number, tVector(0, 0, 0));
    qcDockPort* taken = AddPort(*m_host, hatch_number, tVector(0, 0, -50));
    // Reserving works on both ends: the call is made on the stranger's port, and it is the host's
    // port that counts as taken afterwards.
    strangers->Reserve(taken);
    qcDockPort* locked = AddPort(*m_host, hatch_number, tVector(0, 50, 0));
    locked->Lock();
    const struct
    {
        const char* m_name;
        tData m_data;
        bool m_proceeds;
    } cases[] = {
        {"found", DockWith(m_host, qcAIDockAgent::OF_ReservePorts), true},
        {"the target's named", GivenPorts(nullptr, m_port), true},
        {"both named", GivenPorts(m_hatch, m_port), true},
        {"a taken target port named", GivenPorts(m_hatch, taken), false},
        {"a locked target port named", GivenPorts(nullptr, locked), false},
        {"no target", DockWith(nullptr), false},
    };
    for (const auto& c : cases) {
        // A new agent for each case. The one before was destroyed at the end of its pass and gave
        // up its reservation, so each case starts with the port free.
        std::unique_ptr<qcAIDockAgent> agent = Agent(c.m_data);
        const qcAIAgent::eAgentReturnCode code = agent->Think(0.1f);
        EXPECT_EQ(code, c.m_proceeds ? qcAIAgent::RC_Running : qcAIAgent::RC_Finished) << c.m_name;
        if (!c.m_proceeds) {
            // An order that ends at once must not leave a reservation behind on the free port.
            EXPECT_TRUE(m_port->IsAvailable()) << c.m_name;
            continue;
        }
        EXPECT_EQ(agent->State(), qcAIDockAgent::S_SetUpApproach) << c.m_name;
        EXPECT_EQ(agent->OwnPort(), m_hatch) << c.m_name;
        EXPECT_EQ(agent->TargetPort(), m_port) << c.m_name;
        EXPECT_EQ(m_port->ReservedPort(), m_hatch) << c.m_name;
        // The second think writes the approach into the pilot's target: the host as a whole, at
        // the outer marker radius, complete within a tenth of that radius.
        EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running) << c.m_name;
        EXPECT_EQ(agent->State(), qcAIDockAgent::S_Approach) << c.m_name;
        const tData& data = m_pilot->Target().Data();
        const float radius = qcAIServices::OuterMarkerRadius(m_ship, m_host);
        EXPECT_EQ(data.TargetSim(), m_host->ID()) << c.m_name;
        EXPECT_FLOAT_EQ(data.Radius(), radius) << c.m_name;
        EXPECT_FLOAT_EQ(data.CompletionRadius(), radius * 0.1f) << c.m_name;
        EXPECT_FLOAT_EQ(data.CompletionVelocity(), 1) << c.m_name;
        EXPECT_TRUE(data.IsFlagSet(tData::F_CombinedTarget)) << c.m_name;
        EXPECT_TRUE(data.IsFlagSet(tData::F_CompleteWithinRadius)) << c.m_name;
        agent.reset();
        EXPECT_TRUE(m_port->IsAvailable()) << c.m_name << ": the undocked port is freed";
    }
}

// The pair stays the agent's through the later checks: a port reserved to
// the own port is free for it, and no lookup is spent on it again.
TEST_F(DockAgentTest, APortReservedToTheOwnPortCountsAsFree)
{
    // With a second hatch and a second host port there is more than one possible pair, so an agent
    // that searched again on a later think could end up with different ports.
    AddPort(*m_ship, hatch_number, tVector(0, 0, -5));
    AddPort(*m_host, hatch_number, tVector(0, 0, -50));
    for (bool given : {true, false}) {
        if (given)
            m_hatch->Reserve(m_port);
        std::unique_ptr<qcAIDockAgent> agent = Agent(given ? GivenPorts(m_hatch, m_port) : DockWith(m_host));
        PlaceInFront(100);
        RunTo(*agent, qcAIDockAgent::S_StandOff);
        qcDockPort* own = agent->OwnPort();
        qcDockPort* theirs = agent->TargetPort();
        ASSERT_NE(own, nullptr) << given;
        ASSERT_EQ(theirs->ReservedPort(), own) << given;
        // Without named ports either hatch may be chosen, so the exact one is checked in the given
        // case alone.
        if (given) {
            EXPECT_EQ(own, m_hatch);
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running) << given;
        // The ship already stands in front of the port, so the five thinks may take the agent past
        // the stand-off; what counts is that it does not fall back.
        EXPECT_GE(agent->State(), qcAIDockAgent::S_StandOff) << given;
        EXPECT_EQ(agent->OwnPort(), own) << given;
        EXPECT_EQ(agent->TargetPort(), theirs) << given;
        EXPECT_EQ(theirs->ReservedPort(), own) << given;
    }
}

TEST_F(DockAgentTest, LinedUpTheShipClosesInAndBackOutOfLineItSetsUpAgain)
{
    std::unique_ptr<qcAIDockAgent> agent = Agent(DockWith(m_host));
    PlaceInFront(100);
    RunTo(*agent, qcAIDockAgent::S_StandOff);
    EXPECT_FLOAT_EQ(agent->Alignment(), 1);
    // The host's radius comes first, then the ship's, with a fifth added on top.
    const float stand_off = 1.2f * qcAITarget::AvoidanceFunction(40, 10);
    EXPECT_FLOAT_EQ(agent->StandOff(), stand_off);
    // A reference to the pilot's live data and not a copy, so the checks below see what each
    // further think has written.
    const tData& data = m_pilot->Target().Data();
    EXPECT_EQ(data.TargetSim(), m_host->ID());
    EXPECT_TRUE(data.IsFlagSet(tData::F_LocalTargetVector));
    // The vector is in the host's frame and leads to the ship's centre: 50 m to the port, the
    // stand-off beyond it, then 5 m from the hatch back to the centre.
    EXPECT_NEAR(data.TargetVector().z, 50 + stand_off + 5, 1e-3f) << "the ship's centre beyond its hatch";
    EXPECT_NEAR(data.CompletionRadius(), 0.05f * data.TargetVector().Length(), 1e-3f);
    // The director is not told at the stand-off. The single docking cue comes with the step to the
    // line-up, which is why the count is checked both before and after.
    EXPECT_EQ(CueRecord::Entries().Count(), 0u);

    ASSERT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running);
    ASSERT_EQ(agent->State(), qcAIDockAgent::S_LineUp);
    EXPECT_FALSE(data.IsFlagSet(tData::F_CombinedTarget));
    for (tData::eFlags flag : {tData::F_PositionComponent, tData::F_OrientationComponent, tData::F_ShipOrientation,
                               tData::F_TargetOrientation, tData::F_RelativeTargetOrientation, tData::F_NoAvoidance,
                               tData::F_OrientFlipForDirection, tData::F_OrientFlipForNormal})
        EXPECT_TRUE(data.IsFlagSet(flag)) << flag;
    EXPECT_FLOAT_EQ(data.CompletionRadius(), 2);
    EXPECT_EQ(data.AvoidanceException(), m_host->ID());
    ASSERT_EQ(CueRecord::Entries().Count(), 1u);
    EXPECT_EQ(CueRecord::Entries()[0].m_event, qcDirector::C_Docking);
    EXPECT_EQ(CueRecord::Entries()[0].m_sim, m_ship->ID());
    EXPECT_EQ(CueRecord::Entries()[0].m_other, m_host->ID());

    // Drifted round behind the port's face.
    m_ship->SetPosition(tPosition(0, 300, 2000));
    EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running);
    EXPECT_LT(agent->Alignment(), 0.2f);
    EXPECT_EQ(agent->State(), qcAIDockAgent::S_SetUpFinalApproach);

    // Back in line and turned: the creep, which docks where the ports meet.
    PlaceInFront(100);
    // Goes through the set-up, the stand-off and the line-up once more; RunTo raises the
    // orientation flag that lets the line-up finish.
    RunTo(*agent, qcAIDockAgent::S_Creep);
    EXPECT_FLOAT_EQ(data.CompletionRadius(), 0);
    EXPECT_FLOAT_EQ(data.CompletionVelocity(), 0.05f);
    EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running) << "100 m apart";
    EXPECT_TRUE(m_ship->IsSimFlagSet(KiSim::sim_no_collision)) << "while creeping in";
    // The stand-off has gone from the sum: 50 m to the port and 5 m of hatch put the ship's centre
    // at 55, where the two ports touch.
    EXPECT_NEAR(data.TargetVector().z, 55, 1e-3f) << "the hatch at the port";
    PlaceInFront(0);
    EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Finished);
    // Docking makes the ship a child of the host and gives it back its collisions in the same
    // think.
    EXPECT_TRUE(m_port->IsDocked());
    EXPECT_EQ(m_ship->Parent(), m_host);
    EXPECT_FALSE(m_ship->IsSimFlagSet(KiSim::sim_no_collision));
    agent.reset();
    EXPECT_TRUE(m_hatch->IsDocked()) << "a docked port stays";
    // The docking outlives the agent, so the test takes the ship off its host itself.
    m_host->DetachChild(m_ship);
}

// However the order ends, the ship's collision flag is as it was.
TEST_F(DockAgentTest, EveryEndingRestoresTheCollisionFlag)
{
    enum eEnding
    {
        E_Docked,
        E_TargetLost,
        E_Abortion,
        E_Deleted
    };
    for (bool collidable : {true, false}) {
        for (eEnding ending : {E_Docked, E_TargetLost, E_Abortion, E_Deleted}) {
            if (collidable)
                m_ship->ClearSimFlag(KiSim::sim_no_collision);
            else
                m_ship->SetSimFlag(KiSim::sim_no_collision);
            // One ending kills the host, so each pass gets its own. It has the place and the port
            // offset of the fixture's host, which is what lets PlaceInFront, measured from that
            // one, serve here too.
            qiSim* host = m_world.Add(new qiSim(), tPosition(0, 0, 2000));
            host->SetDockingPriority(100);
            qcDockPort* port = AddPort(*host, hatch_number, tVector(0, 0, 50));
            std::unique_ptr<qcAIDockAgent> agent = Agent(DockWith(host));
            PlaceInFront(100);
            // A failed ASSERT inside RunTo leaves only RunTo; the wrapper makes it end the test as
            // well.
            ASSERT_NO_FATAL_FAILURE(RunTo(*agent, qcAIDockAgent::S_Creep));
            ASSERT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running);
            ASSERT_TRUE(m_ship->IsSimFlagSet(KiSim::sim_no_collision));
            switch (ending) {
            case E_Docked:
                PlaceInFront(0);
                EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Finished);
                EXPECT_TRUE(port->IsDocked());
                break;
            case E_TargetLost:
                host->SetKilled(true);
                EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Finished);
                break;
            case E_Abortion:
                m_pilot->Target().SetFlag(qcAITarget::F_RequestAbortion);
                EXPECT_EQ(agent->Think(0.1f), qcAIAgent::RC_Finished);
                // The flag belongs to the pilot's target, which outlives the agent; left set, it
                // would abort the next pass too.
                m_pilot->Target().ClearFlag(qcAITarget::F_RequestAbortion);
                break;
            case E_Deleted: agent.reset(); break;
            }
            // Checked before the reset below, so in the first three endings it is the think that
            // must restore the flag and not the destructor.
            EXPECT_EQ(m_ship->IsSimFlagSet(KiSim::sim_no_collision), !collidable) << ending << " " << collidable;
            agent.reset();
            if (m_ship->Parent())
                host->DetachChild(m_ship);
            // A docked pair is not released with its agent, so the hatch is freed by hand or the
            // next pass would find it in use.
            m_hatch->Free(true);
        }
    }
}

// The player's ship is told; another ship waits while a pair may come free.
TEST_F(DockAgentTest, WithoutCompatiblePortsThePlayersShipLogsAndEnds)
{
    // Its one port is a clamp, which shares no bit with the ship's hatch, so no waiting could ever
    // produce a pair.
    qiSim* pods_only = m_world.Add(new qiSim(), tPosition(0, 0, -2000));
    AddPort(*pods_only, clamp, tVector(0, 0, 0));
    qcShip* stranger = m_world.Add(new qcShip(), tPosition(0, 500, 2000));
    qcDockPort* strangers = AddPort(*stranger, hatch_number, tVector(0, 0, 0));
    // Takes the host's only port, which leaves a pair that fits but is not free.
    strangers->Reserve(m_port);
    const struct
    {
        const char* m_name;
        const qiSim* m_target;
        bool m_player;
        qcAIAgent::eAgentReturnCode m_code;
        // The two cases with the fixture's pilot come first, because from the third on the ship
        // has been handed to the player's pilot.
        bool m_logged;
    } cases[] = {
        {"incompatible", pods_only, false, qcAIAgent::RC_Finished, false},
        {"compatible but taken", m_host, false, qcAIAgent::RC_Running, false},
        {"the player's, incompatible", pods_only, true, qcAIAgent::RC_Finished, true},
        {"the player's, taken", m_host, true, qcAIAgent::RC_Finished, true},
    };
    for (const auto& c : cases) {
        LogRecord::Entries().Clear(false);
        qcAIPilot autopilot;
        if (c.m_player) {
            m_ship->AttachPilot(qcPlayerPilot::Instance());
            // The ship's own pilot is now the player's, so the agent is run by a separate AI pilot
            // that is merely pointed at the same ship.
            autopilot.SetShip(m_ship);
        }
        std::unique_ptr<qcAIDockAgent> agent = Agent(DockWith(c.m_target), c.m_player ? &autopilot : m_pilot);
        EXPECT_EQ(agent->Think(0.1f), c.m_code) << c.m_name;
        // Depends on the host alone: it is true for the taken port even where the player's order
        // ends at once.
        EXPECT_EQ(agent->MayRetry(), c.m_target == m_host) << c.m_name;
        const KcArray<qcLog::sEntry>& events = LogRecord::Entries();
        EXPECT_EQ(events.Count(), c.m_logged ? 1u : 0u) << c.m_name;
        if (c.m_logged && events.Count() != 0) {
            EXPECT_EQ(events[0].m_event, qcLog::E_NoCompatiblePorts) << c.m_name;
        }
        // The agent goes first, while the autopilot it works through still has its ship.
        agent.reset();
        autopilot.SetShip(nullptr);
    }
    m_port->Free(true);
}

TEST_F(DockAgentTest, TheHeightIsTwiceTheStationOrTheWayWithin100To5000)
{
    qcStation* station = m_world.Add(new qcStation(), tPosition(0, 0, 2000));
    qcDockPort* station_port = AddPort(*station, hatch_number, tVector(0, 0, 50));
    const struct
    {
        const char* m_name;
        float m_station_radius;
        bool m_to_station;
        qiSim::eType m_ship_type;
        double m_distance;
        float m_height;
    } cases[] = {
        {"a station", 700, true, qiSim::T_Fighter, 200, 1400},
        {"a small station", 30, true, qiSim::T_Fighter, 200, 100},
        {"a huge station", 4000, true, qiSim::T_Fighter, 200, 5000},
        {"twice the way", 0, false, qiSim::T_Fighter, 1000, 2000},
        {"close", 0, false, qiSim::T_Fighter, 5, 100},
        {"far", 0, false, qiSim::T_Fighter, 1e5, 5000},
        {"a pod close", 0, false, qiSim::T_CargoPod, 5, 500},
        {"a pod further", 0, false, qiSim::T_CargoPod, 400, 800},
    };
    for (const auto& c : cases) {
        station->SetRadius(c.m_station_radius);
        m_ship->SetType(c.m_ship_type);
        qiSim* target = c.m_to_station ? static_cast<qiSim*>(station) : m_host;
        std::unique_ptr<qcAIDockAgent> agent = Agent(DockWith(target));
        // The first think picks the ports; the height needs the target port, so this must come
        // before the state is set.
        ASSERT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running) << c.m_name;
        ASSERT_EQ(agent->TargetPort(), c.m_to_station ? station_port : m_port) << c.m_name;
        m_ship->SetOrientation(identity_turn);
        // The port is at z = 2050, so the distance runs from the port to the ship's centre and not
        // to its hatch.
        m_ship->SetPosition(tPosition(0, 0, 2050 + c.m_distance));
        // Jumps over the approach: the height is worked out in the think that sets up the final
        // approach.
        agent->SetState(qcAIDockAgent::S_SetUpFinalApproach);
        ASSERT_EQ(agent->Think(0.1f), qcAIAgent::RC_Running) << c.m_name;
        EXPECT_NEAR(agent->Height(), c.m_height, 1e-2f) << c.m_name;
    }
}
}  // namespace
