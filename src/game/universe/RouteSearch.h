#pragma once

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/universe/Cluster.h"

// The fewest jumps out of a system, round by round. In each round every
// route that grew in the last takes the clean exits of its last point: the
// first in the route's own place, each further one as a new route after all
// the others. A system is passed once a route ending in it has taken its
// exits. The route chosen into a system starts nearest the traveller, the
// first such in place order.
// Routes are parent links, never copies. A route is not followed when it
// reaches a point some route reached in an earlier round, nor when one of
// this round reached it from a start no farther and lies before it: unless a
// gate leads into a system reached in the same round, that one is chosen
// wherever this one would be. So a point holds at most one route per start
// distance.
class qcRouteSearch
{
public:
    using tRoute = qcCluster::tRoute;

    // The starts in their order; each start is a route of one point.
    qcRouteSearch(const tRoute& starts, const qiSim* traveller);

    // Rounds until a jump reaches the system or no route grows.
    void Reach(const qcSolarSystem& target);
    // One round; true when one of its jumps lands in the target (null for
    // none). Whether any route grew is Grew().
    bool TakeRound(const qcSolarSystem* target);
    bool Grew() const { return m_grew; }

    // The chosen route ending in the system; empty when none does.
    tRoute BestInto(const qcSolarSystem& system) const;
    // The systems the routes end in, each once.
    std::vector<const qcSolarSystem*> EndSystems() const;

private:
    struct sStep
    {
        qcLagrangePointWaypoint* m_p_point;
        int m_parent;
        double m_start_distance;
        // The route's place; -1 once another has taken it over.
        int m_place;
        unsigned m_round;
        // The previous route that reached the same point in the same round.
        int m_same_point;
    };
    struct sReached
    {
        unsigned m_round;
        int m_last;
    };

    void CleanExits(const qcLagrangePointWaypoint& point, tRoute& exits);
    void Follow(int parent, qcLagrangePointWaypoint& point, unsigned place);
    bool IsBeaten(const sReached& reached, double distance, unsigned place);
    void Add(int parent, qcLagrangePointWaypoint& point, double distance, unsigned place);

    const qiSim* m_p_traveller;
    std::vector<sStep> m_steps;
    // The route in each place, -1 for none.
    std::vector<int> m_places;
    std::unordered_map<const qcLagrangePointWaypoint*, sReached> m_reached;
    std::unordered_set<const qcSolarSystem*> m_passed;
    std::unordered_set<const qcLagrangePointWaypoint*> m_listed;
    unsigned m_round = 0;
    bool m_grew = false;
};
