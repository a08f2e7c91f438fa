#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/script/ScriptEngine.h"
#include "engine/world/Subsim.h"
#include "game/core/CoreTesting.h"
#include "game/core/SaveGame.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

// The system's Lagrange point of the name; a failure, and null, when it has
// none.
inline qcLagrangePointWaypoint* KFindLagrangePoint(qcCluster& cluster, qcSolarSystem& system, const char* name)
{
    for (qcLagrangePointWaypoint* point : *cluster.LagrangePoints(&system))
        if (point->Name() == name)
            return point;
    ADD_FAILURE() << name;
    return nullptr;
}

// The sample universe's cluster "fellmarch", running, with capsule space and
// the prototype caches of sims and subsims, as in a game, while it lives (a
// gun finds its projectile only in the cache); the saved game's geography is
// cleared before and after.
// Test suites that include it define TARN_UNIVERSE_CONTENT.
class SampleCluster
{
public:
    SampleCluster()
    {
        Forget();
        KiSim::CreateCache();
        KcSubsim::CreateCache();
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        m_p_space = qcCapsuleSpace::Create();
        m_p_cluster = qcCluster::Create();
        EXPECT_TRUE(m_p_cluster->Load("fellmarch"));
        m_p_cluster->Start();
    }
    ~SampleCluster()
    {
        qcCluster::Destroy();
        qcCapsuleSpace::Destroy();
        // A stopped cluster leaves the script engine paused.
        KcScriptEngine::Instance().Resume();
        Forget();
        KPurgeTestResources();
    }
    SampleCluster(const SampleCluster&) = delete;
    SampleCluster& operator=(const SampleCluster&) = delete;

    // "kestrel", "lumen" or "morrow", active or not.
    qcSolarSystem& System(const char* name) const
    {
        qcSolarSystem* system = m_p_cluster->FindSystem(KcString("map:/geog/fellmarch/") + name);
        EXPECT_NE(system, nullptr) << name;
        return *system;
    }
    qcLagrangePointWaypoint* Point(const char* system, const char* name) const
    {
        return KFindLagrangePoint(*m_p_cluster, System(system), name);
    }
    // The way the jump tests take, kestrel's gate to lumen, and where it
    // leads.
    qcLagrangePointWaypoint* KestrelGate() const { return Point("kestrel", "kestrel_lumen_gate"); }
    qcLagrangePointWaypoint* LumenGate() const { return Point("lumen", "lumen_kestrel_gate"); }
    // The offset in the point's axes from it.
    static KiSim::tPosition AtPoint(const qiSim& point, const KcGenericVector<float>& offset)
    {
        const KcGenericVector<float> world = point.ToWorldFrame(offset);
        return point.Position() + KiSim::tPosition(world.x, world.y, world.z);
    }
    // A target 20 km ahead of lumen's gate for jumps from kestrel, never
    // culled; the system owns it.
    qiSim* PlaceMarkerPastLumenGate() const
    {
        qiSim* marker = new qcGeography;
        marker->SetSimFlag(KiSim::sim_non_cullable);
        System("lumen").PlaceSim(marker, AtPoint(*LumenGate(), KcGenericVector<float>(0, 0, 20000)));
        return marker;
    }
    // One client tick: the active system, one inactive system in turn, then
    // the capsule jumps.
    void Tick() const
    {
        if (qcSolarSystem* active = m_p_cluster->ActiveSystem())
            active->Tick();
        m_p_cluster->Tick();
        m_p_space->PerformJumps();
    }
    qcCapsuleSpace& Space() const { return *m_p_space; }

private:
    static void Forget()
    {
        KiSim::DestroyCache();
        KcSubsim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
    }

    KcTemplateFolder m_templates;
    qcCapsuleSpace* m_p_space = nullptr;
    qcCluster* m_p_cluster = nullptr;
};

// The jump tests' world: a session and its clock over the running sample
// cluster, with kestrel, lumen, kestrel's gate to lumen and lumen's gate it
// leads to.
class SampleJump
{
protected:
    GameSession m_session;
    GameClock m_clock;
    SampleCluster m_cluster;
    qcSolarSystem* m_p_kestrel = &m_cluster.System("kestrel");
    qcSolarSystem* m_p_lumen = &m_cluster.System("lumen");
    qcLagrangePointWaypoint* m_p_gate = m_cluster.KestrelGate();
    qcLagrangePointWaypoint* m_p_exit = m_cluster.LumenGate();
};
