// The flight harness: the game's application opening on a screen that makes
// a single-player session on the sample universe, puts the player's ship at
// the start waypoint with a hostile drone ahead, leaves the flying to the
// player pilot's bound keys (its own "Harness." commands are only for what
// has no command of its own: skip, save), has the game's client draw
// the flight (the world through the camera director, the HUD over it) and
// traces what a run's checks need, the event log's events, the director's
// view and where the drone is among them, in "tarn.log". As the story's
// packages would, its settings give the session e-mails and objectives, and
// "Harness.Hail" has a speaker ask the player a question. Its settings may
// place a shipper's cargo pod near the start, for the target display's
// cargo scan.
// Given "--load_game NAME" it loads that saved game as the session starts;
// it traces its AI ships each frame. With
// "player_loadout" set to a preset the player's ship is the loadout's, built
// from the inventory, and stripped back into it as the session ends. Its
// "stars" setting of 0 leaves the systems' skies without stars.
#include "HarnessAIShips.h"
#include "HarnessCargo.h"
#include "HarnessLoadout.h"
#include "HarnessMarkers.h"
#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/Screen.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Config.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/CommandLineParser.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/core/DebugScreen.h"
#include "game/core/Game.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "game/player/EmailStore.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"
#include "game/visuals/StarfieldAvatar.h"
#include "plugins/qflighttrace/FlightTraces.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
const char* const settings_url = "ini:/harness";
const char* const section = "Harness";

// The saved game a run starts from, as the master screen is given one.
KcString g_load_game;

using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;

// The stepping clock: it moves only when the harness steps it, so the same
// script gives the same run whatever the machine's speed.
std::uint64_t g_now = 0;
std::uint64_t SteppingCounter()
{
    return g_now;
}

// What the flight's frames cost in real time, for the performance figures;
// nothing in a run waits on it.
using tRealClock = std::chrono::steady_clock;
struct sTiming
{
    tRealClock::time_point m_first;
    tRealClock::duration m_tick{};
    tRealClock::duration m_render{};
    unsigned long m_frames = 0;
};

double Seconds(tRealClock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

enum eCommand : unsigned
{
    C_Skip,
    C_Save,
    C_Hail,
    C_Count
};

const char* const command_names[C_Count] = {"Harness.Skip", "Harness.Save", "Harness.Hail"};
// The player's scheme and the harness's own keys, which no player is offered.
const char* const harness_scheme = "harness/scheme.ini";

// The flight's frame, for the event log's listener, which has no object.
unsigned long g_frame = 0;

void TraceEvent(const qcLog::sEntry& entry)
{
    KTrace(1, "Harness event frame %lu %u %s\n", g_frame, static_cast<unsigned>(entry.m_event),
           entry.Message().CString());
}

tVector Narrowed(const tPosition& p)
{
    return tVector(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

qiSim* FindNamed(KcWorld& world, const KcString& name)
{
    for (KcCompactArrayIterator<KiSim*> it = world.Sims(); !it.IsDone(); it.Next()) {
        if (it.Current()->Name() == name) {
            return dynamic_cast<qiSim*>(it.Current());
        }
    }
    return nullptr;
}

}  // namespace

// The flight itself: the session, the player's commands, the camera and the
// traces.
class kcFlightHarnessFlight : public KiScreen
{
    KM_DECLARE_CLASS(kcFlightHarnessFlight);

public:
    kcFlightHarnessFlight() = default;
    kcFlightHarnessFlight(const kcFlightHarnessFlight&) = delete;
    kcFlightHarnessFlight& operator=(const kcFlightHarnessFlight&) = delete;
    ~kcFlightHarnessFlight() override { EndSession(); }

    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override;
    void Render() override;
    void OnMessage(KcPtr<KmBase> message) override;

private:
    bool StartSession();
    static void MakeSessionRecords();
    static void DeleteSessionRecords();
    void AddStoryRecords() const;
    void MakeFactions();
    bool PlaceShips();
    qcShip* CreatePlayerShip();
    void EndSession();
    void TracePose() const;
    void Skip() const;
    void Save() const;
    void Hail();
    void EndAnsweredHail();
    void TraceSavedState(const char* what, bool done) const;

    KcINIFile m_settings;
    qcClient* m_p_client = nullptr;
    qcShip* m_p_ship = nullptr;
    unsigned m_drone = 0;
    unsigned m_loadout_ship = 0;
    unsigned m_waypoint = 0;
    unsigned m_start_system = 0;
    unsigned m_hail = 0;
    std::vector<unsigned> m_ai_ships;
    unsigned long m_frame = 0;
    bool m_started = false;
    bool m_loading = false;
    sTiming m_timing;
    qcLog::tListener m_previous_listener = nullptr;
    std::uint64_t m_step = 0;
};
KM_DEFINE_CLASS(kcFlightHarnessFlight, KiScreen);

void kcFlightHarnessFlight::OnActivate()
{
    bool found = false;
    if (!KLoadObjectTemplate(settings_url, m_settings, found) || !found) {
        KTrace(0, "Harness settings %s missing\n", settings_url);
        Game()->RequestQuit();
        return;
    }
    m_step = static_cast<std::uint64_t>(m_settings.Integer(section, "step_milliseconds", 33)) * 1000000u;
    g_now = 0;
    KnTimeWin32::SetCounterSource(&SteppingCounter);
    KSRand(static_cast<unsigned>(m_settings.Integer(section, "seed", 1)));
    // Without stars the sky is the backdrop's flat colour alone.
    if (m_settings.Integer(section, "stars", 1) == 0) {
        qcStarfieldAvatar::m_bright_star_count = 0;
        qcStarfieldAvatar::m_high_quality = false;
    }
    for (unsigned i = 0; i < C_Count; ++i) {
        KcInputMapper::Instance().Register(ID(), command_names[i], i,
                                           KcInputMapper::event_pressed | KcInputMapper::event_released);
    }
    m_previous_listener = qcLog::SetListener(&TraceEvent);
    KcLocalisedText::Instance().Add(m_settings.String(section, "text", KcString()));
}

void kcFlightHarnessFlight::OnDeactivate()
{
    if (m_timing.m_frames > 0) {
        KTrace(1, "Harness timing %lu frames in %.3f s, ticks %.3f s, renders %.3f s\n", m_timing.m_frames,
               Seconds(tRealClock::now() - m_timing.m_first), Seconds(m_timing.m_tick), Seconds(m_timing.m_render));
    }
    KcInputMapper::Instance().UnregisterRecipient(ID());
    EndSession();
    KcLocalisedText::Instance().Remove(m_settings.String(section, "text", KcString()));
    qcLog::SetListener(m_previous_listener);
    KnTimeWin32::SetCounterSource(nullptr);
}

// In the master screen's order: the geography flags emptied, the session's
// records made, then the saved game loaded over them.
bool kcFlightHarnessFlight::StartSession()
{
    qcSaveGame::Instance().ResetGeography();
    MakeSessionRecords();
    AddStoryRecords();
    MakeFactions();
    if (!MakeHarnessCargo()) {
        return false;
    }
    qcSPMasterScreen::m_start_system = m_settings.String(section, "start_system", KcString());
    qcSPMasterScreen::m_start_waypoint = m_settings.String(section, "start_waypoint", KcString());
    if (!g_load_game.IsEmpty()) {
        const bool loaded = qcSaveGame::Instance().LoadGame(g_load_game);
        TraceSavedState("loaded", loaded);
        if (!loaded) {
            return false;
        }
    }
    m_p_client = new qcClient;
    if (!m_p_client->InitialiseSinglePlayer()) {
        return false;
    }
    const tRealClock::time_point load = tRealClock::now();
    m_p_client->Start();
    m_p_client->Tick();
    m_p_client->Tick();
    if (m_p_client->State() != KcClient::state_in_game) {
        return false;
    }
    KTrace(1, "Harness load %.3f s\n", Seconds(tRealClock::now() - load));
    KTrace(1, "Harness start system %s active\n", qcCluster::Instance()->ActiveSystem()->Name().CString());
    if (!PlaceShips()) {
        return false;
    }
    return true;
}

// What a saved game holds besides the universe's tables, and comms, in
// flight's display mode as the flight screen sets it.
void kcFlightHarnessFlight::MakeSessionRecords()
{
    KcSubsim::CreateCache();
    KiSim::CreateCache();
    qcObjectives::Create();
    qcInventory::Create();
    qcLoadout::Create();
    qcEmailStore::Create();
    qcComms::Create()->SetDisplayMode(qcComms::DM_Flight);
    qcScoreTable::Create();
}

void kcFlightHarnessFlight::DeleteSessionRecords()
{
    qcScoreTable::Destroy();
    qcComms::Destroy();
    qcEmailStore::Destroy();
    qcLoadout::Destroy();
    qcInventory::Destroy();
    qcObjectives::Destroy();
    KiSim::DestroyCache();
    KcSubsim::DestroyCache();
}

// The settings' e-mails (sender, subject and body keys, urgency) and
// objectives; a saved game loaded after them replaces them.
void kcFlightHarnessFlight::AddStoryRecords() const
{
    for (unsigned i = 0;; ++i) {
        const KcString body = m_settings.NumberedString(section, "email_body", i, KcString());
        if (body.IsEmpty()) {
            break;
        }
        qcEmail email(m_settings.NumberedString(section, "email_sender", i, KcString()),
                      m_settings.NumberedString(section, "email_subject", i, KcString()), body,
                      m_settings.NumberedInteger(section, "email_urgent", i, 0) != 0);
        qcEmailStore::Instance()->Add(email);
    }
    for (unsigned i = 0;; ++i) {
        const KcString key = m_settings.NumberedString(section, "objective", i, KcString());
        if (key.IsEmpty()) {
            break;
        }
        qcObjectives::Instance()->Add(key);
    }
}

void kcFlightHarnessFlight::MakeFactions()
{
    qcFactions* factions = qcFactions::Create();
    KcArray<qcFaction*> made;
    for (unsigned i = 0;; ++i) {
        const KcString name = m_settings.NumberedString(section, "faction", i, KcString());
        if (name.IsEmpty()) {
            break;
        }
        made.Add(factions->CreateFaction(name, m_settings.NumberedInteger(section, "allegiance", i, 0)));
    }
    // The shipper trades with everyone.
    const KcString shipper = m_settings.String(section, "shipper_faction", KcString());
    if (!shipper.IsEmpty()) {
        factions->CreateFaction(shipper, m_settings.Integer(section, "shipper_allegiance", 0));
    }
    // The settings' factions are at war with each other.
    for (qcFaction* one : made) {
        for (qcFaction* other : made) {
            if (one != other) {
                one->SetFeeling(other->FactionID(), -1);
            }
        }
    }
}

bool kcFlightHarnessFlight::PlaceShips()
{
    qcSolarSystem* system = qcCluster::Instance()->ActiveSystem();
    qiSim* waypoint = FindNamed(*system, qcSPMasterScreen::m_start_waypoint);
    m_p_ship = CreatePlayerShip();
    auto* drone = dynamic_cast<qcShip*>(KiSim::Create(m_settings.String(section, "drone", KcString())));
    if (!waypoint || !m_p_ship || !drone) {
        delete m_p_ship;
        delete drone;
        m_p_ship = nullptr;
        return false;
    }
    const KcGenericVector<float> offset = m_settings.Vector(section, "start_offset", KcGenericVector<float>(0, 0, 0));
    const tPosition start = waypoint->Position() + tPosition(offset.x, offset.y, offset.z);
    system->PlaceSim(m_p_ship, start);
    const KcGenericVector<float> ahead = m_settings.Vector(section, "drone_offset", KcGenericVector<float>(0, 0, 0));
    system->PlaceSim(drone, start + tPosition(ahead.x, ahead.y, ahead.z));
    qcFactions* factions = qcFactions::Instance();
    m_p_ship->SetFaction(factions->FindFaction(m_settings.NumberedString(section, "faction", 0, KcString())));
    drone->SetFaction(factions->FindFaction(m_settings.NumberedString(section, "faction", 1, KcString())));
    // Linked first, so that the pilot's own choice of weapon takes the links;
    // the loadout links its own.
    if (m_loadout_ship == 0) {
        m_p_ship->LinkWeapons();
    }
    m_p_ship->AttachPilot(qcPlayerPilot::Instance());
    m_ai_ships = PlaceHarnessAIShips(m_settings, section, *system, *waypoint, m_p_ship, drone);
    if (!PlaceHarnessMarkers(m_settings, section, *system, *waypoint)) {
        return false;
    }
    m_drone = drone->ID();
    m_waypoint = waypoint->ID();
    m_start_system = system->ID();
    KTrace(1, "Harness ship %u drone %u station %u at %s\n", m_p_ship->ID(), m_drone, m_waypoint,
           waypoint->Name().CString());
    return true;
}

qcShip* kcFlightHarnessFlight::CreatePlayerShip()
{
    const int preset = m_settings.Integer(section, "player_loadout", 0);
    if (preset == 0) {
        return dynamic_cast<qcShip*>(KiSim::Create(m_settings.String(section, "player_ship", KcString())));
    }
    qcShip* ship = CreateHarnessLoadoutShip(preset);
    m_loadout_ship = ship ? ship->ID() : 0;
    return ship;
}

void kcFlightHarnessFlight::EndSession()
{
    if (m_p_client) {
        // Before the world deletes the ship; a ship destroyed gives nothing back.
        if (auto* ship = KObjectCast<qcShip>(m_loadout_ship)) {
            StripHarnessLoadoutShip(*ship);
        }
        m_loadout_ship = 0;
        m_p_client->Terminate();
        delete m_p_client;
        m_p_client = nullptr;
        m_p_ship = nullptr;
    }
    qcFactions::Destroy();
    DeleteSessionRecords();
}

void kcFlightHarnessFlight::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->ID() == KmInputButton::m_KmInputButton_id) {
        const auto* button = static_cast<const KmInputButton*>(message.Get());
        if (button->Command() < C_Count) {
            const bool pressed = (button->Event() & KcInputMapper::event_pressed) != 0;
            if (button->Command() == C_Skip && pressed) {
                Skip();
            }
            if (button->Command() == C_Save && pressed) {
                Save();
            }
            if (button->Command() == C_Hail && pressed) {
                Hail();
            }
            KTrace(1, "Harness frame %lu %s %s\n", m_frame, command_names[button->Command()], pressed ? "down" : "up");
        }
    }
    KiScreen::OnMessage(message);
}

// The session starts in the first tick, not in the activation, which the
// load's own progress ticks would deliver again. Those ticks keep the clock
// going but are not frames of the flight. The clock moves only here, so the
// load's frame-rate limit, which waits on it, would hold every progress
// tick after the first: the harness's steps pace the load instead.
void kcFlightHarnessFlight::Tick()
{
    g_now += m_step;
    if (m_loading) {
        Game()->SetFrameRateLimit(0);
        return;
    }
    g_frame = ++m_frame;
    if (!m_started) {
        m_started = true;
        m_loading = true;
        const bool started = StartSession();
        m_loading = false;
        if (!started) {
            KTrace(0, "Harness session failed\n");
            Game()->RequestQuit();
        }
        return;
    }
    if (!m_p_client) {
        return;
    }
    const tRealClock::time_point start = tRealClock::now();
    if (m_timing.m_frames++ == 0) {
        m_timing.m_first = start;
    }
    m_p_client->Tick();
    EndAnsweredHail();
    m_timing.m_tick += tRealClock::now() - start;
}

void kcFlightHarnessFlight::Render()
{
    if (!m_p_client || !m_p_ship) {
        return;
    }
    const tRealClock::time_point start = tRealClock::now();
    m_p_client->Render(nullptr);
    m_timing.m_render += tRealClock::now() - start;
    TracePose();
    TraceDirector(m_frame);
    TraceStarmap(m_frame);
    if (!m_ai_ships.empty()) {
        TraceAIShips(m_frame, *m_p_ship, m_ai_ships);
    }
}

void kcFlightHarnessFlight::TracePose() const
{
    KcWorld* world = m_p_ship->World();
    ::TracePose(m_frame, *m_p_ship);
    TraceNearestLPoint(m_frame, *m_p_ship);
    if (auto* start = dynamic_cast<KcWorld*>(KcRegistry::Instance().FindInstance(m_start_system))) {
        TraceRoundsInSystem(m_frame, *start);
    }
    const auto* drone = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(m_drone));
    if (drone && drone->World() == world) {
        const tVector at_drone = Narrowed(drone->Position() - world->GraphicsFocus());
        KTrace(1, "Harness drone frame %lu at %g %g %g hit points %g\n", m_frame, at_drone.x, at_drone.y, at_drone.z,
               drone->HitPoints());
    }
    TracePilot(m_frame);
    const auto* waypoint = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(m_waypoint));
    if (waypoint && waypoint->World() == world) {
        const tVector at_waypoint = Narrowed(waypoint->Position() - world->GraphicsFocus());
        KTrace(1, "Harness waypoint frame %lu at %g %g %g radius %g\n", m_frame, at_waypoint.x, at_waypoint.y,
               at_waypoint.z, waypoint->Radius());
    }
}

// As the director's skip command: the tunnel rides in progress end.
void kcFlightHarnessFlight::Skip() const
{
    if (qcCapsuleSpace* space = qcCapsuleSpace::Instance()) {
        space->Skip();
    }
}

// The game saved in the settings' slot under their name, as the front end's
// save command will.
void kcFlightHarnessFlight::Save() const
{
    const KcString name = m_settings.String(section, "save_name", KcString());
    const auto slot = static_cast<unsigned>(m_settings.Integer(section, "save_slot", 0));
    const bool saved = !name.IsEmpty() && qcSaveGame::Instance().SaveGame(slot, name);
    TraceSavedState("saved", saved);
}

// What a saved game must bring back: the systems the player has been in and
// the count the sample's script hooks keep in a script global.
void kcFlightHarnessFlight::TraceSavedState(const char* what, bool done) const
{
    KcString visited;
    const KcSet<KcString>& systems = qcSaveGame::Instance().SystemsVisited();
    KcSetIterator<KcString> it(systems);
    for (it.First(); !it.IsDone(); it.Next()) {
        visited += " ";
        visited += it.Current();
    }
    const KcString counter = m_settings.String(section, "hook_counter", KcString());
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const int count = !counter.IsEmpty() && globals.Exists(counter) ? globals.Access(counter).m_int : -1;
    KTrace(1, "Harness frame %lu game %s %s hook counter %d visited%s\n", m_frame, what, done ? "ok" : "failed", count,
           visited.CString());
}

// The settings' speaker asks their question with their responses, in a
// conversation the harness owns; refused while comms holds another.
void kcFlightHarnessFlight::Hail()
{
    qcComms* comms = qcComms::Instance();
    qcConversation* conversation = comms ? comms->CreateConversation(ID(), false) : nullptr;
    if (!conversation || !conversation->Begin()) {
        if (conversation) {
            conversation->End();
        }
        KTrace(1, "Harness frame %lu hail refused\n", m_frame);
        return;
    }
    m_hail = conversation->ID();
    for (unsigned i = 0;; ++i) {
        const KcString text = m_settings.NumberedString(section, "hail_response_text", i, KcString());
        if (text.IsEmpty()) {
            break;
        }
        conversation->AddResponse(text, m_settings.NumberedString(section, "hail_response_phrase", i, KcString()), -1);
    }
    conversation->Ask(0, m_settings.String(section, "hail_speaker", KcString()),
                      m_settings.String(section, "hail_phrase", KcString()));
    KTrace(1, "Harness frame %lu hail\n", m_frame);
}

// Once the player's answer has been said the hail's story is over.
void kcFlightHarnessFlight::EndAnsweredHail()
{
    const qcComms* comms = qcComms::Instance();
    auto* hail = dynamic_cast<qcConversation*>(KcRegistry::Instance().FindInstance(m_hail));
    if (!hail || !comms || hail != comms->CurrentConversation(ID())) {
        m_hail = 0;
        return;
    }
    if (hail->Response() != 0 && hail->Queue().empty() && !comms->IsBusy()) {
        KTrace(1, "Harness frame %lu hail answered %u\n", m_frame, hail->Response());
        m_hail = 0;
        hail->End();
    }
}

// The harness's screen: the flight under the developer's overlays, pushed
// last as the space-flight screen will.
class kcFlightHarnessScreen : public KcScreenOverlayManager
{
    KM_DECLARE_CLASS(kcFlightHarnessScreen);

public:
    void OnActivate() override
    {
        if (Overlays().Count() != 0) {
            KcScreenOverlayManager::OnActivate();
            return;
        }
        Push(new kcFlightHarnessFlight);
        Push(new qcDebugScreen);
    }
};
KM_DEFINE_CLASS(kcFlightHarnessScreen, KcScreenOverlayManager);

// The game's application opening on the harness's screen.
class kcFlightHarnessApp : public qcGame
{
    KM_DECLARE_CLASS(kcFlightHarnessApp);

public:
    void PreInitialise() override
    {
        qcGame::PreInitialise();
        KcCommandLineParser parser;
        parser.AddStringParam("load_game", "lg", &g_load_game, KcString());
        parser.Parse(CommandLine());
    }
    bool Initialise(void* window) override
    {
        if (!qcGame::Initialise(window)) {
            return false;
        }
        // Before the first frame, so that the pointer keeps what the devices
        // report from the start; the configuration keeps naming the player's
        // scheme, so that a later run starts as this one did.
        const KcString players = KcInputMapper::m_input_scheme_ini;
        KcInputMapper::Instance().LoadScheme(harness_scheme);
        KcInputMapper::m_input_scheme_ini = players;
        KcConfig::Instance().SetValue("KcInputMapper", "input_scheme_ini", players);
        KcString version;
        QVersionString(version);
        KTrace(1, "Harness running orrery2 %s\n", version.CString());
        SetScreen("kcFlightHarnessScreen");
        return true;
    }
};
KM_DEFINE_CLASS(kcFlightHarnessApp, qcGame);
