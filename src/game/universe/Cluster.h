#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"
#include "game/core/Singleton.h"

class KcINIFile;
class qiSim;
class qcLagrangePointWaypoint;
class qcSolarSystem;
class qcCapsuleSpaceSystem;

// The navigable cluster: its star systems and capsule space, which of them
// is the active engine world, the labels of the cluster map, and the
// Lagrange points joined into jump routes between and within systems.
class qcCluster : public KcObject, public qcSingleton<qcCluster>
{
    KM_DECLARE_CLASS(qcCluster);

public:
    using qcSingleton::Create;
    using tRoute = KcCompactArray<qcLagrangePointWaypoint*>;

    struct sLabel
    {
        KcGenericVector<float> m_coords;
        KcString m_text;
    };

    qcCluster();
    qcCluster(const qcCluster&) = delete;
    qcCluster& operator=(const qcCluster&) = delete;
    ~qcCluster() override;

    // Loads every system of the cluster's section of the cluster file, adds
    // capsule space and joins the Lagrange points. False, with nothing
    // loaded, when the file, the section or every "system" key is missing.
    bool Load(const KcString& cluster);

    // The active system by its exact name, else the first inactive system
    // whose name ends with name.
    qcSolarSystem* FindSystem(const KcString& name) const;
    // Whether the system is one of the cluster's, active or not.
    bool HoldsSystem(const qcSolarSystem& system) const;
    // The old active system goes quiet; the new one becomes the engine's
    // active world and is visited. Null leaves the engine's world as it is;
    // a system the cluster does not hold changes nothing.
    void SetActiveSystem(qcSolarSystem* system);
    void Start();
    void Stop();
    // One inactive system in turn gets a full tick; the others keep time.
    void Tick();

    bool IsRunning() const { return m_running; }
    const KcCompactArray<qcSolarSystem*>& InactiveSystems() const { return m_inactive_systems; }
    qcSolarSystem* ActiveSystem() const { return m_p_active_system; }
    qcCapsuleSpaceSystem* CapsuleSpaceSystem() const { return m_p_capsule_space_system; }
    const KcArray<sLabel>& MapLabels() const { return m_map_labels; }
    // The system's Lagrange points in its sim-list order; null for none.
    const tRoute* LagrangePoints(const qcSolarSystem* system) const;

    // The points to jump through next on the way from one sim to another:
    // in one system a local pair when it pays (else none); between systems
    // the entry and exit of the first interstellar jump. False when the two
    // cannot be joined.
    bool GetLPointRoute(const qiSim* from, const qiSim* to, qcLagrangePointWaypoint*& entry,
                        qcLagrangePointWaypoint*& exit, bool skip_visited) const;
    // One point per jump, fewest jumps first, starting at the usable point
    // nearest the traveller; empty when there is no route.
    tRoute FullLPointRoute(const qcSolarSystem* from, const qcSolarSystem* to, const qiSim* traveller,
                           bool skip_visited) const;
    void NextInterstellarLPointForRoute(const qcSolarSystem* from, const qcSolarSystem* to, const qiSim* traveller,
                                        qcLagrangePointWaypoint*& entry, qcLagrangePointWaypoint*& exit,
                                        bool skip_visited) const;
    bool AreDirectlyConnected(const qcSolarSystem& first, const qcSolarSystem& second) const;
    // Every system the first is directly connected to, found in one search.
    void DirectConnections(const qcSolarSystem& first, KcSet<const qcSolarSystem*>& connected) const;
    // Whether the traveller (null for none) may use the point.
    static bool IsUsable(const qcLagrangePointWaypoint& point, const qiSim* traveller);

    // The shortening a local jump must bring to be worth queueing for.
    static float m_lp_queueing_distance_equiv;

private:
    static KcString ClusterFile();
    void LoadSystems(const KcArray<KcString>& paths, const KcINIFile& ini, const KcString& cluster);
    void LoadLabels(const KcINIFile& ini, const KcString& cluster);
    void ConnectLagrangePoints();
    // The partner found for each pair of systems, kept while joining.
    struct sPartner
    {
        const qcSolarSystem* m_p_destination;
        const qcSolarSystem* m_p_system;
        qcLagrangePointWaypoint* m_p_point;
    };

    void ConnectPoint(qcSolarSystem& system, qcLagrangePointWaypoint& point, KcArray<sPartner>& partners) const;
    qcLagrangePointWaypoint* PointLeadingTo(qcSolarSystem& destination, const qcSolarSystem& system,
                                            KcArray<sPartner>& partners) const;

    void NearestLocalLPoint(const qiSim& traveller, qcLagrangePointWaypoint*& point, float& distance) const;
    bool CheckForLocalLPoints(const qiSim& from, const qiSim& to, qcLagrangePointWaypoint*& entry,
                              qcLagrangePointWaypoint*& exit) const;
    tRoute GetInterstellarLPForSystem(const qcSolarSystem& system, const qiSim* traveller) const;
    static void SkipVisited(tRoute& route);
    void DeleteSystems();

    bool m_running = false;
    KcCompactArray<qcSolarSystem*> m_inactive_systems;
    unsigned m_tick_index = 0;
    qcSolarSystem* m_p_active_system = nullptr;
    qcCapsuleSpaceSystem* m_p_capsule_space_system = nullptr;
    KcArray<sLabel> m_map_labels;
    KcMap<const qcSolarSystem*, tRoute> m_lagrange_points;
};

template<>
qcCluster* qcSingleton<qcCluster>::m_p_instance;
