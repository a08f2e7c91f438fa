// Orders flown from start to end: the sample drone under an AI pilot, on its
// own flight model in a ticking world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "engine/resources/INIFile.h"
#include "game/ai/AIEscortAgent.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/ai/AISimpleAgents.h"
#include "game/core/CoreTesting.h"
#include "game/systems/DockPort.h"
#include "game/universe/Factions.h"
#include "support/AIShipSettings.h"

namespace
{
// Displacements and velocities are kept as floats and places in the world as doubles.
// KPositionSubtract bridges the two, taking two double positions and giving their difference as a
// float vector.
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

// Ten ticks a second of game time.
constexpr float tick_seconds = 0.1f;
// Must agree with tick_seconds: 600 ticks of 0.1 s make 60 s. The flight limits are multiples of
// it, so 2 * ticks_per_minute is 1200 ticks, two minutes of game time.
constexpr unsigned ticks_per_minute = 600;
// A rounding margin on speeds, metres a second.
constexpr float speed_margin = 0.5f;

// Each test gets a new fixture, with its own template folder, clock, world and overspeed record.
// The usual path is Drone to make the pilot, Start to give it an order, then Tick or FlyUntilDone
// to fly it.
class AgentFlightTest : public ::testing::Test
{
protected:
    // Has to come before Drone or PlaceAIShips, which ask for ships by an "ini:" path such as
    // "ini:/sims/ships/drone".
    void SetUp() override
    {
        // The recursive option is needed because the ship templates lie in subfolders such as
        // sims/ships. Without it only the files directly inside each folder would be copied.
        for (const char* name : {"sims", "subsims"})
            std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / name,
                                  m_templates.Folder().Path() / name, std::filesystem::copy_options::recursive);
        m_world.World().Start();
    }

    // The drone at the place, at rest and facing +z, flown by an AI pilot.
    qcAIPilot* Drone(const tPosition& position)
    {
        // The cast gives null both when nothing was created and when the sim is not a qcShip.
        // Callers have to check the returned pilot before they use it.
        qcShip* drone = dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/drone"));
        if (!drone)
            return nullptr;
        // The ship is in the world before it gets its pilot, and it gets its order only later
        // through Start.
        m_world.Add(drone, position);
        qcAIPilot* pilot = new qcAIPilot();
        drone->AttachPilot(pilot);
        return pilot;
    }

    // A null pilot is passed through without an order. The agent is set up as the order is added:
    // tests read TopAgent and the target's data straight after this, before any tick.
    static qcAIPilot* Start(qcAIPilot* pilot, const char* name, const tData& data, qcAIOrder::eAgent agent)
    {
        if (pilot)
            pilot->AddOrder(qcAIOrder(name, data, agent, 0));
        return pilot;
    }

    // One step of 0.1 s. The clock moves first, so that the world's tick finds the new time.
    void Tick()
    {
        m_clock.Advance();
        m_world.World().Tick();
    }

    // Ticks until the order ends or the ticks run out; the ticks it took.
    unsigned FlyUntilDone(qcAIPilot& pilot, unsigned most)
    {
        // The result equals the limit when the ticks run out, but also when the order ends on the
        // very last tick. Callers test for less than the limit, so arriving on the last tick
        // counts as never arriving.
        unsigned ticks = 0;
        while (pilot.CurrentOrder() && ticks < most) {
            Tick();
            ++ticks;
            // Read after the tick, so the speed is the one this tick left, including the tick in
            // which the order ended.
            TrackSpeed(*pilot.Ship());
        }
        return ticks;
    }

    // How far past its top speed on any axis the ship has gone, at most.
    void TrackSpeed(const qcShip& ship)
    {
        // The limits are per axis of the ship, so the world velocity is first turned into the
        // ship's own frame.
        const tVector velocity = ship.ToBodyFrame(ship.Velocity());
        const tVector top = ship.MaxSpeed(false);
        // The sign of the velocity does not matter: -103 against a top of 100 gives 3. A negative
        // result means that the axis stayed below its limit. The largest value seen since the last
        // reset is kept.
        for (unsigned i = 0; i < 3; ++i)
            m_overspeed = std::max(m_overspeed, std::fabs(velocity[i]) - top[i]);
    }

    // Measured from position to position. The radii of the two sims are not taken off.
    static float Distance(const KiSim& a, const KiSim& b)
    {
        tVector vector;
        KPositionSubtract(a.Position(), b.Position(), vector);
        return vector.Length();
    }

    // Holds the target by ID and not by pointer. The completion radius is in metres, and a caller
    // may add more to the result, as the formate test does with its offset.
    static tData Towards(const KiSim& target, float completion_radius)
    {
        tData data;
        data.SetCombinedTarget();
        data.SetTargetSim(target.ID());
        data.SetCompletionRadius(completion_radius);
        return data;
    }

    // One numbered key of an AI ships' settings.
    struct sSetting
    {
        // Only the pointers are kept, so the strings must outlive the call to Settings. String
        // literals do.
        const char* key;
        unsigned index;
        const char* value;
    };
    // The index ties keys together: ai_ship 0, ai_faction 0 and ai_offset 0 all describe ship 0.
    // Keys that name another ship, such as ai_leader or ai_escort, hold that ship's index as their
    // value.
    static KcINIFile Settings(std::initializer_list<sSetting> keys)
    {
        KcINIFile settings;
        for (const sSetting& key : keys) {
            settings.SetValue(settings_section, key.key, key.index, key.value);
        }
        return settings;
    }
    // Shared by the code that writes the settings and by the tests that read values back from
    // them, so both look in the same section.
    static constexpr const char* settings_section = "Ships";

    // Members are destroyed in reverse order, so the world goes first, then the clock, and the
    // template folder last.
    KcTemplateFolder m_templates;
    // The clock's step is in whole milliseconds: 0.1 * 1000 gives 100. A tick length that is not a
    // whole number of milliseconds would be cut short by the cast.
    GameClock m_clock{static_cast<unsigned>(tick_seconds * 1000)};
    GameWorld m_world;
    // Starts far below any real reading, so the first one replaces it. A test sets it back to this
    // value to measure just one stretch of a flight.
    float m_overspeed = -1e30f;
};

// Both rows fly in the same world, so each one clears its ship and target away before the next
// places new ones at the same positions.
TEST_F(AgentFlightTest, AnApproachEndsInsideItsCompletionRadiusWithinTopSpeed)
{
    struct sCase
    {
        const char* m_name;
        bool m_default;
    };
    for (const sCase& row : {sCase{"the services' approach", true}, sCase{"a point approach", false}}) {
        SCOPED_TRACE(row.m_name);
        qcAIPilot* pilot = Drone(tPosition(0, 0, 0));
        ASSERT_NE(pilot, nullptr);
        qiSim* target = m_world.Add(MakeTarget(), tPosition(0, 0, 1000));
        // The first row takes its radii from the services. The second aims at the target's own
        // position with a completion radius of 10 m.
        const tData data = row.m_default ? qcAIServices::DefaultApproach(pilot->Ship(), target) : Towards(*target, 10);
        Start(pilot, "Approach", data, qcAIOrder::A_Approach);
        // What counts as there: inside the stand-off radius, or the point's
        // completion radius.
        const float reach = pilot->Target().Data().Radius() + pilot->Target().Data().CompletionRadius();
        // The drone starts 1000 m from the target. With the reach between 0 and 900 it is not
        // there already and has at least 100 m to fly.
        ASSERT_GT(reach, 0.0f);
        ASSERT_LT(reach, 900.0f);
        // Reset for each row, or the second would inherit the first one's worst reading.
        m_overspeed = -1e30f;
        const unsigned ticks = FlyUntilDone(*pilot, 2 * ticks_per_minute);
        EXPECT_LT(ticks, 2 * ticks_per_minute) << "never arrived";
        EXPECT_LT(Distance(*pilot->Ship(), *target), reach);
        EXPECT_LE(m_overspeed, speed_margin);
        // FlyUntilDone only watches the current order. This checks that the main slot was emptied
        // as well.
        EXPECT_EQ(pilot->Order(qcAIPilot::S_Main), nullptr) << "the order is gone";
        // Taken out of the world before it is deleted, so the world is not left holding a dead
        // ship. The target is treated the same way.
        m_world.World().RemoveSim(pilot->Ship());
        delete pilot->Ship();
        m_world.World().RemoveSim(target);
        delete target;
    }
}

// The drone with a hatch on its nose docks at a port 50 m out from a host
// 3 km away and facing away from it: round, in front of the port, turned
// and in.
TEST_F(AgentFlightTest, ADockOrderDocksTheDroneAtTheHostsPort)
{
    // Starts at the origin facing +z, so the host is straight ahead and its port is on the far
    // side.
    qcAIPilot* pilot = Drone(tPosition(0, 0, 0));
    ASSERT_NE(pilot, nullptr);
    qcShip* drone = pilot->Ship();
    qcDockPort* hatch = new qcDockPort();
    hatch->SetType(1);
    // Forward is +z, so this puts the hatch 25 m ahead of the drone's centre.
    hatch->SetPosition(tVector(0, 0, 25));
    drone->AddSubsim(hatch);
    qiSim* host = m_world.Add(MakeTarget(qiSim::T_Station), tPosition(0, 0, 3000));
    // Smaller than the port's 50 m offset, which leaves the port 10 m outside the host's radius.
    host->SetRadius(40);
    host->SetDockingPriority(100);
    qcDockPort* port = new qcDockPort();
    port->SetType(3);
    port->SetPosition(tVector(0, 0, 50));
    host->AddSubsim(port);
    tData data;
    data.SetTargetSim(host->ID());
    Start(pilot, "Dock", data, qcAIOrder::A_Dock);
    // Up to 6000 ticks. The count is not needed, since the next check fails if the order is still
    // there.
    FlyUntilDone(*pilot, 10 * ticks_per_minute);
    EXPECT_EQ(pilot->CurrentOrder(), nullptr);
    EXPECT_TRUE(port->IsDocked());
    EXPECT_EQ(drone->Parent(), host);
    // The flag must be clear once the drone has docked, whatever the order did with it on the way
    // in.
    EXPECT_FALSE(drone->IsSimFlagSet(KiSim::sim_no_collision));
}

TEST_F(AgentFlightTest, AnApproachWhoseTargetDiesEndsAtOnce)
{
    qcAIPilot* pilot = Drone(tPosition(0, 0, 0));
    ASSERT_NE(pilot, nullptr);
    // Far enough that the 30 ticks below, 3 s of flight, leave the order running. The assertion
    // after them confirms it.
    qiSim* target = m_world.Add(MakeTarget(), tPosition(0, 0, 5000));
    Start(pilot, "Approach", Towards(*target, 10), qcAIOrder::A_Approach);
    for (unsigned i = 0; i < 30; ++i)
        Tick();
    ASSERT_NE(pilot->CurrentOrder(), nullptr);
    EXPECT_GT(pilot->Ship()->Velocity().z, 1.0f) << "on its way";
    target->SetKilled(true);
    // A single tick is all the agent gets to notice the death and end its order.
    Tick();
    EXPECT_EQ(pilot->CurrentOrder(), nullptr);
    EXPECT_EQ(pilot->Order(qcAIPilot::S_Main), nullptr);
    EXPECT_EQ(pilot->Yoke().m_direct_mode, 0u) << "coming to rest";
}

TEST_F(AgentFlightTest, AFleeNeverEndsWhileTheThreatLives)
{
    qcAIPilot* pilot = Drone(tPosition(0, 0, 0));
    ASSERT_NE(pilot, nullptr);
    // About 447 m away, ahead and to one side. The drone faces +z, so it has to turn to get away.
    qiSim* threat = m_world.Add(MakeTarget(), tPosition(200, 0, 400));
    Start(pilot, "Flee", qcAIServices::DefaultFlee(threat), qcAIOrder::A_Flee);
    const float start = Distance(*pilot->Ship(), *threat);
    float previous = start;
    for (unsigned minute = 0; minute < 2; ++minute) {
        for (unsigned i = 0; i < ticks_per_minute; ++i) {
            Tick();
            // Checked on each tick, so the message names the first one without an order. Tick 5 of
            // the second minute is reported as 605.
            ASSERT_NE(pilot->CurrentOrder(), nullptr) << "tick " << minute * ticks_per_minute + i;
        }
        const float distance = Distance(*pilot->Ship(), *threat);
        // More than 1000 m must be gained in each minute, an average of about 17 m/s. Comparing
        // with the previous minute catches a drone that runs at first and then stops.
        EXPECT_GT(distance, previous + 1000) << "minute " << minute << ": running away";
        previous = distance;
    }
    EXPECT_FALSE(pilot->IsOrderComplete());
    // Straight away from the threat, not anywhere.
    tVector away;
    KPositionSubtract(pilot->Ship()->Position(), threat->Position(), away);
    const tVector velocity = pilot->Ship()->Velocity();
    // The cosine of the angle between the velocity and the line from the threat. Above 0.99 means
    // within about 8 degrees. A ship at rest would give 0 / 0, which fails the comparison too.
    EXPECT_GT(away.Dot(velocity) / (away.Length() * velocity.Length()), 0.99f);
    threat->SetKilled(true);
    Tick();
    EXPECT_EQ(pilot->CurrentOrder(), nullptr) << "the threat is gone";
}

TEST_F(AgentFlightTest, TheOrbitingTestCompletes)
{
    qcAIPilot* pilot = Drone(tPosition(0, 0, 0));
    ASSERT_NE(pilot, nullptr);
    // To the side: the drone has to turn to it.
    qiSim* target = m_world.Add(MakeTarget(), tPosition(600, 0, 200));
    Start(pilot, "Orbiting", Towards(*target, 20), qcAIOrder::A_OrbitingTest);
    // Read before any tick: adding the order is enough to put its agent on the stack.
    ASSERT_NE(pilot->TopAgent(), nullptr);
    EXPECT_EQ(pilot->TopAgent()->Name(), KcString("OrbitingTest"));
    m_overspeed = -1e30f;
    const unsigned ticks = FlyUntilDone(*pilot, 2 * ticks_per_minute);
    EXPECT_LT(ticks, 2 * ticks_per_minute) << "never arrived";
    EXPECT_LT(Distance(*pilot->Ship(), *target), 20.0f);
    EXPECT_LE(m_overspeed, speed_margin);
}

// The helpers use m_pilot, and FromPlace also uses m_leader, so a test must set both before it
// calls them.
class FormateFlightTest : public AgentFlightTest
{
protected:
    // Where the drone's place in formation is now.
    float FromPlace() const
    {
        // The leader's position less the drone's, plus the offset turned into the world frame, is
        // the way from the drone to its place. With an unturned leader at (0,0,1500) and the drone
        // at the origin it is (150,0,1350), about 1358 m.
        tVector vector;
        KPositionSubtract(m_leader->Position(), m_pilot->Ship()->Position(), vector);
        return (vector + m_leader->ToWorldFrame(m_offset)).Length();
    }
    // Null when the order is over or when another kind of agent is on top of the stack. It is
    // looked up anew on each call, so no pointer is kept across ticks.
    const qcAIFormateAgent* Agent() const { return dynamic_cast<const qcAIFormateAgent*>(m_pilot->TopAgent()); }
    // All bits set stands for having no formate agent on top, so a wait for a state simply goes
    // on.
    unsigned State() const { return Agent() ? Agent()->State() : ~0u; }

    // Ticks until the condition holds, at most the ticks given; true if it
    // did.
    template<class tCondition>
    bool FlyUntil(tCondition condition, unsigned most)
    {
        // The condition is tested before each tick and once more after the last, so a limit of 3
        // tests it up to four times. If it holds at the start, no time passes.
        for (unsigned i = 0; i < most; ++i) {
            if (condition())
                return true;
            Tick();
        }
        return condition();
    }

    qcAIPilot* m_pilot = nullptr;
    qiSim* m_leader = nullptr;
    // In the leader's own frame: 150 m to one side and 150 m behind, since forward is +z.
    tVector m_offset{150, 0, -150};
};

TEST_F(FormateFlightTest, AFormatingDroneHoldsItsPlaceAtRestAndRejoinsWhenTheLeaderMovesOff)
{
    m_pilot = Drone(tPosition(0, 0, 0));
    ASSERT_NE(m_pilot, nullptr);
    m_leader = m_world.Add(MakeTarget(), tPosition(0, 0, 1500));
    tData data = Towards(*m_leader, 20);
    data.SetLocalTargetVector(m_offset);
    Start(m_pilot, "Formate", data, qcAIOrder::A_Formate);
    ASSERT_NE(Agent(), nullptr);
    // Kept as a number for the rest of the test, because the agent may not be on top later.
    const float break_away = Agent()->BreakAwayDistance();
    EXPECT_FLOAT_EQ(break_away, 120);

    // Joins, then holds at rest.
    const qcShip& drone = *m_pilot->Ship();
    // The state alone is not enough, as the drone may reach it while still moving. The wait also
    // needs a speed below 2 m/s and the hold flag in the target's data.
    ASSERT_TRUE(FlyUntil(
        [&] {
            return State() == qcAIFormateAgent::S_InFormation && drone.Velocity().Length() < 2 &&
                   m_pilot->Target().Data().IsFlagSet(tData::FX_HoldPosition);
        },
        2 * ticks_per_minute))
        << "state " << State() << " from its place " << FromPlace();
    EXPECT_LT(FromPlace(), break_away);
    const tPosition held = drone.Position();
    // Ten seconds of holding. The state is checked on each tick, so a brief break from formation
    // fails as well, and the drift is measured at the end.
    for (unsigned i = 0; i < 100; ++i) {
        Tick();
        ASSERT_EQ(State(), qcAIFormateAgent::S_InFormation);
    }
    tVector drift;
    KPositionSubtract(drone.Position(), held, drift);
    EXPECT_LT(drift.Length(), 5.0f) << "holding";

    // The leader moves off: the drone keeps its place beside it.
    m_leader->SetVelocity(tVector(0, 30, 60));
    // The leader makes about 67 m/s, so in these 20 s it covers over 1300 m. Staying within the
    // 120 m break-away distance is possible only by following it.
    for (unsigned i = 0; i < 200; ++i) {
        Tick();
        ASSERT_EQ(State(), qcAIFormateAgent::S_InFormation) << "tick " << i << " from its place " << FromPlace();
    }
    EXPECT_LT(FromPlace(), break_away);
    EXPECT_FALSE(m_pilot->Target().Data().IsFlagSet(tData::FX_HoldPosition));

    // Out of reach at once: beyond the break-away distance the drone rejoins
    // with a combined target, and takes its place again.
    tPosition ahead = m_leader->Position();
    // A jump of 600 m is five times the break-away distance, so the drone cannot count as in
    // formation any more.
    ahead.z += 600;
    m_leader->SetPosition(ahead);
    ASSERT_TRUE(FlyUntil([&] { return State() == qcAIFormateAgent::S_Joining; }, 3));
    EXPECT_TRUE(m_pilot->Target().Data().IsFlagSet(tData::F_CombinedTarget));
    EXPECT_FALSE(m_pilot->Target().Data().IsFlagSet(tData::FX_HoldPosition));
    m_overspeed = -1e30f;
    // The leader still has its velocity, so the drone is catching up with a moving place. The
    // condition also records the overspeed, once each time it is tested.
    ASSERT_TRUE(FlyUntil(
        [&] {
            TrackSpeed(drone);
            return State() == qcAIFormateAgent::S_InFormation;
        },
        2 * ticks_per_minute))
        << "from its place " << FromPlace();
    EXPECT_LT(FromPlace(), break_away);
    EXPECT_LE(m_overspeed, speed_margin);
    EXPECT_NE(m_pilot->CurrentOrder(), nullptr) << "a formate goes on";

    // The leader gone, the order ends.
    m_leader->SetKilled(true);
    Tick();
    Tick();
    EXPECT_EQ(m_pilot->CurrentOrder(), nullptr);
}

// AI ships round a station as a flight's settings give them: a navy leader
// with two wingmen and a raider approach it from far off, a gunnery target,
// neutral and given no order, lies near. The leader and the raider reach it,
// the wingmen take their places beside the leader, the target stays where it
// was put.
TEST_F(AgentFlightTest, SettingsAIShipsReachTheStationAndFormUp)
{
    const char* const drone = "ini:/sims/ships/drone";
    // The station stands at the origin, so the offsets are also world positions. Ship 0 leads
    // ships 1 and 2, ship 3 is the raider and ship 4 the target without an order or a faction.
    const KcINIFile settings = Settings({{"ai_ship", 0, drone},
                                         {"ai_faction", 0, "navy"},
                                         {"ai_offset", 0, "(-6000,1000,-4000)"},
                                         {"ai_approach", 0, "1"},
                                         {"ai_ship", 1, drone},
                                         {"ai_faction", 1, "navy"},
                                         {"ai_offset", 1, "(-6400,1000,-4300)"},
                                         {"ai_leader", 1, "0"},
                                         {"ai_formation", 1, "(-150,0,-150)"},
                                         {"ai_ship", 2, drone},
                                         {"ai_faction", 2, "navy"},
                                         {"ai_offset", 2, "(-5600,1000,-4300)"},
                                         {"ai_leader", 2, "0"},
                                         {"ai_formation", 2, "(150,0,-150)"},
                                         {"ai_ship", 3, drone},
                                         {"ai_faction", 3, "raiders"},
                                         {"ai_offset", 3, "(5000,2000,9000)"},
                                         {"ai_approach", 3, "1"},
                                         {"ai_ship", 4, "ini:/sims/ships/gunnery_target"},
                                         {"ai_offset", 4, "(0,-300,-2900)"}});
    // The factions must exist before the ships are placed, because the settings refer to them by
    // name. The fixture does not make them, so the test also destroys them at its end.
    qcFactions::Create();
    qcFactions::Instance()->CreateFaction("navy", 1);
    qcFactions::Instance()->CreateFaction("raiders", 2);
    qiSim* station = m_world.Add(MakeTarget(qiSim::T_Station), tPosition(0, 0, 0));
    station->SetRadius(300);
    const std::vector<unsigned> ids =
        PlaceAIShips(settings, settings_section, m_world.World(), *station, nullptr, nullptr);
    ASSERT_EQ(ids.size(), 5u);
    std::vector<qcAIPilot*> pilots;
    for (unsigned id : std::vector<unsigned>(ids.begin(), ids.begin() + 5)) {
        pilots.push_back(qcAIPilot::Of(KcRegistry::Instance().FindInstance(id)));
        ASSERT_NE(pilots.back(), nullptr);
        // The pilot was pushed just before, so the size runs from 1 to 5 here. The first four must
        // have an agent and the fifth, the gunnery target, must not.
        EXPECT_EQ(pilots.back()->TopAgent() != nullptr, pilots.size() < 5) << pilots.size() << " ordered";
    }
    qcShip& target = *pilots[4]->Ship();
    ASSERT_NE(target.Faction(), nullptr);
    EXPECT_TRUE(target.Faction()->IsNeutral());
    // A copy, compared exactly at the end: the target may not have moved at all.
    const tPosition placed = target.Position();
    EXPECT_EQ(pilots[0]->Ship()->Faction(), qcFactions::FindFaction("navy"));
    EXPECT_EQ(pilots[3]->Ship()->Faction(), qcFactions::FindFaction("raiders"));
    EXPECT_EQ(pilots[0]->TopAgent()->Name(), KcString("Approach"));
    EXPECT_EQ(pilots[3]->TopAgent()->Name(), KcString("Approach"));
    const float reach = qcAIServices::InnerMarkerRadius(pilots[0]->Ship(), station);

    // Ends early once both approaches are over. The raider has the longest way, about 10.5 km, and
    // at most 180 s for it.
    for (unsigned i = 0; i < 3 * ticks_per_minute && (pilots[0]->CurrentOrder() || pilots[3]->CurrentOrder()); ++i)
        Tick();
    for (unsigned index : {0u, 3u}) {
        EXPECT_EQ(pilots[index]->CurrentOrder(), nullptr) << index << " never arrived";
        // One metre is allowed on top of the inner marker's radius.
        EXPECT_LT(Distance(*pilots[index]->Ship(), *station), reach + 1) << index;
    }
    // The wingmen settle beside their resting leader.
    for (unsigned i = 0; i < ticks_per_minute; ++i)
        Tick();
    const qcShip& leader = *pilots[0]->Ship();
    for (unsigned index : {1u, 2u}) {
        // The cast fails if the formate agent is no longer on top, so this also shows that the
        // wingman's order outlasted its leader's approach.
        const qcAIFormateAgent* agent = dynamic_cast<const qcAIFormateAgent*>(pilots[index]->TopAgent());
        ASSERT_NE(agent, nullptr) << index;
        EXPECT_EQ(agent->State(), qcAIFormateAgent::S_InFormation) << index;
        // Read back from the settings, so the expected place follows the ai_formation value above
        // if that is changed.
        const tVector place = settings.NumberedVector(settings_section, "ai_formation", index, tVector(0, 0, 0));
        tVector off;
        KPositionSubtract(pilots[index]->Ship()->Position(), leader.Position(), off);
        // What remains is the wingman's distance from its place: its position relative to the
        // leader, less the formation offset turned into the world frame.
        off -= leader.ToWorldFrame(place);
        EXPECT_LT(off.Length(), agent->BreakAwayDistance()) << index;
        EXPECT_LT(pilots[index]->Ship()->Velocity().Length(), 2.0f) << index << " at rest";
    }
    EXPECT_EQ(target.Position(), placed);
    qcFactions::Destroy();
}
// AI ships as a flight's settings give them: the tug gets no order, the
// escort and the freighter the orders their keys name, the escort on the
// leash they give.
TEST_F(AgentFlightTest, SettingsAIShipsTakeTheEscortAndTheDockTheirKeysName)
{
    const char* const drone = "ini:/sims/ships/drone";
    // The world is not ticked in this test. It checks the orders as placing the ships leaves them,
    // so the distances do not have to be flown.
    const KcINIFile settings = Settings({{"ai_ship", 0, drone},
                                         {"ai_faction", 0, "raiders"},
                                         {"ai_offset", 0, "(0,-300,-1500)"},
                                         {"ai_attack", 0, "1"},
                                         {"ai_ship", 1, drone},
                                         {"ai_faction", 1, "raiders"},
                                         {"ai_offset", 1, "(200,-300,1200)"},
                                         {"ai_attack", 1, "1"},
                                         {"ai_ship", 2, drone},
                                         {"ai_faction", 2, "navy"},
                                         {"ai_offset", 2, "(0,-335,-2800)"},
                                         {"ai_ship", 3, drone},
                                         {"ai_faction", 3, "navy"},
                                         {"ai_offset", 3, "(400,-300,-2800)"},
                                         {"ai_escort", 3, "2"},
                                         {"ai_leash", 3, "6000"},
                                         {"ai_ship", 4, "ini:/sims/ships/freighter"},
                                         {"ai_faction", 4, "navy"},
                                         {"ai_offset", 4, "(0,0,600)"},
                                         {"ai_dock", 4, "1"},
                                         {"ai_ship", 5, drone},
                                         {"ai_faction", 5, "navy"},
                                         {"ai_offset", 5, "(0,-300,92800)"},
                                         {"ai_travel", 5, "glimmer_mine"},
                                         {"ai_ship", 6, drone},
                                         {"ai_faction", 6, "navy"},
                                         {"ai_offset", 6, "(300,-300,92800)"},
                                         {"ai_leader", 6, "5"},
                                         {"ai_formation", 6, "(300,0,0)"}});
    qcFactions::Create();
    qcFactions::Instance()->CreateFaction("navy", 1);
    qcFactions::Instance()->CreateFaction("raiders", 2);
    qiSim* station = m_world.Add(MakeTarget(qiSim::T_Station), tPosition(0, 0, 0));
    station->SetDockingPriority(100);
    qcDockPort* port = new qcDockPort();
    port->SetType(3);
    station->AddSubsim(port);
    qcShip* player = m_world.Add(new qcShip(), tPosition(0, -300, -3000));
    const std::vector<unsigned> ids =
        PlaceAIShips(settings, settings_section, m_world.World(), *station, player, nullptr);
    ASSERT_EQ(ids.size(), 7u);
    ASSERT_NE(ids[4], 0u) << "the freighter";
    // Gives A_None both for a ship without a pilot and for a pilot without an order.
    const auto agent = [&](unsigned i) {
        const qcAIPilot* pilot = qcAIPilot::Of(KcRegistry::Instance().FindInstance(ids[i]));
        const qcAIOrder* order = pilot ? pilot->CurrentOrder() : nullptr;
        return order ? order->Agent() : qcAIOrder::A_None;
    };
    // Needs a ship that has a pilot with a current order, unlike the lookup above.
    const auto target = [&](unsigned i) {
        return qcAIPilot::Of(KcRegistry::Instance().FindInstance(ids[i]))->CurrentOrder()->Data().TargetSim();
    };
    const struct
    {
        unsigned ship;
        qcAIOrder::eAgent agent;
        // A sim's ID, not an index into the settings: ai_escort "2" has to come out as ids[2].
        unsigned target;
    } cases[] = {{2, qcAIOrder::A_None, 0},
                 {3, qcAIOrder::A_Escort, ids[2]},
                 {4, qcAIOrder::A_Dock, station->ID()},
                 // Without a cluster there is no mine in lumen to travel to.
                 {5, qcAIOrder::A_None, 0},
                 {6, qcAIOrder::A_Formate, ids[5]}};
    for (const auto& c : cases) {
        EXPECT_EQ(agent(c.ship), c.agent) << c.ship;
        // A ship without an order has no target to compare.
        if (c.agent != qcAIOrder::A_None) {
            EXPECT_EQ(target(c.ship), c.target) << c.ship;
        }
    }
    const auto* escort =
        dynamic_cast<const qcAIEscortAgent*>(qcAIPilot::Of(KcRegistry::Instance().FindInstance(ids[3]))->TopAgent());
    ASSERT_NE(escort, nullptr);
    // The expected leash is read from the same settings, here 6000, so the check is that the key's
    // value reached the agent.
    EXPECT_FLOAT_EQ(escort->Leash(), settings.NumberedFloat(settings_section, "ai_leash", 3, 0));
    qcFactions::Destroy();
}
}  // namespace
