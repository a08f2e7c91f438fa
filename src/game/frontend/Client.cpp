#include "game/frontend/Client.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/core/Ship.h"
#include "game/frontend/NetworkFire.h"
#include "game/frontend/SPMasterScreen.h"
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
#include "game/visuals/VisualEffects.h"

KM_DEFINE_CLASS(qcClient, KcClient);

qcClient::qcClient()
{
    SetInstance(this);
}

namespace
{
const char* const cluster_name = "fellmarch";
// A world left alive commits the player's mission statistics; a world left
// dead drops them.
void FlushPlayerScore()
{
    qcScoreTable* scores = qcScoreTable::Instance();
    const qcShip* ship = qcPlayerPilot::Instance() ? qcPlayerPilot::Instance()->Ship() : nullptr;
    if (!scores || !ship) {
        return;
    }
    if (ship->IsKilled()) {
        scores->CurrentStatistics(ship->ID()).ResetStats();
    } else {
        scores->FlushScore(ship->ID());
    }
}
}  // namespace

KcWorld* qcClient::CreateWorld(const KcString& world_name, const KcString&)
{
    if (!IsNetGame()) {
        return CreateSinglePlayerWorld(world_name);
    }
    KcSubsim::CreateCache();
    KiSim::CreateCache();
    qcSolarSystem* system = new qcSolarSystem();
    system->SetAsActiveWorld();
    if (!system->Load(world_name)) {
        DestroyWorld(system);
        return nullptr;
    }
    return system;
}

// The session's services in the order later ones rely on the earlier.
void qcClient::CreateSession()
{
    qcCapsuleSpace::Create();
    qcCluster::Create();
}

KcWorld* qcClient::CreateSinglePlayerWorld(const KcString& world_name)
{
    CreateSession();
    qcCluster* cluster = qcCluster::Instance();
    if (!cluster->Load(cluster_name)) {
        DestroyWorld(nullptr);
        return nullptr;
    }
    qcDirector::Create();
    qcLog::Create();
    if (const qcObjectives* objectives = qcObjectives::Instance()) {
        objectives->AddToLog();
    }
    if (qcComms* comms = qcComms::Instance()) {
        comms->CreateHeads(qcComms::DM_Flight);
    }
    qcPlayerPilot::Create();
    qcPlayerContactList::Create();
    qcHUD::Create();
    qcVisualEffects::Create();
    qcAsteroidField::Create();
    qcDebrisField::Create();
    KcString normalised;
    const KcString& name = world_name.IsEmpty() ? qcSPMasterScreen::m_start_system : world_name;
    qcSolarSystem* system =
        KcResourceManager::NormaliseRequest(name, normalised) ? cluster->FindSystem(normalised) : nullptr;
    if (!system) {
        DestroyWorld(nullptr);
        return nullptr;
    }
    cluster->SetActiveSystem(system);
    qcDirector::Instance()->ChangeCamera(qcDirector::CAM_Internal);
    cluster->Start();
    return system;
}

// The cluster owns the systems of a game alone, the world among them; the
// session's screen owns its caches.
void qcClient::DestroyWorld(KcWorld* world)
{
    FlushPlayerScore();
    if (!IsNetGame()) {
        DestroySession();
        return;
    }
    KcClient::DestroyWorld(world);
    KiSim::DestroyCache();
    KcSubsim::DestroyCache();
}

// The player's ship goes with its pilot: out of its world first, so that
// the pilot it still holds is never reached once deleted.
void qcClient::DestroySession()
{
    qcVisualEffects::Destroy();
    qcHUD::Destroy();
    qcShip* ship = qcPlayerPilot::Instance() ? qcPlayerPilot::Instance()->Ship() : nullptr;
    if (ship) {
        if (KcWorld* world = ship->World()) {
            world->RemoveSim(ship);
        }
        ship->DetachPilot();
    }
    qcPlayerPilot::Destroy();
    delete ship;
    qcPlayerContactList::Destroy();
    // No conversation outlives the world its speakers were in.
    if (qcComms* comms = qcComms::Instance()) {
        comms->Abort(false);
        comms->DestroyHeads();
    }
    qcLog::Destroy();
    if (qcObjectives* objectives = qcObjectives::Instance()) {
        objectives->RemoveCompleted();
    }
    qcDirector::Destroy();
    if (qcCluster* cluster = qcCluster::Instance()) {
        cluster->Stop();
    }
    qcCluster::Destroy();
    qcCapsuleSpace::Destroy();
    qcAsteroidField::Destroy();
    qcDebrisField::Destroy();
}

void qcClient::Tick()
{
    const bool in_game = IsRunning() && State() == state_in_game;
    if (in_game) {
        if (qcLog* log = qcLog::Instance()) {
            log->Tick();
        }
        if (qcCapsuleSpace* space = qcCapsuleSpace::Instance()) {
            space->PerformJumps();
        }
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
    if (IsNetGame() || !active || active == World()) {
        return false;
    }
    active->Tick();
    return true;
}

// The frame in which another system became active draws nothing: its
// camera and scene are set from the next tick on.
void qcClient::Render(KiSim* viewpoint)
{
    KcWorld* world = KcWorld::ActiveWorld();
    if (State() != state_in_game || !world) {
        return;
    }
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
        director->Apply();
    }
    world->Render(viewpoint);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.Push(KcGraphicsEngine::D_FogEnabled);
    engine.EnableFog(false);
    const bool with_hud =
        (director && (director->CameraFlags() & qiCamera::CF_HUD) != 0) || (hud && hud->IsScoreSheetOpen());
    if (with_hud) {
        DrawHUD();
    }
    if (director) {
        director->RenderOverlay();
    }
    if (!with_hud) {
        RenderComms();
    }
    engine.Pop();
}

// The HUD draws under cameras of its own; the frame keeps the view the world
// was drawn with.
void qcClient::DrawHUD()
{
    qcHUD* hud = qcHUD::Instance();
    if (!hud) {
        return;
    }
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.Push(KcGraphicsEngine::D_TransformGroup);
    hud->Render();
    engine.Pop();
}

void qcClient::RenderComms()
{
    qcComms* comms = qcComms::Instance();
    if (!comms) {
        return;
    }
    const KcGraphicsEngine::sViewport& screen = KcGraphicsEngine::Instance().Viewport();
    if (comms->IsPortraitAvailable()) {
        const int a = screen.m_height / 8;
        comms->RenderPortrait(5, 5, a - 5, a - 5);
        comms->RenderText(a + 5, 5, screen.m_width - 5, screen.m_height);
    } else {
        comms->RenderText(5, 5, screen.m_width - 5, screen.m_height - 20);
    }
}

bool qcClient::IsPlayerSim(KiSim* sim)
{
    return dynamic_cast<qcShip*>(sim) != nullptr;
}

KiSim* qcClient::LocalSim(unsigned server_id) const
{
    const unsigned id = server_id ? ResolveProxyID(server_id) : 0;
    return id ? dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
}

void qcClient::OnFire(unsigned sender, const KcString& weapon, unsigned target, const KcString& target_name)
{
    QFireFromNetwork(LocalSim(sender), weapon, LocalSim(target), target_name);
}

void qcClient::OnSimDestruction(KiSim* sim, unsigned attacker)
{
    KcClient::OnSimDestruction(sim, attacker);
    if (!sim)
        return;
    if (qiSim* game_sim = dynamic_cast<qiSim*>(sim))
        game_sim->SetLastAggressor(attacker);
    sim->Destroy();
}
