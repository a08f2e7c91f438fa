// The flight trace package, for the acts CI runs: an act's set-up names the
// player's ship, its drone and station and the AI ships to follow, places its
// ships, and calls "Frame" once a frame, its base the saved state; the package traces what the flights' checks read
// into "tarn.log" from the game's own singletons, the event log's events
// among them.
#include <vector>

#include "FlightTraces.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptTask.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"
#include "game/ai/AIAgent.h"
#include "game/ai/AIPilot.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/player/Log.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qFlightTrace";

namespace
{
// Less than any frame's step.
constexpr float next_frame_seconds = 0.001f;

struct sFlight
{
    unsigned long m_frame = 0;
    // The application's time of the frame last traced.
    float m_traced = -1;
    unsigned m_player = 0;
    unsigned m_start_system = 0;
    unsigned m_drone = 0;
    unsigned m_station = 0;
    std::vector<unsigned> m_ai_ships;
    cContrailTrace m_contrails;
};

// One flight a process, as the game has.
sFlight& Flight()
{
    static sFlight flight;
    return flight;
}

void TraceEvent(const qcLog::sEntry& entry)
{
    KTrace(1, "Flight event frame %lu %u %s\n", Flight().m_frame, static_cast<unsigned>(entry.m_event),
           entry.Message().CString());
}

// The player's ship (argument 0), whose world is the start system, placed
// before the ships round it; the event log's events are traced from now on.
void Begin(KcArgs& args, KcScriptTask&)
{
    const auto* ship = QArgObject<qcShip>(args, 0);
    if (!ship || !ship->World()) {
        KTrace(0, "Flight flight without a player's ship in a world\n");
        return;
    }
    sFlight& flight = Flight();
    flight.m_player = ship->ID();
    flight.m_start_system = ship->World()->ID();
    qcLog::SetListener(&TraceEvent);
    KTrace(1, "Flight ship %u in %s\n", ship->ID(), ship->World()->Name().CString());
    QReturnBool(args, true);
}

// An AI ship traced each frame from now on, by its index in the order
// followed, with the order it was given.
void Follow(KcArgs& args, KcScriptTask&)
{
    const auto* ship = QArgObject<qcShip>(args, 0);
    const qcAIPilot* pilot = qcAIPilot::Of(ship);
    if (!pilot) {
        return;
    }
    std::vector<unsigned>& ships = Flight().m_ai_ships;
    const qcAIAgent* agent = pilot->TopAgent();
    const unsigned target = pilot->Target().Data().TargetSim();
    const KcObject* named = KcRegistry::Instance().FindInstance(target);
    KTrace(1, "Flight AI ship %u (%u) agent %s target %u %s\n", static_cast<unsigned>(ships.size()), ship->ID(),
           agent ? agent->Name().CString() : "none", target, named ? named->Name().CString() : "none");
    ships.push_back(ship->ID());
}

// The flight's drone (argument 0) and station (argument 1), traced each
// frame from now on where they are in the player's world.
void Mark(KcArgs& args, KcScriptTask&)
{
    const auto* drone = QArgObject<qiSim>(args, 0);
    const auto* station = QArgObject<qiSim>(args, 1);
    if (!drone || !station) {
        return;
    }
    sFlight& flight = Flight();
    flight.m_drone = drone->ID();
    flight.m_station = station->ID();
    KTrace(1, "Flight marks drone %u station %u at %s\n", drone->ID(), station->ID(), station->Name().CString());
    QReturnBool(args, true);
}

// What a saved game must bring back, at the moment named (argument 0): the
// systems the player has been in and the count the sample's script hooks
// keep in the script global named (argument 1), -1 without it.
void Saved(KcArgs& args, KcScriptTask&)
{
    KcString visited;
    KcSetIterator<KcString> it(qcSaveGame::Instance().SystemsVisited());
    for (it.First(); !it.IsDone(); it.Next()) {
        visited += " ";
        visited += it.Current();
    }
    const KcString counter = QArgString(args, 1);
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const int count = !counter.IsEmpty() && globals.Exists(counter) ? globals.Access(counter).m_int : -1;
    KTrace(1, "Flight frame %lu game %s ok hook counter %d visited%s\n", Flight().m_frame,
           QArgString(args, 0).CString(), count, visited.CString());
}

// The sim (argument 0) placed in the world of another (argument 1), off it
// by the offset (arguments 2 to 4).
void Place(KcArgs& args, KcScriptTask&)
{
    auto* sim = QArgObject<KiSim>(args, 0);
    const auto* reference = QArgObject<KiSim>(args, 1);
    KcWorld* world = reference ? reference->World() : nullptr;
    if (!sim || !world || sim->World()) {
        return;
    }
    const KiSim::tPosition offset(QArgFloat(args, 2), QArgFloat(args, 3), QArgFloat(args, 4));
    world->PlaceSim(sim, reference->Position() + offset);
    KTrace(1, "Flight placed %u off %s (%u)\n", sim->ID(), reference->Name().CString(), reference->ID());
    QReturnBool(args, true);
}

// The sim (argument 0) given a size of its own (argument 1): a flight's
// station shrunk to leave room for ships near it.
void SetRadius(KcArgs& args, KcScriptTask&)
{
    auto* sim = QArgObject<KiSim>(args, 0);
    const float radius = QArgFloat(args, 1);
    if (!sim || !(radius > 0)) {
        return;
    }
    KTrace(1, "Flight radius of %s from %g to %g\n", sim->Name().CString(), sim->Radius(), radius);
    sim->SetRadius(radius);
    QReturnBool(args, true);
}

// The ship the loadout built (argument 0) and the rounds it loaded.
void Built(KcArgs& args, KcScriptTask&)
{
    if (auto* ship = QArgObject<qcShip>(args, 0)) {
        TraceLoadoutBuilt(*ship);
        TraceShipRounds(*ship, "loaded");
    }
}

// The rounds of the ship's systems (argument 0) at the moment named
// (argument 1).
void Rounds(KcArgs& args, KcScriptTask&)
{
    if (auto* ship = QArgObject<qcShip>(args, 0)) {
        TraceShipRounds(*ship, QArgString(args, 1).CString());
    }
}

// The frame's lines; the frame's number, from 1, while the player's ship is
// there. The calling task sleeps to the next frame: the script engine gives
// its tasks turns for as long as its time slice lasts.
void Frame(KcArgs& args, KcScriptTask& task)
{
    // The application's seconds, as the script engine times its tasks.
    const float now = static_cast<float>(KnTimeWin32::AppTime() * 0.001);
    task.Sleep(now + next_frame_seconds);
    sFlight& flight = Flight();
    auto* ship = KObjectCast<qcShip>(flight.m_player);
    if (!ship || !ship->World() || now == flight.m_traced) {
        return;
    }
    flight.m_traced = now;
    const unsigned long frame = ++flight.m_frame;
    TracePose(frame, *ship);
    TraceNearestLPoint(frame, *ship);
    if (auto* start = dynamic_cast<KcWorld*>(KcRegistry::Instance().FindInstance(flight.m_start_system))) {
        TraceRoundsInSystem(frame, *start);
    }
    TraceMarked(frame, *ship->World(), flight.m_drone, flight.m_station);
    TracePilot(frame);
    TraceDirector(frame);
    TraceStarmap(frame);
    flight.m_contrails.Trace(frame, *ship->World());
    if (!flight.m_ai_ships.empty()) {
        TraceAIShips(frame, *ship, flight.m_ai_ships);
    }
    QReturnValue(args, static_cast<int>(frame));
}

const qcNativeTable natives{{"Begin", &Begin}, {"Follow", &Follow}, {"Mark", &Mark},
                            {"Saved", &Saved}, {"Place", &Place},   {"SetRadius", &SetRadius},
                            {"Built", &Built}, {"Rounds", &Rounds}, {"Frame", &Frame}};
}  // namespace
