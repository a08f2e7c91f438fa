/*
 * Grows routes through Lagrange points one jump per round. Each route is an index into m_steps,
 * which is only ever appended to, so parent links stay valid; m_places holds the routes still
 * alive, in order of preference. TakeRound asks CleanExits where a route can go, Follow decides
 * whether the jump is worth keeping, and Add records it. After the rounds, BestInto and EndSystems
 * read the result from m_places.
 */
#include "game/universe/RouteSearch.h"

#include <algorithm>

#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"

namespace
{
// The square is enough, as distances are only compared. With no traveller all starts tie at 0, and
// place order alone decides.
double StartDistance(const KiSim& start, const qiSim* traveller)
{
    if (!traveller) {
        return 0;
    }
    const KcGenericVector<double> d = start.Position() - traveller->Position();
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
}  // namespace

qcRouteSearch::qcRouteSearch(const tRoute& starts, const qiSim* traveller) : m_p_traveller(traveller)
{
    for (qcLagrangePointWaypoint* start : starts) {
        m_reached[start] = sReached{0, -1};
        Add(-1, *start, StartDistance(*start, traveller), static_cast<unsigned>(m_places.size()));
    }
}

void qcRouteSearch::Reach(const qcSolarSystem& target)
{
    // At least one round is taken on each call. The loop ends because a point reached in an
    // earlier round is not followed again, so in time no route grows.
    while (!TakeRound(&target) && m_grew) {
    }
}

bool qcRouteSearch::TakeRound(const qcSolarSystem* target)
{
    // The routes to extend carry the old number, while those added below carry the new one and
    // wait for the next round.
    const unsigned round = m_round++;
    const auto count = static_cast<unsigned>(m_places.size());
    bool found = false;
    m_grew = false;
    tRoute exits;
    for (unsigned place = 0; place < count; ++place) {
        const int step = m_places[place];
        if (step < 0 || m_steps[static_cast<unsigned>(step)].m_round != round) {
            continue;
        }
        // Refers to the point itself and not to the step, so it stays valid when m_steps
        // reallocates in Follow.
        qcLagrangePointWaypoint& last = *m_steps[static_cast<unsigned>(step)].m_p_point;
        CleanExits(last, exits);
        for (unsigned k = 0; k < exits.Count(); ++k) {
            found = found || qcSolarSystem::Of(*exits[k]) == target;
            // The first exit takes over the route's place, which stays empty if Follow turns that
            // exit down. A route without exits keeps its place and can still be chosen as an end.
            if (k == 0) {
                m_places[place] = -1;
            }
            Follow(step, *exits[k], k == 0 ? place : static_cast<unsigned>(m_places.size()));
        }
        // Marked only after the route has taken its exits, yet within the round, so routes in
        // later places can no longer enter this system.
        m_passed.insert(qcSolarSystem::Of(last));
    }
    return found;
}

// Every destination in another system than the point's and in none passed,
// each once, in the point's order; none unless the point leads out.
void qcRouteSearch::CleanExits(const qcLagrangePointWaypoint& point, tRoute& exits)
{
    exits.Clear(false);
    m_listed.clear();
    const qcSolarSystem* system = qcSolarSystem::Of(point);
    if (!point.IsInterstellar() || !qcCluster::IsUsable(point, m_p_traveller)) {
        return;
    }
    for (qcLagrangePointWaypoint* destination : point.Destinations()) {
        const qcSolarSystem* leads_to = destination ? qcSolarSystem::Of(*destination) : nullptr;
        if (leads_to && leads_to != system && m_passed.count(leads_to) == 0 && m_listed.insert(destination).second) {
            exits.Add(destination);
        }
    }
}

void qcRouteSearch::Follow(int parent, qcLagrangePointWaypoint& point, unsigned place)
{
    // The new place is used up even if the route is then dropped, so later exits still go behind
    // it.
    if (place == m_places.size()) {
        m_places.push_back(-1);
    }
    const double distance = m_steps[static_cast<unsigned>(parent)].m_start_distance;
    const auto found = m_reached.try_emplace(&point, sReached{m_round, -1});
    // A point first reached in an earlier round keeps that round's number and fails the first
    // test, as this way to it is longer.
    if (found.first->second.m_round == m_round && !IsBeaten(found.first->second, distance, place)) {
        Add(parent, point, distance, place);
    }
}

// Drops the routes of this round at the point that the new one beats.
bool qcRouteSearch::IsBeaten(const sReached& reached, double distance, unsigned place)
{
    for (int other = reached.m_last; other >= 0; other = m_steps[static_cast<unsigned>(other)].m_same_point) {
        sStep& step = m_steps[static_cast<unsigned>(other)];
        if (step.m_place < 0) {
            continue;
        }
        const auto at = static_cast<unsigned>(step.m_place);
        if (step.m_start_distance <= distance && at < place) {
            return true;
        }
        // A later find can lie in an earlier place. Say the route in place 0 has exits A and B and
        // puts B in place 2; if the route in place 1 then has B as its first exit and starts no
        // farther away, it empties place 2. When neither route is both no farther and earlier,
        // both stay.
        if (distance <= step.m_start_distance && place < at) {
            m_places[at] = -1;
            step.m_place = -1;
        }
    }
    return false;
}

void qcRouteSearch::Add(int parent, qcLagrangePointWaypoint& point, double distance, unsigned place)
{
    sReached& reached = m_reached[&point];
    const auto index = static_cast<int>(m_steps.size());
    m_steps.push_back(sStep{&point, parent, distance, static_cast<int>(place), m_round, reached.m_last});
    reached.m_last = index;
    if (place == m_places.size()) {
        m_places.push_back(-1);
    }
    m_places[place] = index;
    // Starts have no parent and do not count as growth.
    m_grew = m_grew || parent >= 0;
}

qcRouteSearch::tRoute qcRouteSearch::BestInto(const qcSolarSystem& system) const
{
    int best = -1;
    for (const int step : m_places) {
        if (step < 0 || qcSolarSystem::Of(*m_steps[static_cast<unsigned>(step)].m_p_point) != &system) {
            continue;
        }
        // Strictly less, so the earliest place wins a tie.
        if (best < 0 || m_steps[static_cast<unsigned>(step)].m_start_distance <
                            m_steps[static_cast<unsigned>(best)].m_start_distance) {
            best = step;
        }
    }
    tRoute route;
    // The parent links lead from the end back to the start, hence the reversal below.
    for (int at = best; at >= 0; at = m_steps[static_cast<unsigned>(at)].m_parent) {
        route.Add(m_steps[static_cast<unsigned>(at)].m_p_point);
    }
    std::reverse(route.begin(), route.end());
    return route;
}

std::vector<const qcSolarSystem*> qcRouteSearch::EndSystems() const
{
    std::vector<const qcSolarSystem*> systems;
    for (const int step : m_places) {
        const qcSolarSystem* system =
            step >= 0 ? qcSolarSystem::Of(*m_steps[static_cast<unsigned>(step)].m_p_point) : nullptr;
        if (system && std::find(systems.begin(), systems.end(), system) == systems.end()) {
            systems.push_back(system);
        }
    }
    return systems;
}
