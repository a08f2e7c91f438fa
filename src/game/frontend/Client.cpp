/*
 * Runs a game session for the player: builds the world behind the loading screen, ticks it, draws
 * it and tears it down. CreateWorld takes one chain of load steps through a counting and a loading
 * pass; a step that returns false ends the chain, and DestroySession then clears up, as it does
 * for DestroyWorld at a normal end. Render chooses by the client's state between a message, the
 * loading screen and the game. The parts of a session are singletons, so the order in which they
 * are made and destroyed matters.
 */
#include "game/frontend/Client.h"

#include "engine/app/ScriptableBindings.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/utils/ScratchMemory.h"
#include "game/core/DebugFont.h"
#include "game/core/Ship.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/NetworkFire.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/ScriptHooks.h"
#include "game/hud/Camera.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/SimField.h"
#include "game/universe/SolarSystem.h"
#include "game/visuals/PlanetProperties.h"
#include "game/visuals/SceneryAvatars.h"
#include "game/visuals/VisualEffects.h"

#include <cmath>

KM_DEFINE_CLASS(qcClient, KcClient);

// These switches can be set through the properties below, and RenderGame reads them every frame.
bool qcClient::m_render_world = true;
bool qcClient::m_render_headup = true;
bool qcClient::m_render_director = true;
KcArray<KcString> qcClient::m_preload_sims;

KM_BEGIN_PROPERTIES(qcClient)
KM_STATIC_PROPERTY(qcClient::m_render_world, "render_world", KtBool),
    KM_STATIC_PROPERTY(qcClient::m_render_headup, "render_headup", KtBool),
    KM_STATIC_PROPERTY(qcClient::m_render_director, "render_director", KtBool),
    KM_STATIC_PROPERTY(qcClient::m_preload_sims, "preload_sims", KtStringArray), KM_END_PROPERTIES(qcClient, KcClient);

namespace
{
typedef KcGraphicsEngine E;

const char* const cluster_name = "fellmarch";
const char* const message_font = "font:/fonts/ocrb_18pt";
const char* const ldsi_text = "csv:/text/ldsi";
// The status messages' and the loading screen's words.
const char* const client_text = "csv:/text/frontend";

// A world left alive commits the player's mission statistics; a world left
// dead drops them.
void FlushPlayerScore()
{
    qcScoreTable* scores = qcScoreTable::Instance();
    const qcShip* ship = qcPlayerPilot::Instance() ? qcPlayerPilot::Instance()->Ship() : nullptr;
    // The statistics are kept by the ship's ID, so without a ship there is nothing to commit or
    // drop.
    if (!scores || !ship) {
        return;
    }
    if (ship->IsKilled()) {
        scores->CurrentStatistics(ship->ID()).ResetStats();
    } else {
        scores->FlushScore(ship->ID());
    }
}

template<class T>
bool Make()
{
    // Turns a Create that returns nothing into a load step. It reports success, since a false
    // would end the chain.
    T::Create();
    return true;
}

bool Purge()
{
    KcResourceManager::Instance().Purge();
    return true;
}

// Fog off for what is drawn over the world.
template<class F>
void WithoutFog(F draw)
{
    // Push and Pop put the fog back as it was, on or off. What draw pushes it must also pop, or
    // this Pop would take the wrong entry.
    E& engine = E::Instance();
    engine.Push(E::D_FogEnabled);
    engine.EnableFog(false);
    draw();
    engine.Pop();
}
}  // namespace

qcClient::qcClient() : m_p_message_font(QLoadDebugFont(message_font))
{
    SetInstance(this);
    // Added with the client and not with a world, because Render shows status messages while there
    // is no world yet.
    KcLocalisedText::Instance().Add(client_text);
}

qcClient::~qcClient()
{
    KcLocalisedText::Instance().Remove(client_text);
    QReleaseDebugFont(m_p_message_font);
    qcLoadingScreen::ReleaseResources();
}

// A load that fails part way undoes what it made, so the next one starts
// from idle.
KcWorld* qcClient::CreateWorld(const KcString& world_name, const KcString&)
{
    qcLoadingScreen::Begin();
    qcSolarSystem* system = nullptr;
    bool loaded = true;
    // Both passes go through the same steps, so a step added to a Run method is counted without a
    // separate total to keep up to date.
    for (qcLoadingScreen::eState pass : {qcLoadingScreen::LS_Counting, qcLoadingScreen::LS_Loading}) {
        qcLoadingScreen::BeginPass(pass);
        loaded = RunLoadSteps(world_name, system);
        // Comes before the test, so that the bindings are resumed after a failed pass as well.
        KcScriptableBindings::Instance().Resume();
        if (!loaded) {
            break;
        }
    }
    if (!loaded) {
        // The session may be only partly made here; DestroySession tests the instances it calls
        // into.
        DestroySession();
        qcLoadingScreen::End();
        qcLoadingScreen::ReleaseResources();
        return nullptr;
    }
    qcLoadingScreen::FillBar();
    qcLoadingScreen::End();
    // Started only once every step has succeeded and the loading screen has ended.
    qcCluster::Instance()->Start();
    return system;
}

bool qcClient::RunLoadSteps(const KcString& world_name, qcSolarSystem*& system)
{
    // The order is one of need: the system is looked up in the cluster loaded first, and the
    // scripts run once the player exists and the system is active. The first group to fail stops
    // the rest.
    return RunClusterSteps() && RunPlayerSteps() && RunSystemSteps(world_name, system) && RunScriptSteps() &&
           qcLoadingScreen::Step("Setting camera", [] {
               // Focused before the first tick, whose cull would otherwise
               // take every sim the scripts made for far from the origin.
               qcDirector::Instance()->ChangeCamera(qcDirector::CAM_Internal);
               qcDirector::Instance()->FocusWorldOnPlayer();
               return true;
           });
}

bool qcClient::RunClusterSteps()
{
    typedef qcLoadingScreen L;
    // Each object is made before the step that uses it: the cluster before its Load, the log
    // before the objectives are added to it.
    return L::Step("Purging resources", Purge) && L::Step("Loading planet properties", Make<qcPlanetProperties>) &&
           L::Step("Creating planets avatar", Make<qcPlanetsAvatar>) &&
           L::Step("Creating clouds", Make<qcCloudAvatar>) && L::Step("Creating capsule space", Make<qcCapsuleSpace>) &&
           L::Step("Loading stellar cluster", Make<qcCluster>) &&
           L::Step(nullptr, [] { return qcCluster::Instance()->Load(cluster_name); }) &&
           L::Step("Creating director", Make<qcDirector>) && L::Step("Creating log", Make<qcLog>) &&
           L::Step(nullptr, [] {
               // The objectives are not made here and may be absent. They outlast a session, which
               // removes only the completed ones, so those still open are entered in each new log.
               if (const qcObjectives* objectives = qcObjectives::Instance()) {
                   objectives->AddToLog();
               }
               return true;
           });
}

bool qcClient::RunPlayerSteps()
{
    typedef qcLoadingScreen L;
    return L::Step("Preloading sims",
                   [] {
                       PreloadSims();
                       return true;
                   }) &&
           L::Step("Loading comms heads",
                   [] {
                       // The comms also outlast the session; only the heads are made here, and
                       // DestroySession destroys them.
                       if (qcComms* comms = qcComms::Instance()) {
                           comms->CreateHeads(qcComms::DM_Flight);
                       }
                       return true;
                   }) &&
           L::Step("Creating player", Make<qcPlayerPilot>) &&
           L::Step("Creating contact list", Make<qcPlayerContactList>) &&
           L::Step("Loading cockpit", Make<qcCockpitAvatar>) && L::Step("Creating HUD", Make<qcHUD>) &&
           L::Step("Loading visual effects", Make<qcVisualEffects>) &&
           L::Step("Loading asteroids", Make<qcAsteroidField>) && L::Step("Loading debris", Make<qcDebrisField>) &&
           L::Step("Loading LDSI text", [] {
               // Paired with the Remove at the start of DestroySession.
               KcLocalisedText::Instance().Add(ldsi_text);
               return true;
           });
}

bool qcClient::RunSystemSteps(const KcString& world_name, qcSolarSystem*& system)
{
    typedef qcLoadingScreen L;
    const auto find = [&] {
        KcString normalised;
        // An empty world name means the start system. A name that cannot be normalised, or that
        // the cluster does not know, leaves system null and fails the step, and CreateWorld then
        // returns null.
        const KcString& name = world_name.IsEmpty() ? qcSPMasterScreen::m_start_system : world_name;
        system = KcResourceManager::NormaliseRequest(name, normalised) ? qcCluster::Instance()->FindSystem(normalised)
                                                                       : nullptr;
        return system != nullptr;
    };
    // The lookup stands before the activation, so a system that was not found ends the chain
    // before SetActiveSystem could be given null.
    return L::Step("Purging resources", Purge) &&
           L::Step("Purging scratch",
                   [] {
                       KcScratchMemory::Instance().Purge();
                       return true;
                   }) &&
           L::Step(nullptr, find) && L::Step("Activating system", [&] {
               qcCluster::Instance()->SetActiveSystem(system);
               return true;
           });
}

// A network game's start is its package's; a game alone starts by the
// "Space" hooks round the act's script.
bool qcClient::RunScriptSteps()
{
    typedef qcLoadingScreen L;
    if (IsNetGame()) {
        return L::Step("Running net client scripts", [this] {
            KcArgs none;
            CallScript("ClientMain", none);
            return true;
        });
    }
    // Makes a load step out of a hook's key. The key is captured by value because the step runs
    // after this outer lambda has returned.
    const auto hooks = [](const char* key) {
        return [key] {
            QRunScriptHooks("Space", key);
            return true;
        };
    };
    return L::Step("Running enter space scripts", hooks("enter")) &&
           L::Step("Running act script",
                   [] {
                       KcArgs args;
                       KcScriptEngine::Instance().CallFunction(qcSPMasterScreen::ActSpaceScript(), args);
                       return true;
                   }) &&
           L::Step("Restoring states",
                   [] {
                       // States come back after the act's script has run and before the final
                       // hooks, which therefore see them restored.
                       KcScriptEngine::Instance().RestoreAllStates();
                       return true;
                   }) &&
           L::Step("Running final setup scripts", hooks("final_setup"));
}

// Called from a lambda that captures nothing, so it has to stay static. An empty list preloads
// nothing.
void qcClient::PreloadSims()
{
    for (const KcString& url : m_preload_sims) {
        KiSim::Preload(url);
    }
}

// The cluster owns the systems, the world among them; the session's screen
// owns the caches.
void qcClient::DestroyWorld(KcWorld*)
{
    // Comes first because it needs the pilot and the ship, which DestroySession deletes.
    FlushPlayerScore();
    if (IsNetGame()) {
        EndNetworkGame();
    } else {
        // The exit scripts run while the session still stands, so they can reach the player and
        // the world.
        QRunScriptHooks("Space", "exit");
    }
    // Halted after the exit scripts and before the teardown, so that no task runs on among deleted
    // objects.
    KcScriptEngine::Instance().HaltAllTasks();
    DestroySession();
    // A world never drawn still had the loading screen's resources.
    qcLoadingScreen::ReleaseResources();
    // Comes last, when the session has let go of what it was using.
    KcResourceManager::Instance().Purge();
}

// A dedicated server this machine started stops with the game, unless the
// server goes on to its next game.
void qcClient::EndNetworkGame()
{
    KcArgs none;
    if (!ServerRequestCycling()) {
        KcScriptEngine::Instance().CallFunction("qMultiplay.ServerAppTerminate", none);
    }
    CallScript("ClientExit", none);
}

// The player's ship goes with its pilot: out of its world first, so that
// the pilot it still holds is never reached once deleted.
void qcClient::DestroySession()
{
    KcLocalisedText::Instance().Remove(ldsi_text);
    qcVisualEffects::Destroy();
    // No conversation outlives the world its speakers were in.
    if (qcComms* comms = qcComms::Instance()) {
        // The conversation is ended before the heads it may be showing are destroyed.
        comms->Abort(false);
        comms->DestroyHeads();
    }
    qcHUD::Destroy();
    qcCockpitAvatar::Destroy();
    // Fetched while the pilot exists, as the pilot is the way to the ship; the local pointer then
    // serves for the delete below.
    qcShip* ship = qcPlayerPilot::Instance() ? qcPlayerPilot::Instance()->Ship() : nullptr;
    if (ship) {
        // The ship may be in no world, in which case there is nothing to leave.
        if (KcWorld* world = ship->World()) {
            world->RemoveSim(ship);
        }
        // Done before the pilot is destroyed. The ship itself goes after the pilot, so neither is
        // left pointing at the other while it is deleted.
        ship->DetachPilot();
    }
    qcPlayerPilot::Destroy();
    delete ship;
    qcPlayerContactList::Destroy();
    qcLog::Destroy();
    if (qcObjectives* objectives = qcObjectives::Instance()) {
        // Open objectives stay for the next session, whose load adds them to its log.
        objectives->RemoveCompleted();
    }
    qcDirector::Destroy();
    if (qcCluster* cluster = qcCluster::Instance()) {
        // Stopped before it is destroyed. The world goes with it, so a pointer to the world must
        // not be used after this.
        cluster->Stop();
    }
    qcCluster::Destroy();
    qcCapsuleSpace::Destroy();
    qcCloudAvatar::Destroy();
    qcPlanetsAvatar::Destroy();
    qcPlanetProperties::Destroy();
    qcAsteroidField::Destroy();
    qcDebrisField::Destroy();
}

void qcClient::Tick()
{
    // Read once, so the steps after KcClient::Tick follow the state this tick began in, even if
    // that call changes it.
    const bool in_game = IsRunning() && State() == state_in_game;
    if (in_game) {
        if (qcLog* log = qcLog::Instance()) {
            log->Tick();
        }
        // Jumps come before the cluster's part, which reads the active system, so a change of
        // system counts in the same tick.
        if (qcCapsuleSpace* space = qcCapsuleSpace::Instance()) {
            space->PerformJumps();
        }
        // The casts give both fields one type for the list; either may be null.
        for (qiSimField* field : {static_cast<qiSimField*>(qcAsteroidField::Instance()),
                                  static_cast<qiSimField*>(qcDebrisField::Instance())}) {
            if (field) {
                field->Tick();
            }
        }
        if (qcCluster* cluster = qcCluster::Instance()) {
            cluster->Tick();
            if (TickJumpedToSystem(*cluster)) {
                return;
            }
        }
    }
    KcClient::Tick();
    if (qcPlayerContactList* contacts = qcPlayerContactList::Instance(); in_game && contacts) {
        contacts->Update(KnTimeWin32::GameDeltaTimeSeconds());
    }
    if (qcComms* comms = qcComms::Instance(); in_game && comms) {
        comms->Tick();
    }
}

// The engine's session ticks the world it made, which a jump leaves among the
// cluster's quiet systems: the active one ticks in its place.
bool qcClient::TickJumpedToSystem(const qcCluster& cluster) const
{
    qcSolarSystem* active = cluster.ActiveSystem();
    // World() is the system CreateWorld returned. After a start in system A and a jump to B, the
    // active system is B and World() is still A, so B is ticked here. Before a jump the two are
    // equal, and false leaves the tick to the engine.
    if (IsNetGame() || !active || active == World()) {
        return false;
    }
    active->Tick();
    return true;
}

// In game the director's camera is the view; a frame that draws nothing
// keeps the last one.
void qcClient::Render(KiSim* viewpoint)
{
    // The game view returns before the pixel camera is set, since the director supplies its
    // camera; the states below draw flat on the screen.
    if (State() == state_in_game) {
        RenderGame(viewpoint);
        return;
    }
    E::Instance().SetPixelCamera();
    switch (State()) {
    case state_disconnected: RenderMessage("mp_client_not_connected"); return;
    case state_handshake: RenderMessage("mp_client_connected"); return;
    case state_world_to_create:
    case state_creating_world: DisplayLoadingScreen(); return;
    case state_world_created:
        // A network game keeps these resources, because FirstFrameReady may go on showing the
        // loading screen until the player has a ship.
        if (!IsNetGame()) {
            qcLoadingScreen::ReleaseResources();
        }
        return;
    case state_rejected: RenderMessage("mp_client_rejected"); return;
    default: return;
    }
}

void qcClient::DisplayLoadingScreen() const
{
    qcLoadingScreen::Display(IsNetGame(), PackageName(), WorldName());
}

// The frame in which another system became active draws nothing: its
// camera and scene are set from the next tick on.
void qcClient::RenderGame(KiSim* viewpoint)
{
    // The active world and not World(), which after a jump is still the system the game began in.
    KcWorld* world = KcWorld::ActiveWorld();
    if (!FirstFrameReady() || !world) {
        return;
    }
    // Storing the new ID makes the pause exactly one frame long. With 7 stored and 12 active, this
    // frame stores 12 and returns; the next finds them equal and draws.
    if (world->ID() != m_rendered_world) {
        m_rendered_world = world->ID();
        return;
    }
    qcDirector* director = qcDirector::Instance();
    qcHUD* hud = qcHUD::Instance();
    if (director) {
        director->Tick();
    }
    if (hud) {
        hud->RenderWorld();
    }
    if (director) {
        // Comes after the HUD's pass and directly before the world is drawn, so that the
        // director's camera is the one in force.
        director->Apply();
    }
    if (m_render_world && !m_blackout) {
        world->Render(viewpoint);
    }
    // An open score sheet brings up the HUD even under a camera without CF_HUD. The value says
    // that the HUD is due, not that it was drawn: with m_render_headup off it stays true, and the
    // comms below are left out as well.
    const bool with_hud =
        (director && (director->CameraFlags() & qiCamera::CF_HUD) != 0) || (hud && hud->IsScoreSheetOpen());
    if (with_hud && m_render_headup && !m_blackout) {
        WithoutFog(DrawHUD);
    }
    // Not subject to the blackout, so the overlay still shows over a world that is not drawn.
    if (m_render_director) {
        WithoutFog([&] {
            if (director) {
                director->RenderOverlay();
            }
            if (!with_hud) {
                RenderComms();
            }
        });
    }
}

// A network game's world waits for the player's ship; a game that ended
// before it began disconnects.
bool qcClient::FirstFrameReady()
{
    // Once m_first_frame is cleared, each later frame passes straight through. A game played alone
    // never waits.
    if (!IsNetGame() || !m_first_frame) {
        return true;
    }
    if (!IsGameEnded()) {
        const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
        // Only a pilot without a ship holds the frame back; with no pilot at all the wait is over.
        if (pilot && !pilot->Ship()) {
            DisplayLoadingScreen();
            return false;
        }
    }
    qcLoadingScreen::ReleaseResources();
    m_first_frame = false;
    // Tested again after the release, so that a game already ended also frees the loading screen
    // before it disconnects.
    if (IsGameEnded()) {
        OnDisconnect();
        return false;
    }
    return true;
}

// The HUD draws under cameras of its own; the frame keeps the view the world
// was drawn with.
void qcClient::DrawHUD()
{
    qcHUD* hud = qcHUD::Instance();
    if (!hud) {
        return;
    }
    E& engine = E::Instance();
    engine.Push(E::D_TransformGroup);
    hud->Render();
    engine.Pop();
}

void qcClient::RenderComms()
{
    qcComms* comms = qcComms::Instance();
    if (!comms) {
        return;
    }
    const E::sViewport& screen = E::Instance().Viewport();
    if (comms->IsPortraitAvailable()) {
        // The portrait's size follows the screen's height. On a 1024 by 768 viewport a is 96, so
        // the portrait is given 5, 5, 91, 91 and the text begins at x 101.
        const int a = screen.m_height / 8;
        comms->RenderPortrait(5, 5, a - 5, a - 5);
        comms->RenderText(a + 5, 5, screen.m_width - 5, screen.m_height);
    } else {
        comms->RenderText(5, 5, screen.m_width - 5, screen.m_height - 20);
    }
}

void qcClient::RenderMessage(const KcString& key) const
{
    // Without the font no message is drawn.
    if (!m_p_message_font) {
        return;
    }
    E& engine = E::Instance();
    engine.SetPixelState();
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetColour(0.5f, 1.0f, 0.0f);
    const KcString text = KcLocalisedText::String(key);
    float width = 0;
    float height = 0;
    m_p_message_font->GetTextSize(text, width, height);
    const E::sViewport& screen = engine.Viewport();
    // Centred, then rounded down to a whole pixel so that the glyphs stay aligned. On a screen
    // 1024 wide, a text 101 wide gives 512 - 50.5 = 461.5, and so 461.
    const float x = std::floor(static_cast<float>(screen.m_width) / 2 - width / 2);
    const float y = std::floor(static_cast<float>(screen.m_height) / 2 - height / 2);
    engine.DrawText(KcPoint<float>(x, y), text, m_p_message_font, E::AL_Left);
}

bool qcClient::IsPlayerSim(KiSim* sim)
{
    // A null sim, or one that is not a ship, fails the cast and gives false. Cargo pods are ships
    // by class, so they are ruled out by type.
    const qcShip* ship = dynamic_cast<qcShip*>(sim);
    return ship && ship->Type() != qiSim::T_CargoPod;
}

KiSim* qcClient::LocalSim(unsigned server_id) const
{
    // An ID of 0 stands for no sim, both as given and as resolved. An instance that is not a sim
    // fails the cast, so the caller gets null in each of these cases.
    const unsigned id = server_id ? ResolveProxyID(server_id) : 0;
    return id ? dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}

void qcClient::OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name)
{
    // The IDs are the server's and mean nothing locally until they are resolved. Either sim may
    // come out null and is passed on as such.
    QFireFromNetwork(LocalSim(sender), weapon, LocalSim(target), target_name);
}
