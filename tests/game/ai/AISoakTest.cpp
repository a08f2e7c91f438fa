// A seeded soak of whole orders: the sample drones under AI pilots in
// kestrel, short of its gate to lumen, at war in two factions, given random
// orders of every agent on each other, on stations with ports, on a local
// pair of Lagrange points and on a marker in lumen, reached through the
// gate's queue; some are thrown through the pair by their capsule drives
// while they fly, and the docked are let go again. Nothing crashes, every
// position stays finite, and once the orders are purged every pilot is idle,
// every jump is done and no point holds a queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/CoreTesting.h"
#include "game/systems/Capacitor.h"
#include "game/systems/DockPort.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Factions.h"
#include "game/universe/LagrangePoint.h"
#include "support/SampleClusterTesting.h"

namespace
{
typedef qcAITarget::cData tData;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

constexpr unsigned drones = 60;
constexpr unsigned stations = 4;
constexpr unsigned ticks = 20000;
// Orders are given until then; the rest of the run lets the last ones and
// the jumps end once the orders are purged.
constexpr unsigned order_ticks = 19000;
constexpr unsigned jump_interval = 40;
constexpr unsigned replace_odds = 20;
constexpr unsigned undock_interval = 300;
constexpr unsigned queue_interval = 50;
constexpr float space = 8000;
// The middle of the drones' space, in the gate's axes from it.
constexpr float behind_gate = 40000;
constexpr float leash = 5000;
// The drones' hatch and the stations' ports, compatible.
constexpr unsigned hatch = 1;
constexpr unsigned station_port = 3;

class AISoakTest : public ::testing::Test, protected SampleJump
{
protected:
    void SetUp() override
    {
        qcFactions::Create();
        m_sides[0] = qcFactions::Instance()->CreateFaction("navy", 1);
        m_sides[1] = qcFactions::Instance()->CreateFaction("raiders", 2);
        m_sides[0]->SetFeeling(m_sides[1]->FactionID(), -1);
        m_sides[1]->SetFeeling(m_sides[0]->FactionID(), -1);
    }
    void TearDown() override
    {
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcFactions::Destroy();
    }

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_random); }
    unsigned Below(std::size_t count)
    {
        return std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(count) - 1)(m_random);
    }
    // In the gate's axes from it.
    tPosition AtGate(const tVector& offset) const { return SampleCluster::AtPoint(*m_p_gate, offset); }
    tPosition Place()
    {
        return AtGate(tVector(Uniform(-space, space), Uniform(-space, space), Uniform(-space, space) - behind_gate));
    }
    // In kestrel, followed wherever it goes.
    template<class T>
    T* Add(T* sim, const tPosition& position)
    {
        sim->SetSimFlag(KiSim::sim_non_cullable);
        m_p_kestrel->PlaceSim(sim, position);
        return sim;
    }

    static void AddPort(qiSim& sim, unsigned type, const tVector& position)
    {
        qcDockPort* port = new qcDockPort();
        port->SetType(type);
        port->SetPosition(position);
        sim.AddSubsim(port);
    }

    // A capsule jump advances only while the player's ship is in the system
    // it leaves or enters: it waits in kestrel beside the gate, out of the
    // drones' way. The marker lies ahead of lumen's gate from kestrel.
    void PlacePlayerAndMarker()
    {
        qcShip* player = Add(new qcShip(), AtGate(tVector(20000, 0, -8000)));
        player->AttachPilot(qcPlayerPilot::Instance());
        m_p_marker = m_cluster.PlaceMarkerPastLumenGate();
    }
    void PlaceStations()
    {
        for (unsigned i = 0; i < stations; ++i) {
            qiSim* station = Add(MakeTarget(qiSim::T_Station), Place());
            station->SetRadius(40);
            station->SetDockingPriority(100);
            AddPort(*station, station_port, tVector(0, 0, 50));
            AddPort(*station, station_port, tVector(0, 0, -50));
            m_stations.push_back(station->ID());
        }
    }
    // A local pair, each leading to the other.
    void PlacePoints()
    {
        qcLagrangePointWaypoint* one = Add(new qcLagrangePointWaypoint(), AtGate(tVector(-space, 0, -behind_gate)));
        qcLagrangePointWaypoint* other = Add(new qcLagrangePointWaypoint(), AtGate(tVector(space, 0, -behind_gate)));
        one->AddDestination(other);
        other->AddDestination(one);
        one->SetDestination(0);
        other->SetDestination(0);
        m_points = {one, other};
    }
    bool PlaceDrones()
    {
        for (unsigned i = 0; i < drones; ++i) {
            qcShip* drone = dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/drone"));
            if (!drone)
                return false;
            unsigned missiles = 0;
            unsigned weapons = 0;
            drone->CountWeapons(missiles, weapons);
            if (!drone->CapsuleDrive() || weapons == 0) {
                delete drone;
                return false;
            }
            Add(drone, Place());
            drone->SetFaction(m_sides[i % 2]);
            AddPort(*drone, hatch, tVector(0, 0, 25));
            drone->AttachPilot(new qcAIPilot());
            m_drones.push_back(drone->ID());
        }
        return true;
    }

    unsigned AnyDrone() { return m_drones[Below(m_drones.size())]; }
    const KcObject* AnyTarget()
    {
        const unsigned choice = Below(4);
        if (choice == 0)
            return KObjectCast<KcObject>(m_stations[Below(m_stations.size())]);
        if (choice == 1)
            return m_points[Below(m_points.size())];
        if (choice == 2)
            return m_p_marker;
        return KObjectCast<KcObject>(AnyDrone());
    }

    // One order of any agent, on a target of its kind.
    void GiveOrder(qcAIPilot& pilot)
    {
        const qcShip* ship = pilot.Ship();
        const KcObject* drone = KObjectCast<KcObject>(AnyDrone());
        if (!drone || drone == ship)
            return;
        const auto station = KObjectCast<KcObject>(m_stations[Below(m_stations.size())]);
        static const unsigned modes[] = {0, 0x4, 0x8, 0x10, 0x20, 0x40};
        tData data;
        switch (static_cast<qcAIOrder::eAgent>(1 + Below(7))) {
        case qcAIOrder::A_Formate:
            data = qcAIServices::DefaultFormate(ship, drone);
            data.SetLocalTargetVector(tVector(Uniform(-300, 300), 0, -150));
            pilot.AddOrder(qcAIOrder("Formate", data, qcAIOrder::A_Formate, 0));
            break;
        case qcAIOrder::A_Approach:
            pilot.AddOrder(
                qcAIOrder("Approach", qcAIServices::DefaultApproach(ship, AnyTarget()), qcAIOrder::A_Approach, 0));
            break;
        case qcAIOrder::A_Dock:
            data.SetTargetSim(station ? station->ID() : 0);
            pilot.AddOrder(qcAIOrder("Dock", data, qcAIOrder::A_Dock, 0));
            break;
        case qcAIOrder::A_Flee:
            pilot.AddOrder(
                qcAIOrder("Flee", qcAIServices::DefaultFlee(KObjectCast<qiSim>(drone)), qcAIOrder::A_Flee, 0));
            break;
        case qcAIOrder::A_Attack:
            data = qcAIServices::DefaultAttack(drone);
            data.SetOrderFlags(modes[Below(std::size(modes))] | Below(2));
            pilot.AddOrder(qcAIOrder("Attack", data, qcAIOrder::A_Attack, 0));
            break;
        case qcAIOrder::A_Escort:
            data = qcAIServices::DefaultFormate(ship, drone);
            data.SetCompletionVelocity(leash);
            pilot.AddOrder(qcAIOrder("Escort", data, qcAIOrder::A_Escort, 0));
            break;
        default:
            data.SetCombinedTarget();
            data.SetTargetSim(AnyTarget()->ID());
            data.SetCompletionRadius(50);
            pilot.AddOrder(qcAIOrder("Orbiting", data, qcAIOrder::A_OrbitingTest, 0));
            break;
        }
        ++m_orders;
    }

    // A drone with a charged drive jumps from wherever it is, when fast
    // enough.
    void ThrowThroughAPoint()
    {
        qcShip* drone = KObjectCast<qcShip>(AnyDrone());
        if (!drone || !drone->World() || qcCapsuleSpace::Instance()->IsJumping(drone))
            return;
        if (drone->CapsuleDrive()->State() == qcCapacitor::S_Charged &&
            m_points[Below(m_points.size())]->TryToJump(*drone, true, nullptr))
            ++m_jumps;
    }
    void LetTheDockedGo()
    {
        for (unsigned id : m_drones)
            if (qcShip* drone = KObjectCast<qcShip>(id); drone && drone->IsDocked()) {
                ++m_docked;
                drone->Undock(false, false);
            }
    }
    void Tick()
    {
        m_clock.Advance();
        m_cluster.Tick();
    }
    // Every point a drone may queue at: the local pair and the gates
    // between kestrel and lumen.
    std::vector<qcLagrangePointWaypoint*> Queues() const
    {
        std::vector<qcLagrangePointWaypoint*> points = m_points;
        points.push_back(m_p_gate);
        points.push_back(m_cluster.Point("lumen", "lumen_kestrel_gate"));
        return points;
    }
    // The most drones seen queueing at once at either gate.
    void CountGateQueues()
    {
        unsigned queued = 0;
        for (unsigned id : m_drones) {
            const qcShip* drone = KObjectCast<qcShip>(id);
            float cost = 0;
            for (qcLagrangePointWaypoint* gate : {m_p_gate, m_cluster.Point("lumen", "lumen_kestrel_gate")})
                queued += drone && gate->FindJumper(drone, cost) >= 0 ? 1 : 0;
        }
        m_gate_queued = std::max(m_gate_queued, queued);
    }
    // Every drone in a world has a finite place; the count of those that
    // have not.
    unsigned Misplaced(unsigned tick)
    {
        unsigned bad = 0;
        for (unsigned id : m_drones) {
            const qcShip* drone = KObjectCast<qcShip>(id);
            if (!drone || !drone->World())
                continue;
            const tPosition& p = drone->Position();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                ++bad;
                ADD_FAILURE() << "tick " << tick << " drone " << id << " at " << p.x << " " << p.y << " " << p.z;
            }
        }
        return bad;
    }

    qiSim* m_p_marker = nullptr;
    std::mt19937 m_random{6363};
    qcFaction* m_sides[2] = {nullptr, nullptr};
    std::vector<unsigned> m_drones;
    std::vector<unsigned> m_stations;
    std::vector<qcLagrangePointWaypoint*> m_points;
    unsigned m_orders = 0;
    unsigned m_gate_queued = 0;
    unsigned m_jumps = 0;
    unsigned m_docked = 0;
};

TEST_F(AISoakTest, SixtyDronesUnderRandomOrdersStayFiniteAndEndIdleWithNoQueues)
{
    PlacePlayerAndMarker();
    PlaceStations();
    PlacePoints();
    ASSERT_TRUE(PlaceDrones()) << "the sample drone with a capsule drive and its slug thrower";
    unsigned bad = 0;
    for (unsigned tick = 0; tick < ticks && bad < 10; ++tick) {
        if (tick < order_ticks) {
            // Most orders last as long as their target: some are replaced.
            qcAIPilot* pilot = qcAIPilot::Of(KObjectCast<KcObject>(AnyDrone()));
            if (pilot && pilot->CurrentOrder() && Below(replace_odds) == 0)
                qcAIServices::Purge(pilot, nullptr);
            if (pilot && !pilot->CurrentOrder())
                GiveOrder(*pilot);
            if (tick % jump_interval == 0)
                ThrowThroughAPoint();
        } else if (tick == order_ticks) {
            for (unsigned id : m_drones)
                if (qcAIPilot* pilot = qcAIPilot::Of(KObjectCast<KcObject>(id)))
                    qcAIServices::Purge(pilot, nullptr);
        }
        if (tick % undock_interval == 0)
            LetTheDockedGo();
        Tick();
        bad += Misplaced(tick);
        if (tick % queue_interval == 0)
            CountGateQueues();
    }
    // Every agent was ordered many times over, drones jumped and docked, and
    // most lived.
    EXPECT_GT(m_orders, 7u * drones);
    unsigned alive = 0;
    for (unsigned id : m_drones)
        alive += KObjectCast<qcShip>(id) ? 1 : 0;
    EXPECT_GT(alive, drones / 2);
    EXPECT_GT(m_jumps, 10u);
    EXPECT_GT(m_docked, 0u);
    EXPECT_GT(m_gate_queued, 1u) << "routes to lumen fill the gates' queues";

    EXPECT_EQ(qcCapsuleSpace::Instance()->Jumps().Count(), 0u) << "every jump done";
    for (unsigned id : m_drones) {
        const qcShip* drone = KObjectCast<qcShip>(id);
        const qcAIPilot* pilot = qcAIPilot::Of(drone);
        if (!pilot)
            continue;
        EXPECT_EQ(pilot->CurrentOrder(), nullptr) << id;
        EXPECT_EQ(pilot->AgentCount(), 0u) << id;
        for (qcLagrangePointWaypoint* point : Queues()) {
            float cost = 0;
            EXPECT_EQ(point->FindJumper(drone, cost), -1) << id << " still queues";
        }
    }
}
}  // namespace
