// The autopilot: one order for the embedded AI pilot, built from the
// contact list's target, with its refusals and the yoke it hands back.
#include "PilotTesting.h"
#include "support/SampleClusterTesting.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/systems/Capacitor.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Planet.h"
#include "game/universe/SolarSystem.h"
#include "support/SimTesting.h"

namespace
{
using tData = qcAITarget::cData;
using tVector = KcGenericVector<float>;

// A capsule drive the test may destroy.
class BreakableCapsuleDrive : public qcCapsuleDrive
{
public:
    using qcCapsuleDrive::Destroy;
};

// Adds to the pilot fixture a drone to aim at and shorthands for targeting, the running order and
// world ticks. The inherited Tick() lets only the pilot think, so nothing moves; TickWorld() is
// for tests in which ships have to fly.
class PlayerAutopilotTest : public PilotTest
{
protected:
    // The sim becomes the contact list's target.
    void Target(const qiSim* sim)
    {
        // Whatever the change of target logs is thrown away, so that a test's next Events() holds
        // only what the autopilot did.
        Targets(sim);
        Events();
    }
    // Null while the autopilot's AI pilot has no order, so tests assert it before reading through
    // it.
    const qcAIOrder* Order() const { return Pilot().AutopilotAI().CurrentOrder(); }
    void TickWorld()
    {
        m_clock.Advance();
        m_world.World().Tick();
    }
    // Built after the base class, so m_world is ready for it. At (0, 300, 400) it stands 500 from
    // the player's ship at the origin.
    qiSim* m_drone = m_world.Add(RemoteShip(), KcGenericVector<double>(0, 300, 400));
};

TEST_F(PlayerAutopilotTest, ApproachTwiceOnOneTargetLogsOnce)
{
    Target(m_drone);
    Press(qcPlayerPilot::BC_AutopilotApproach);
    Tick();
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach);
    EXPECT_TRUE(m_ship->AreAIThrustersEnabled());
    EXPECT_TRUE(Pilot().AutoPilotCommandInitiated());
    ASSERT_NE(Order(), nullptr);
    // Kept to compare by address: a second press that built an equal but new order would still
    // fail the check below.
    const qcAIOrder* running = Order();
    Press(qcPlayerPilot::BC_AutopilotApproach);
    Tick();
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach);
    EXPECT_EQ(Order(), running) << "the same order keeps running";
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AutopilotApproachEngaged}));
}

TEST_F(PlayerAutopilotTest, FormateOnASimWithoutThrustersApproachesIt)
{
    // The station cannot be formated on, so the request turns into an approach, and both the mode
    // and the logged event are those of the approach.
    Target(m_world.Add(MakeTarget(qiSim::T_Station), KcGenericVector<double>(0, 0, 2000)));
    Pilot().SetAutopilot(qcPlayerPilot::AP_Formate);
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AutopilotApproachEngaged}));
    // The same request on a ship keeps its mode, which shows that the target decided it above.
    Target(m_drone);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Formate);
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Formate);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AutopilotFormateEngaged}));
}

TEST_F(PlayerAutopilotTest, ALagrangePointLeadsToItsPartnerWhileTheCapsuleDriveLasts)
{
    qcLagrangePointWaypoint* point = m_world.Add(new qcLagrangePointWaypoint(), KcGenericVector<double>(0, 0, 9000));
    // Never placed in a world; the test needs only its ID as the far end of the point's
    // destination 0.
    qcLagrangePointWaypoint partner;
    point->AddDestination(&partner);
    point->SetDestination(0);
    Target(point);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Dock);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->Data().TargetSim(), point->ID()) << "no capsule drive";

    // The target is chosen when the order is built, so the autopilot is set again after each
    // change to the drive. SetupSystems makes the ship take note of the new subsim, as the
    // assertion below confirms.
    BreakableCapsuleDrive* drive = new BreakableCapsuleDrive();
    m_ship->AddSubsim(drive);
    m_ship->SetupSystems();
    ASSERT_EQ(m_ship->CapsuleDrive(), drive);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Dock);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->Data().TargetSim(), partner.ID());

    // The destroyed drive stays fitted to the ship, yet the order falls back to the near point as
    // if there were none.
    drive->Destroy();
    ASSERT_TRUE(drive->IsDestroyed());
    Pilot().SetAutopilot(qcPlayerPilot::AP_Dock);
    ASSERT_NE(Order(), nullptr);
    EXPECT_EQ(Order()->Data().TargetSim(), point->ID());
}

TEST_F(PlayerAutopilotTest, OffWithoutATargetStillDisengages)
{
    Target(m_drone);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
    Targets(nullptr);
    Events();
    // A request without a target is refused with an event and leaves the running approach engaged.
    Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_NoTargetForAutopilot}));
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach);
    // Switching off needs no target, unlike the modes that fly to one: the order ends, the AI
    // thrusters are disabled and the yoke carries the cancellation.
    Press(qcPlayerPilot::BC_AutopilotOff);
    Tick();
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Off);
    EXPECT_EQ(Order(), nullptr);
    EXPECT_FALSE(m_ship->AreAIThrustersEnabled());
    EXPECT_TRUE(Pilot().Yoke().m_autopilot_cancelled);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AutopilotDisengaged}));
}

// Refused twice as written: the computer says why, then the autopilot.
TEST_F(PlayerAutopilotTest, PursuitNeedsTheComputersProgram)
{
    Target(m_drone);
    // With no computer at all there is nothing to give the first reason, so the refusal is logged
    // once only.
    RemoveCPU();
    Pilot().SetAutopilot(qcPlayerPilot::AP_MatchVelocity);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_NoPursuitProgram}));
    // RemoveCPU left m_cpu null, so this fits a new computer. It runs a program, but not the
    // pursuit one, and the refusal is logged twice.
    qcCPU* cpu = FitCPU(qcCPU::P_Zoom);
    Pilot().SetAutopilot(qcPlayerPilot::AP_MatchVelocity);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_NoPursuitProgram, qcLog::E_NoPursuitProgram}));
    // A computer that is switched off gives a different first reason, offline, while the
    // autopilot's own line stays the same.
    SwitchOff(cpu);
    Pilot().SetAutopilot(qcPlayerPilot::AP_MatchVelocity);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_CPUOffline, qcLog::E_NoPursuitProgram}));
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Off);
    EXPECT_EQ(Order(), nullptr);
}

TEST_F(PlayerAutopilotTest, DockingWhereTheShipIsDockedIsRefused)
{
    qiSim* station = m_world.Add(MakeTarget(qiSim::T_Station), KcGenericVector<double>(0, 0, 100));
    // Being the station's child is what makes the ship docked there; its position alone would not.
    station->AttachChild(m_ship, KiSim::tVector(0, 0, 0), KiSim::tQuaternion(1, 0, 0, 0));
    Target(station);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Dock);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AlreadyDocked}));
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Off);
    station->DetachChild(m_ship);
}

// The sample fighter under the player's pilot, its reactor warmed up, docks
// at the navy's yard 3 km ahead on the autopilot.
TEST_F(PlayerAutopilotTest, DockModeDocksTheFighterAtTheStation)
{
    // The templates are copied into a folder of the test's own, so that the ini:/ names below
    // resolve to the sample content.
    KcTemplateFolder templates;
    for (const char* name : {"sims", "subsims"})
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource" / name,
                              templates.Folder().Path() / name, std::filesystem::copy_options::recursive);
    qcShip* fighter = dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/player_fighter"));
    qiSim* station = dynamic_cast<qiSim*>(KiSim::Create("ini:/sims/stations/navy_yard"));
    ASSERT_NE(fighter, nullptr);
    ASSERT_NE(station, nullptr);
    m_world.Add(fighter, KcGenericVector<double>(0, 0, -3000));
    m_world.Add(station, KcGenericVector<double>(0, 0, 0));
    m_world.World().Start();
    // The one player pilot moves over from the fixture's ship to the fighter.
    fighter->AttachPilot(&Pilot());
    // Sixty ticks of a tenth of a second give the reactor six seconds to warm up before the order.
    for (int i = 0; i < 60; ++i)
        TickWorld();
    Target(station);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Dock);
    ASSERT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Dock);
    unsigned ticks = 0;
    // Docking shows as the fighter gaining a parent. The limit of 6000 ticks, ten minutes of game
    // time, keeps a fighter that never docks from hanging the test.
    for (; ticks < 6000 && !fighter->Parent(); ++ticks)
        TickWorld();
    // 3000 m at 600 m/s takes 5 s, or 50 ticks; fewer would mean that the fighter did not fly the
    // distance.
    EXPECT_GT(ticks, 50u) << "3 km at 600 m/s at most";
    EXPECT_EQ(fighter->Parent(), station);
    EXPECT_TRUE(fighter->IsDocked());
    // The autopilot notices a finished order when it next thinks, so one more tick passes before
    // the mode is read.
    TickWorld();
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Off) << "the order is done";
    EXPECT_FALSE(fighter->IsSimFlagSet(KiSim::sim_no_collision));
    fighter->DetachPilot();
    station->DetachChild(fighter);
}

// Name, agent and target description of each mode's order.
TEST_F(PlayerAutopilotTest, EachModeGivesItsOrder)
{
    // The match velocity case would be refused without this program.
    FitCPU(qcCPU::P_PursuitAutopilot);
    Target(m_drone);
    // The approach and formate expectations come from the same services that give AI pilots their
    // defaults, so a change of those defaults does not break the table.
    const tData approach = qcAIServices::DefaultApproach(m_ship, m_drone);
    const tData formate = qcAIServices::DefaultFormate(m_ship, m_drone);
    const struct
    {
        qcPlayerPilot::eAutopilot m_mode;
        const char* m_name;
        qcAIOrder::eAgent m_agent;
        unsigned m_flags;
        float m_radius;
        float m_velocity;
        // The value event_count stands for a mode that logs nothing.
        unsigned m_event;
    } cases[] = {
        {qcPlayerPilot::AP_Approach, "AutopilotApproach", qcAIOrder::A_Approach, approach.Flags(),
         approach.CompletionRadius(), approach.CompletionVelocity(), qcLog::E_AutopilotApproachEngaged},
        {qcPlayerPilot::AP_Formate, "AutopilotFormate", qcAIOrder::A_Formate, formate.Flags(),
         formate.CompletionRadius(), formate.CompletionVelocity(), qcLog::E_AutopilotFormateEngaged},
        {qcPlayerPilot::AP_Dock, "AutopilotDock", qcAIOrder::A_Dock, tData::F_Sim, 0, 0, qcLog::E_AutopilotDockEngaged},
        {qcPlayerPilot::AP_MatchVelocity, "AutopilotMatchVelocity", qcAIOrder::A_Approach,
         tData::F_PositionComponent | tData::F_Sim | tData::F_NeverCompletePosition, 500, 0,
         qcLog::E_AutopilotPursuitEngaged},
        {qcPlayerPilot::AP_OrbitingTest, "AutopilotTest", qcAIOrder::A_OrbitingTest,
         tData::F_PositionComponent | tData::F_Sim | tData::F_TargetVector | tData::F_LocalTargetVector |
             tData::F_NoAvoidance,
         0.5f, 0.1f, qcLog::event_count},
    };
    // The modes follow one another without switching off in between, so each row also shows that a
    // new order replaces the one before.
    for (const auto& c : cases) {
        Pilot().SetAutopilot(c.m_mode);
        EXPECT_EQ(Pilot().Autopilot(), c.m_mode) << c.m_name;
        ASSERT_NE(Order(), nullptr) << c.m_name;
        EXPECT_STREQ(Order()->Name(), c.m_name);
        EXPECT_EQ(Order()->Agent(), c.m_agent) << c.m_name;
        EXPECT_FALSE(Order()->IsReactive()) << c.m_name;
        EXPECT_EQ(Order()->Data().Flags(), c.m_flags) << c.m_name;
        EXPECT_EQ(Order()->Data().TargetSim(), m_drone->ID()) << c.m_name;
        EXPECT_FLOAT_EQ(Order()->Data().CompletionRadius(), c.m_radius) << c.m_name;
        EXPECT_FLOAT_EQ(Order()->Data().CompletionVelocity(), c.m_velocity) << c.m_name;
        // The order is held in the main slot as well as being the current one.
        EXPECT_EQ(Pilot().AutopilotAI().Order(qcAIPilot::S_Main), Order()) << c.m_name;
        const std::vector<unsigned> logged = Events();
        if (c.m_event == qcLog::event_count)
            EXPECT_TRUE(logged.empty()) << c.m_name;
        else
            EXPECT_EQ(logged, std::vector<unsigned>({c.m_event})) << c.m_name;
    }
    // The loop ended on the orbiting test, so this reads that order's offset from its target.
    const KcGenericVector<float>& offset = Order()->Data().TargetVector();
    EXPECT_FLOAT_EQ(offset.z, -1000.0f);
}

TEST_F(PlayerAutopilotTest, AnOrderThatEndsDisengagesTheAutopilot)
{
    Target(m_drone);
    // This mode engages without logging an event. The next tick finds no order running and
    // disengages, which is the only line in the log.
    Pilot().SetAutopilot(qcPlayerPilot::AP_NoOrder);
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_NoOrder);
    Tick();
    EXPECT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Off);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AutopilotDisengaged}));
}

// While the autopilot flies an auxiliary record, each time the report timer
// runs out the steps are tried in turn (0, 3, 2, 1, 0, ...), a tick each,
// until one holds; its event restarts the timer at 4 s. The record is the
// detour round a planet across the way; a jump route's stages are set on it
// by hand, as jump routing leaves them: the capsule-jumping flag and the
// stage number. The step carries over from one engagement to the next, so
// the cases follow on.
TEST_F(PlayerAutopilotTest, TheReportCycleTellsTheStagesEveryFourSeconds)
{
    // The charging report depends on a capsule drive, which the fixture's ship lacks.
    BreakableCapsuleDrive* drive = new BreakableCapsuleDrive();
    m_ship->AddSubsim(drive);
    m_ship->SetupSystems();
    qcSolarSystem system;
    // The planet sits halfway along the straight line from the ship at the origin to the station
    // at 100 km, so the way is blocked and a detour is due.
    qcPlanet* planet = new qcPlanet();
    planet->SetName("planet_across");
    planet->SetRadius(1000);
    system.PlaceSim(planet, KcGenericVector<double>(0, 0, 50000));
    system.AddLDSObstacle(planet);
    Target(m_world.Add(MakeTarget(qiSim::T_Station), KcGenericVector<double>(0, 0, 100000)));

    struct sReport
    {
        unsigned m_event;
        bool m_names_planet;
        int m_failed;  // the steps tried before it that did not hold
    };
    const unsigned avoiding = qcLog::E_LDSAvoidance;
    const unsigned routing = qcLog::E_UsingLPRoute;
    const unsigned charging = qcLog::E_CapsuleDriveCharging;
    const unsigned queueing = qcLog::E_QueuingForLP;
    // Step 0 tells of queueing, 3 of charging, 2 of the route and 1 of avoidance. The detour
    // passes 0, 3 and 2 before 1 holds, three failures. Lining up then starts at 0: queueing,
    // charging and routing hold at once, and 1 fails before queueing comes round again. With the
    // drive charged, 3 fails before each routing and 1 before the queueing. The jump run starts at
    // 1 and fails 1, 0 and 3. Reordering the cases would change these counts.
    const struct
    {
        const char* m_name;
        unsigned m_stage;  // 0: the detour itself
        bool m_charged;
        std::vector<sReport> m_reports;
    } cases[] = {
        {"detour", 0, false, {{avoiding, true, 3}, {avoiding, true, 3}}},
        {"lining up, drive charging",
         3,
         false,
         {{queueing, true, 0}, {charging, false, 0}, {routing, true, 0}, {queueing, true, 1}}},
        {"lining up, drive charged", 3, true, {{routing, true, 1}, {queueing, true, 1}, {routing, true, 1}}},
        {"jump run", 4, true, {{routing, true, 3}, {routing, true, 3}}},
    };
    // Taken from the first report and then required of the others, so that the wait must be equal
    // throughout; its length is checked at the end.
    int timer_ticks = -1;
    for (const auto& c : cases) {
        Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
        ASSERT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach) << c.m_name;
        Tick();
        qcAITarget& controller = Pilot().AutopilotAI().Target();
        // The planet is registered as an obstacle in this system and not in the fixture's world,
        // so the system is active just for the check and the world is put back straight after.
        system.SetAsActiveWorld();
        const bool detour = controller.CheckLDSAvoidance();
        m_world.World().SetAsActiveWorld();
        ASSERT_TRUE(detour) << c.m_name;
        // Turns the detour's record into a jump record: the avoidance flag goes, the jumping flag
        // comes, and the stage number is written into the order flags.
        if (c.m_stage != 0) {
            controller.ClearFlag(qcAITarget::F_AvoidanceTarget);
            controller.SetFlag(qcAITarget::F_CapsuleJumping);
            controller.ActiveData().SetOrderFlags(c.m_stage);
        }
        // A drive without power is charged the tick after it starts.
        for (int step = 0; step < (c.m_charged ? 2 : 0); ++step)
            drive->Simulate(GameClock::Step());
        // Makes sure that the drive is in the state the case counts on, since that decides whether
        // the charging step holds.
        ASSERT_EQ(drive->IsCharged(), c.m_charged) << c.m_name;
        Events();

        // Stands for a report just before tick 0, so that the first wait is measured like the
        // others: a detour report at tick 42 after three failed steps gives 42 + 1 - 3 = 40.
        int last = -1;
        unsigned reported = 0;
        // The limit of 300 ticks is well above the 165 or so that four reports need; a report that
        // never comes fails the count below instead of hanging.
        for (int tick = 0; reported < c.m_reports.size() && tick < 300; ++tick) {
            Tick();
            // Read in place because Events() would drop the texts; it is called after the loop to
            // clear them.
            for (const qcLog::sEntry& entry : LogRecord::Entries()) {
                // Checked before indexing, as a tick that logged too much would otherwise read
                // past the expected reports.
                ASSERT_LT(reported, c.m_reports.size()) << c.m_name;
                const sReport& expected = c.m_reports[reported++];
                EXPECT_EQ(static_cast<unsigned>(entry.m_event), expected.m_event) << c.m_name << " " << reported;
                // The text is the name's key looked up, which marks it missing.
                const std::string text = entry.m_text.CString();
                EXPECT_EQ(text.find("planet_across") != std::string::npos, expected.m_names_planet)
                    << c.m_name << " " << reported << " " << text;
                EXPECT_EQ(text.empty(), !expected.m_names_planet) << c.m_name << " " << reported << " " << text;
                // The same wait before each step tried first.
                const int waited = tick - last - expected.m_failed;
                if (timer_ticks < 0)
                    timer_ticks = waited;
                EXPECT_EQ(waited, timer_ticks) << c.m_name << " " << reported;
                last = tick;
            }
            Events();
            // The reports are made only while an auxiliary record is flown, so losing it would
            // make the remaining waits meaningless.
            ASSERT_TRUE(controller.IsAuxiliaryTarget()) << c.m_name << " " << tick;
        }
        EXPECT_EQ(reported, c.m_reports.size()) << c.m_name;
        // Switching off ends the record set by hand, and the next case engages afresh. The step in
        // the cycle survives this.
        Pilot().SetAutopilot(qcPlayerPilot::AP_Off);
        Events();
    }
    // 4 s in ticks of a tenth of a second, give or take the float sum's
    // rounding.
    EXPECT_GE(timer_ticks, 40);
    EXPECT_LE(timer_ticks, 41);
}

TEST_F(PlayerAutopilotTest, TheYokeComesFromTheAutopilot)
{
    FitCPU(qcCPU::P_PursuitAutopilot);
    Target(m_drone);
    // The player's own push, held for the whole test: the approach must hide it and pursuit must
    // keep it.
    Move(qcPlayerPilot::AC_LateralX, 0.25f);
    Tick();
    Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
    Tick();
    // A reference, so that later comparisons read what the AI pilot set in the latest tick.
    const qiPilot::sYoke& autopilot = Pilot().AutopilotAI().Yoke();
    EXPECT_EQ(Pilot().Yoke().m_lateral, autopilot.m_lateral);
    EXPECT_EQ(Pilot().Yoke().m_direct_mode, autopilot.m_direct_mode);
    EXPECT_EQ(m_ship->AIPilot(), &Pilot().AutopilotAI());

    // Pursuit adds the autopilot's push to the player's own, every tick
    // afresh.
    Pilot().SetAutopilot(qcPlayerPilot::AP_MatchVelocity);
    // Several ticks, to catch a sum that builds up. Were the autopilot to push 0.1 each time,
    // every tick should give 0.35, not 0.45 on the second.
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
        EXPECT_FLOAT_EQ(Pilot().Yoke().m_lateral, 0.25f + Pilot().AutopilotAI().Yoke().m_lateral);
        EXPECT_EQ(Pilot().Yoke().m_direct_mode, 1u);
    }
    // Takes the embedded AI pilot off the ship altogether.
    Pilot().RemoveAutopilot();
    EXPECT_EQ(m_ship->AIPilot(), nullptr);
}
}  // namespace

namespace
{
// The sample fighter on the autopilot in the sample cluster, 60 km behind
// kestrel's gate to lumen, bound for a point 20 km past lumen's gate. Its
// capsule drive is off and takes two minutes to charge once routing turns
// it on, so that the fighter waits in the queue while it charges.
class AutopilotJumpTest : public PlayerAutopilotTest
{
protected:
    // A constructor cannot use fatal assertions, so a fighter that fails to load leaves the rest
    // undone and its pointer null; the test asserts the pointer before it does anything else.
    AutopilotJumpTest()
    {
        qcSolarSystem& kestrel = m_cluster.System("kestrel");
        m_p_gate = m_cluster.KestrelGate();
        m_p_exit = m_cluster.LumenGate();
        m_p_fighter = dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/player_fighter"));
        if (!m_p_fighter)
            return;
        // Turned as the gate is, and set back along the gate's own z axis, so the fighter starts
        // out facing the way through it.
        m_p_fighter->SetOrientation(m_p_gate->Orientation());
        m_p_fighter->AttachPilot(&Pilot());
        kestrel.PlaceSim(m_p_fighter, SampleCluster::AtPoint(*m_p_gate, tVector(0, 0, -60000)));
        m_p_marker = m_cluster.PlaceMarkerPastLumenGate();
        qcCapsuleDrive* drive = m_p_fighter->CapsuleDrive();
        drive->SetProperty("capacity", KcValue(1200.0f));
        SwitchOff(drive);
    }
    ~AutopilotJumpTest() override
    {
        // This body runs before m_cluster is destroyed, so the pilot lets go of the fighter while
        // it still exists.
        if (m_p_fighter)
            m_p_fighter->DetachPilot();
    }

    // Ticks the cluster's systems in place of the fixture's own world, where the fighter is not.
    void TickCluster()
    {
        m_clock.Advance();
        m_cluster.Tick();
    }

    SampleCluster m_cluster;
    qcLagrangePointWaypoint* m_p_gate = nullptr;
    qcLagrangePointWaypoint* m_p_exit = nullptr;
    qcShip* m_p_fighter = nullptr;
    qiSim* m_p_marker = nullptr;
};

TEST_F(AutopilotJumpTest, ApproachOnAPointInLumenRoutesQueuesAndJumps)
{
    ASSERT_NE(m_p_fighter, nullptr);
    // Six seconds of game time before the order, as in the docking test.
    for (int i = 0; i < 60; ++i)
        TickCluster();
    Target(m_p_marker);
    Pilot().SetAutopilot(qcPlayerPilot::AP_Approach);
    ASSERT_EQ(Pilot().Autopilot(), qcPlayerPilot::AP_Approach);
    EXPECT_EQ(Events(), std::vector<unsigned>({qcLog::E_AutopilotApproachEngaged}));
    const qcAITarget& controller = Pilot().AutopilotAI().Target();
    const qcCapsuleDrive* drive = m_p_fighter->CapsuleDrive();
    std::vector<unsigned> reports;
    int last_report = -1;
    unsigned last_stage = 0;
    bool jumped = false;
    unsigned tick = 0;
    // Ends when the approach is done or after ten minutes of game time; the first check after the
    // loop tells the two apart.
    for (; tick < 6000 && Pilot().AutopilotEngaged(); ++tick) {
        TickCluster();
        // Latched, because the flag is looked at once a tick and need not stay set after the
        // change of world.
        jumped = jumped || controller.IsFlagSet(qcAITarget::F_PollWorldChange);
        // Stage 4 is the run at the gate. A drive without charge is accepted there only once the
        // jump has been seen.
        if (controller.CapsuleJumpStage() == 4) {
            EXPECT_TRUE(jumped || drive->IsCharged()) << tick << ": the run starts charged";
        }
        for (unsigned event : Events()) {
            // The end of the approach is logged too, but it is no report and comes when there may
            // be no jump record left.
            if (event == qcLog::E_AutopilotDisengaged)
                continue;
            reports.push_back(event);
            EXPECT_TRUE(controller.IsCapsuleJumping()) << tick;
            // Both of these belong to lining up, stage 3; the route report may come in other
            // stages as well.
            if (event == qcLog::E_QueuingForLP || event == qcLog::E_CapsuleDriveCharging) {
                EXPECT_EQ(controller.CapsuleJumpStage(), 3u) << tick;
            }
            if (event == qcLog::E_CapsuleDriveCharging) {
                EXPECT_FALSE(drive->IsCharged()) << tick;
            }
            // Each report waits out the 4 s timer; while the fighter queues,
            // at most the three steps that do not hold come before the next.
            const int gap = static_cast<int>(tick) - last_report;
            if (last_report >= 0) {
                EXPECT_GE(gap, 40) << tick;
            }
            // The upper limit holds only between two reports of the same wait in the queue. At
            // most 41 ticks for the timer, allowing for rounding, and three steps that do not hold
            // make 44.
            if (last_stage == 3 && controller.CapsuleJumpStage() == 3) {
                EXPECT_LE(gap, 44) << tick;
            }
            last_report = static_cast<int>(tick);
            last_stage = controller.CapsuleJumpStage();
        }
    }
    EXPECT_FALSE(Pilot().AutopilotEngaged()) << "the approach is done";
    EXPECT_TRUE(jumped);
    // Arrival takes two checks: the fighter is in the other system, and it is within 1000 of the
    // marker there.
    EXPECT_EQ(m_p_fighter->World(), &m_cluster.System("lumen"));
    tVector offset;
    KPositionSubtract(m_p_fighter->Position(), m_p_marker->Position(), offset);
    EXPECT_LT(offset.Length(), 1000);
    // Each kind of report must have come at least once; their order is left open.
    for (unsigned event : {qcLog::E_UsingLPRoute, qcLog::E_QueuingForLP, qcLog::E_CapsuleDriveCharging})
        EXPECT_NE(std::find(reports.begin(), reports.end(), event), reports.end()) << event;
    EXPECT_EQ(std::count(reports.begin(), reports.end(), qcLog::E_LDSAvoidance), 0) << "nothing across the way";
    float cost = 0;
    // After the jump the gate no longer lists the fighter among its jumpers, so its place in the
    // queue has been given up.
    EXPECT_EQ(m_p_gate->FindJumper(m_p_fighter, cost), -1);
}
}  // namespace
