/*
 * Turns the events of a hosted game into calls of script functions, and builds and tears down the
 * world that game is played in. The handlers for ships pass the sim's id through CallForShip to
 * CallPackageFunction, which runs a function only when the package exports it. CreateWorld sets up
 * shared services before it loads the star system, and DestroyWorld removes them after the system
 * is deleted. RestartWorld joins the two and may change the package and world names in between, so
 * its order of steps matters.
 */
#include "game/frontend/Server.h"

#include <memory>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/core/GameVersion.h"
#include "game/core/Ship.h"
#include "game/frontend/NetworkFire.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"

KM_DEFINE_CLASS(qcServer, KcServer);

namespace
{
// An instance that is no sim gives null as well, so callers have a single result to test.
KiSim* FindSim(unsigned id)
{
    return dynamic_cast<KiSim*>(KcRegistry::Instance().FindInstance(id));
}

// The services a server's game keeps while its world lives, the cluster
// loaded; a cluster that does not load leaves the system on its own.
void CreateServices(const KcString& cluster_name)
{
    KcResourceManager::Instance().Purge();
    KcSubsim::CreateCache();
    KiSim::CreateCache();
    qcFactions::Create();
    qcCapsuleSpace::Create();
    qcCluster::Create()->Load(cluster_name);
    qcScoreTable::Create();
}

// In the reverse of their making; the factions outlive the world.
void DestroyServices()
{
    // These two go first because CreateWorld makes them last, after CreateServices.
    qcPlayerContactList::Destroy();
    qcPlayerPilot::Destroy();
    // When a system fails to load, this stop comes without a start, since CreateWorld starts the
    // cluster only after a successful load.
    if (qcCluster* cluster = qcCluster::Instance())
        cluster->Stop();
    qcCluster::Destroy();
    qcCapsuleSpace::Destroy();
    qcScoreTable::Destroy();
    KiSim::DestroyCache();
    KcSubsim::DestroyCache();
    KcResourceManager::Instance().Purge();
}
}  // namespace

bool qcServer::CallPackageFunction(const char* function, KcArgs& args) const
{
    if (!KcPackage::IsValidName(m_package_name))
        return false;
    KcPackage* package = KcPackage::Load(m_package_name);
    if (!package)
        return false;
    std::uint32_t value = 0;
    bool native = false;
    const bool exported = package->LookupFunction(function, value, native);
    // The count is given back before the call below, which finds the function by its name and not
    // through this pointer. A count already at zero is not lowered further.
    if (package->RefCount() != 0)
        package->DecRefNoDelete();
    // With package "duel" and function "ServerMain" the engine is asked for "duel.ServerMain".
    return exported && KcScriptEngine::Instance().CallFunction(m_package_name + "." + function, args);
}

void qcServer::CallForShip(const char* function, KiSim* sim) const
{
    // The cast turns away a null sim too, so the id is read only from a ship.
    if (!dynamic_cast<qcShip*>(sim))
        return;
    KcArgs args;
    args.Add(sim->ID());
    CallPackageFunction(function, args);
}

bool qcServer::IsPlayerSim(KiSim* sim)
{
    return dynamic_cast<qcShip*>(sim) != nullptr;
}

bool qcServer::IsOpponentSim(KiSim* sim, KiSim* other)
{
    qcShip* ship = dynamic_cast<qcShip*>(sim);
    if (!ship || !dynamic_cast<qcShip*>(other))
        return false;
    const unsigned aggressor = ship->LastAggressor(false);
    // If ship 7 was last hit by 9, sim 9 is its opponent and 12 is not; if its aggressor is 7
    // itself, it has none.
    return aggressor == other->ID() && aggressor != ship->ID();
}

void qcServer::OnPlayerEnter(KiSim* sim)
{
    CallForShip("ServerPlayerEnter", sim);
}

void qcServer::OnPlayerLeave(KiSim* sim)
{
    CallForShip("ServerPlayerLeave", sim);
}

void qcServer::OnPlayerKilled(KiSim* sim)
{
    CallForShip("ServerPlayerKilled", sim);
}

void qcServer::OnUserMessage(const unsigned id, unsigned type, const KcString& data)
{
    // The string lives for the call alone: a handle the script keeps finds
    // nothing afterwards.
    const auto text = std::make_unique<KcScriptString>(data);
    KcArgs args;
    args.Add(id);
    args.Add(type);
    args.Add(text->Handle());
    CallPackageFunction("ServerOnUserMessage", args);
}

void qcServer::OnSimUpdatesSent(KiSim* sim)
{
    if (qcAIPilot* pilot = qcAIPilot::Of(sim))
        pilot->ClearAutoPilotCommandFlags();
}

KcString qcServer::QueryKey() const
{
    return QServerListKey();
}

void qcServer::OnFire(unsigned sender_id, const KcString& weapon_name, unsigned target_id, const KcString& target_name)
{
    QFireFromNetwork(FindSim(sender_id), weapon_name, FindSim(target_id), target_name);
}

KcWorld* qcServer::CreateWorld(const KcString& name)
{
    // Kept before anything can fail, so a restart asks for this world again even if it does not
    // load now.
    m_world_name = name;
    CreateServices(m_cluster_name);
    qcSolarSystem* system = new qcSolarSystem();
    qcPlayerPilot::Create();
    qcPlayerContactList::Create();
    system->SetAsActiveWorld();
    if (!system->Load(name)) {
        // No longer the active world once deleted.
        delete system;
        DestroyServices();
        return nullptr;
    }
    qcCluster::Instance()->SetActiveSystem(system);
    KcArgs args;
    // The script's main function runs with the system already set in the cluster, but before the
    // cluster starts.
    CallPackageFunction("ServerMain", args);
    KcScriptEngine::Instance().RestoreAllStates();
    qcCluster::Instance()->Start();
    SetGameName("orrery2");
    KcString version;
    QVersionString(version);
    SetGameVersion(version);
    return system;
}

void qcServer::DestroyWorld(KcWorld* world)
{
    // CreateWorld returns null with its services already destroyed, so a null world has nothing to
    // undo.
    if (!world)
        return;
    KcArgs args;
    // "ServerExit" still finds its world; then the tasks are halted, so that none runs on while
    // the system is being deleted.
    CallPackageFunction("ServerExit", args);
    KcScriptEngine::Instance().HaltAllTasks();
    delete world;
    DestroyServices();
}

void qcServer::RestartWorld()
{
    KcWorld* old = World();
    SetWorld(nullptr, m_world_name);
    DestroyWorld(old);
    // The names change only once the old world is gone: "ServerExit" has to reach the package that
    // ran the game, and "ServerMain" the next one.
    if (IsCycling()) {
        GetNextCycleInfo(m_package_name, m_world_name);
        SetNextCycle();
    }
    // A copy, because CreateWorld assigns its parameter to m_world_name and would otherwise be
    // handed that same string.
    const KcString name = m_world_name;
    SetWorld(CreateWorld(name), name);
}

void qcServer::CalculateScores() const
{
    qcScoreTable* table = qcScoreTable::Instance();
    if (!table)
        return;
    for (unsigned id : PlayerList()) {
        const qcScoreTable::cStats& stats = table->CurrentStatistics(id);
        const KiSim* sim = FindSim(id);
        // The name comes from the sim, so a player without one is left out of the trace.
        if (!sim)
            continue;
        KTrace(3, "** Stats for player \"%s\"\n", sim->Name().CString());
        KTrace(3, "kills %d\n", stats.m_kill_count);
        KTrace(3, "shots %d\n", static_cast<int>(stats.m_shots_fired));
        KTrace(3, "missiles %d\n", static_cast<int>(stats.m_missiles_fired));
        KTrace(3, "shots on target %d\n", static_cast<int>(stats.m_shots_hit));
        KTrace(3, "missiles on target %d\n", static_cast<int>(stats.m_missiles_hit));
    }
}

unsigned qcServer::FindLastAttacker(KiSim* sim)
{
    qcShip* ship = dynamic_cast<qcShip*>(sim);
    return ship ? ship->LastAggressor(false) : 0;
}

void qcServer::OnEndGame()
{
    KcArgs args;
    CallPackageFunction("ServerOnEndGame", args);
}

void qcServer::OnUpdateScores()
{
    KcArgs args;
    CallPackageFunction("ServerOnUpdateScores", args);
}
