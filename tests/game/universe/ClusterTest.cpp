// The cluster: the sample cluster's systems, capsule space and routes, and
// small clusters written for the test to route, jump locally and tick.
#include "game/universe/Cluster.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Registry.h"
#include "game/core/CoreTesting.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Factions.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/CostTesting.h"
#include "support/GraphicsTesting.h"
#include "support/PackedSystemWriter.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
using tRoute = qcCluster::tRoute;

// Fixture that loads one cluster at a time and clears what tests share through statics. The
// cluster reads its files from m_templates, which as a member outlives the destructor's body and
// so the cluster too.
class ClusterTest : public ::testing::Test
{
protected:
    ClusterTest()
    {
        // Prototypes, station settings and saved geography survive from one test to the next
        // unless cleared. The destructor clears them again for tests outside this fixture.
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
    }
    ~ClusterTest() override
    {
        // The cluster goes before the shared state is reset. A test may delete it earlier if it
        // sets the pointer to null, since deleting null does nothing.
        delete m_p_cluster;
        // A stopped cluster leaves the script engine paused.
        KcScriptEngine::Instance().Resume();
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
        KPurgeTestResources();
    }

    qcCluster& Load(const char* name)
    {
        // Replaces the pointer without deleting an earlier cluster, so a test that loads twice
        // must delete the first itself. The new cluster is made the instance before it loads, so
        // that whatever asks for the current one during the load finds it.
        m_p_cluster = new qcCluster;
        qcCluster::SetInstance(m_p_cluster);
        EXPECT_TRUE(m_p_cluster->Load(name)) << name;
        return *m_p_cluster;
    }
    qcSolarSystem& System(const char* name)
    {
        // A short name does not find the active system. Fetch the reference while the system is
        // still inactive, or give its full name.
        qcSolarSystem* system = m_p_cluster->FindSystem(name);
        EXPECT_NE(system, nullptr) << name;
        return *system;
    }
    qcLagrangePointWaypoint* Point(const char* system, const char* name)
    {
        const tRoute* points = m_p_cluster->LagrangePoints(&System(system));
        // A system without a list of points is treated as having none, so the search falls through
        // to the failure below and returns null.
        for (qcLagrangePointWaypoint* point : points ? *points : tRoute()) {
            if (point->Name() == name) {
                return point;
            }
        }
        ADD_FAILURE() << system << ": " << name;
        return nullptr;
    }
    static std::vector<std::string> Names(const tRoute& route)
    {
        // Routes are compared by name, so a mismatch prints the points in order and not their
        // addresses.
        std::vector<std::string> names;
        for (const qcLagrangePointWaypoint* point : route) {
            names.emplace_back(static_cast<const char*>(point->Name()));
        }
        return names;
    }
    // A sim of the system at the position, which the system owns.
    static qiSim& Traveller(qcSolarSystem& system, const KiSim::tPosition& position)
    {
        auto* sim = new qcGeography;
        sim->SetPosition(position);
        system.AddSim(sim);
        return *sim;
    }

    KcTemplateFolder m_templates;
    qcCluster* m_p_cluster = nullptr;
};

// The sample universe's cluster.
class SampleClusterTest : public ClusterTest
{
protected:
    SampleClusterTest()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
    }
};

TEST_F(SampleClusterTest, FellmarchHoldsItsFourSystemsThenCapsuleSpace)
{
    qcCluster& cluster = Load("fellmarch");
    EXPECT_EQ(cluster.Name(), KcString("fellmarch"));
    EXPECT_EQ(cluster.ActiveSystem(), nullptr);
    // Four systems from the cluster's list and capsule space, which is added last.
    ASSERT_EQ(cluster.InactiveSystems().Count(), 5u);
    const char* const names[] = {"map:/geog/fellmarch/kestrel", "map:/geog/fellmarch/lumen",
                                 "map:/geog/fellmarch/morrow", "map:/geog/fellmarch/hobbs_world"};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(cluster.InactiveSystems()[i]->Name(), KcString(names[i]));
    }
    EXPECT_EQ(cluster.InactiveSystems()[4], cluster.CapsuleSpaceSystem());
    ASSERT_NE(cluster.CapsuleSpaceSystem(), nullptr);
    EXPECT_EQ(System("morrow").ClusterMapCoords(), KcGenericVector<float>(120, 0, -10));
    EXPECT_EQ(System("hobbs_world").ClusterMapCoords(), KcGenericVector<float>(-180, 0, -60));
    ASSERT_EQ(cluster.MapLabels().Count(), 3u);
    EXPECT_EQ(cluster.MapLabels()[1].m_text, KcString("cluster_raider_reach"));
    EXPECT_EQ(cluster.MapLabels()[1].m_coords, KcGenericVector<float>(120, 0, -60));
    EXPECT_EQ(KcLocalisedText::String("cluster_fellmarch"), KcString("Fellmarch"));

    EXPECT_EQ(cluster.FindSystem("/lumen"), &System("lumen"));
    EXPECT_EQ(cluster.FindSystem("elsewhere"), nullptr);
    cluster.SetActiveSystem(&System("lumen"));
    EXPECT_EQ(KcWorld::ActiveWorld(), cluster.ActiveSystem());
    // The active system leaves the inactive list, so the five become four.
    EXPECT_EQ(cluster.InactiveSystems().Count(), 4u);
    EXPECT_EQ(cluster.FindSystem("lumen"), nullptr) << "a short name never finds the active system";
    EXPECT_EQ(cluster.FindSystem("map:/geog/fellmarch/lumen"), cluster.ActiveSystem());
    EXPECT_TRUE(qcSaveGame::Instance().SystemsVisited().Contains("map:/geog/fellmarch/lumen"));

    // Deleted here and not in the destructor, so that what it leaves behind can be checked: no
    // active world, and its texts gone. The null keeps the destructor from deleting it again.
    delete m_p_cluster;
    m_p_cluster = nullptr;
    EXPECT_EQ(KcWorld::ActiveWorld(), nullptr);
    EXPECT_NE(KcLocalisedText::String("cluster_fellmarch"), KcString("Fellmarch"));
}

TEST_F(SampleClusterTest, AMissingClusterLoadsNothing)
{
    // Made by hand because Load expects the loading to succeed.
    m_p_cluster = new qcCluster;
    EXPECT_FALSE(m_p_cluster->Load("nowhere"));
    EXPECT_EQ(m_p_cluster->InactiveSystems().Count(), 0u);
    EXPECT_EQ(m_p_cluster->CapsuleSpaceSystem(), nullptr);
}

TEST_F(SampleClusterTest, InterstellarPartnersComeBeforeThePointsOfTheSameSystem)
{
    Load("fellmarch");
    const qcLagrangePointWaypoint* gate = Point("kestrel", "kestrel_lumen_gate");
    const qcLagrangePointWaypoint* hub = Point("lumen", "lumen_kestrel_gate");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(hub, nullptr);
    // First the partner in lumen, then the other three points of kestrel as local destinations.
    // The gate itself is not among them.
    EXPECT_EQ(Names(gate->Destinations()), (std::vector<std::string>{"lumen_kestrel_gate", "kestrel_near_point",
                                                                     "kestrel_far_point", "kestrel_hobbs_gate"}));
    EXPECT_EQ(Names(hub->Destinations()),
              (std::vector<std::string>{"kestrel_lumen_gate", "morrow_lumen_gate", "lumen_morrow_gate"}));
    EXPECT_TRUE(gate->IsInterstellar());
    EXPECT_FALSE(Point("kestrel", "kestrel_near_point")->IsInterstellar());
    // Morrow has no second point, so the partner is all there is. The gate names only lumen; of
    // lumen's two points the first is joined to it, although the other is the one called after
    // morrow.
    EXPECT_EQ(Names(Point("morrow", "morrow_lumen_gate")->Destinations()),
              std::vector<std::string>{"lumen_kestrel_gate"})
        << "the first point leading back";
    // DestinationCount counts the names still waiting to be joined, not the joined points in
    // Destinations.
    EXPECT_EQ(gate->DestinationCount(), 0u) << "the names are dropped once joined";
}

TEST_F(SampleClusterTest, ARouteThroughLumenSkipsItOnceVisited)
{
    Load("fellmarch");
    qcSolarSystem& kestrel = System("kestrel");
    const qiSim& ship = Traveller(kestrel, KiSim::tPosition(0, 0, 0));
    // A route is the point to leave by followed by the point of arrival of each jump, so two jumps
    // make three points.
    const std::vector<std::string> full{"kestrel_lumen_gate", "lumen_kestrel_gate", "morrow_lumen_gate"};
    EXPECT_EQ(Names(m_p_cluster->FullLPointRoute(&kestrel, &System("morrow"), &ship, false)), full);
    // Asking to skip visited systems changes nothing as long as lumen has not been visited;
    // loading a cluster does not count as a visit.
    EXPECT_EQ(Names(m_p_cluster->FullLPointRoute(&kestrel, &System("morrow"), &ship, true)), full);
    qcSaveGame::Instance().SystemsVisited().Add(System("lumen").Name());
    EXPECT_EQ(Names(m_p_cluster->FullLPointRoute(&kestrel, &System("morrow"), &ship, true)),
              (std::vector<std::string>{"kestrel_lumen_gate", "morrow_lumen_gate"}));
    EXPECT_EQ(Names(m_p_cluster->FullLPointRoute(&kestrel, &System("morrow"), &ship, false)), full);

    // From the gate's side of kestrel the route starts with its jump; from the
    // sun the near point's local jump to the gate pays first.
    qcLagrangePointWaypoint* entry = nullptr;
    qcLagrangePointWaypoint* exit = nullptr;
    const qiSim& target = Traveller(System("morrow"), KiSim::tPosition(0, 0, 0));
    const qiSim& at_gate = Traveller(kestrel, KiSim::tPosition(1.9e11, 0, 1e9));
    // GetLPointRoute gives only the next step: the point to fly to and the point to choose there.
    // That step may be a local jump towards the gate instead of the first jump between systems.
    ASSERT_TRUE(m_p_cluster->GetLPointRoute(&at_gate, &target, entry, exit, false));
    EXPECT_EQ(entry, Point("kestrel", "kestrel_lumen_gate"));
    EXPECT_EQ(exit, Point("lumen", "lumen_kestrel_gate"));
    ASSERT_TRUE(m_p_cluster->GetLPointRoute(&ship, &target, entry, exit, false));
    EXPECT_EQ(entry, Point("kestrel", "kestrel_near_point"));
    EXPECT_EQ(exit, Point("kestrel", "kestrel_lumen_gate"));
    ASSERT_TRUE(m_p_cluster->GetLPointRoute(&ship, &target, entry, exit, true));
    EXPECT_EQ(entry, Point("kestrel", "kestrel_near_point"));
    EXPECT_EQ(exit, Point("morrow", "morrow_lumen_gate")) << "lumen visited and skipped";
    EXPECT_TRUE(m_p_cluster->AreDirectlyConnected(kestrel, System("lumen")));
    EXPECT_FALSE(m_p_cluster->AreDirectlyConnected(kestrel, System("morrow")));
}

TEST_F(SampleClusterTest, KestrelsLocalPairIsFarEnoughApartToJump)
{
    Load("fellmarch");
    qcSolarSystem& kestrel = System("kestrel");
    const qcLagrangePointWaypoint* near = Point("kestrel", "kestrel_near_point");
    const qcLagrangePointWaypoint* far = Point("kestrel", "kestrel_far_point");
    m_p_cluster->SetActiveSystem(&kestrel);
    // Both travellers sit on the points themselves, so nothing is lost on the way to or from them,
    // and the whole distance between the points counts as saved.
    const qiSim& from = Traveller(kestrel, near->Position());
    const qiSim& to = Traveller(kestrel, far->Position());
    qcLagrangePointWaypoint* entry = nullptr;
    qcLagrangePointWaypoint* exit = nullptr;
    ASSERT_TRUE(m_p_cluster->GetLPointRoute(&from, &to, entry, exit, false));
    EXPECT_EQ(entry, near);
    EXPECT_EQ(exit, far);
}

// Every Lagrange point is made from the gate's template: it carries a copy
// of the gate's hull while its system is active, and none while it is not.
TEST_F(SampleClusterTest, EveryGateCarriesTheGatesHullWhileItsSystemIsActive)
{
    // The constructor destroyed the prototype cache, and the gate's prototype is looked up in it
    // below.
    KiSim::CreateCache();
    Load("fellmarch");
    qcSolarSystem& kestrel = System("kestrel");
    const tRoute* points = m_p_cluster->LagrangePoints(&kestrel);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->Count(), 4u);
    const KiSim* gate = KiSim::Prototype((*points)[0]->TemplateName());
    ASSERT_NE(gate, nullptr) << (*points)[0]->TemplateName().CString();
    ASSERT_NE(gate->Avatar(), nullptr);
    const auto avatars = [points] {
        std::set<const KiSceneNode*> made;
        // Collecting into a set makes one comparison enough: no hulls at all leave just null, a
        // shared hull would leave one entry, and four entries without null mean that each point
        // has its own.
        for (const qcLagrangePointWaypoint* point : *points) {
            EXPECT_NE(std::string(point->TemplateName().CString()).find("sims/stations/gate"), std::string::npos);
            made.insert(point->Avatar());
        }
        return made;
    };
    EXPECT_EQ(avatars(), std::set<const KiSceneNode*>{nullptr});
    m_p_cluster->SetActiveSystem(&kestrel);
    const std::set<const KiSceneNode*> active = avatars();
    EXPECT_EQ(active.size(), 4u);
    EXPECT_EQ(active.count(nullptr), 0u);
    EXPECT_EQ(active.count(gate->Avatar()), 0u) << "copies of the gate's hull";
    // Making lumen active puts kestrel back among the inactive systems, and its points give up
    // their hulls.
    m_p_cluster->SetActiveSystem(&System("lumen"));
    EXPECT_EQ(avatars(), std::set<const KiSceneNode*>{nullptr});
}

// Clusters of systems written for the test: each system a centre and its
// Lagrange points.
class MadeClusterTest : public ClusterTest
{
protected:
    // x is the place along the x axis. The destinations go into the file as they stand: names of
    // systems separated by semicolons, or a text that names none.
    struct sPoint
    {
        const char* name;
        double x;
        const char* destinations;
    };

    void WriteSystem(const std::string& name, const std::vector<sPoint>& points) const
    {
        std::string text = "[centre]\ntype = body\nname = " + name + "\nparent = 0\n";
        for (const sPoint& point : points) {
            // to_string writes a double in plain decimals, so 1e9 becomes 1000000000.000000
            // without an exponent.
            text += std::string("[") + point.name + "]\ntype = lagrange\nname = " + point.name +
                    "\nparent = 0\nposition = " + std::to_string(point.x) +
                    ", 0, 0\ndestinations = " + point.destinations + "\n";
        }
        m_templates.Write("geog/test/" + name + ".ini", text);
        // Puts something into the text folder so that it is there for the table the script writes.
        m_templates.Write("text/geog/.keep", "");
        // The script turns the ini into the packed map and a table of texts. The single quotes
        // keep each path one argument for the shell, even with spaces in it.
        const std::string command = "python3 '" TARN_MAP_WRITER "' '" + Path("geog/test/" + name + ".ini") + "' '" +
                                    Path("geog/test/" + name + ".map") + "' '" + Path("text/geog/" + name + ".csv") +
                                    "'";
        // Ends only this method on failure; the calling test goes on and fails later when its
        // cluster does not load.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void WriteCluster(const std::vector<std::string>& systems) const
    {
        std::string text = "[test]\n";
        // The order of the names is the order in which the cluster lists its systems, which the
        // tick tests depend on.
        for (unsigned i = 0; i < systems.size(); ++i) {
            text += "system[" + std::to_string(i) + "] = map:/geog/test/" + systems[i] + "\n";
        }
        m_templates.Write("geog/clusters.ini", text);
    }
    std::string Path(const std::string& relative) const { return m_templates.Folder().Path(relative); }

    // Three systems of no points and capsule space, each with a sim that
    // counts its thinks.
    qcCluster& LoadEmptySystems()
    {
        for (const char* name : {"one", "two", "three"}) {
            WriteSystem(name, {});
        }
        WriteCluster({"one", "two", "three"});
        return Load("test");
    }
    std::vector<KcTestSim*> ThinkingSims() const
    {
        std::vector<KcTestSim*> sims;
        // Made in the order of the inactive systems, so sims[i] belongs to system i, with capsule
        // space last.
        for (qcSolarSystem* system : m_p_cluster->InactiveSystems()) {
            sims.push_back(new KcTestSim);
            sims.back()->SetSimFlag(KiSim::sim_non_cullable);
            // The world's own AddSim: capsule space sends every other sim away.
            system->KcWorld::AddSim(sims.back());
        }
        return sims;
    }

    // alpha - beta - gamma in a line, delta alone.
    qcCluster& LoadLine()
    {
        // Alpha has two ways to beta, one on each side of its centre, so the traveller's place
        // decides between them. Beta has a single point for both directions. Delta names a system
        // that does not exist, which leaves it unconnected.
        WriteSystem("alpha", {{"a_gate", 1e9, "beta"}, {"a_spare", -1e9, "beta"}});
        WriteSystem("beta", {{"b_hub", 0, "alpha;gamma"}});
        WriteSystem("gamma", {{"g_gate", 0, "beta"}});
        WriteSystem("delta", {{"d_gate", 0, "nowhere"}});
        WriteCluster({"alpha", "beta", "gamma", "delta"});
        return Load("test");
    }
};

TEST_F(MadeClusterTest, UnconnectedSystemsHaveNoRoute)
{
    qcCluster& cluster = LoadLine();
    qcSolarSystem& alpha = System("alpha");
    qcSolarSystem& delta = System("delta");
    const qiSim& from = Traveller(alpha, KiSim::tPosition(0, 0, 0));
    const qiSim& to = Traveller(delta, KiSim::tPosition(0, 0, 0));
    EXPECT_EQ(cluster.FullLPointRoute(&alpha, &delta, &from, false).Count(), 0u);
    // Both start out pointing at a real point, so that the test sees the failed search set them to
    // null.
    qcLagrangePointWaypoint* entry = Point("alpha", "a_gate");
    qcLagrangePointWaypoint* exit = entry;
    EXPECT_FALSE(cluster.GetLPointRoute(&from, &to, entry, exit, false));
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(exit, nullptr);
    EXPECT_FALSE(Point("delta", "d_gate")->IsInterstellar());
}

TEST_F(MadeClusterTest, ThePlayersShipMakesItsSystemTheClustersActiveOne)
{
    qcCluster& cluster = LoadLine();
    qcSolarSystem& alpha = System("alpha");
    qcSolarSystem& beta = System("beta");
    // This fixture makes no player pilot, so the test creates one and destroys it before the ship
    // is deleted.
    qcPlayerPilot::Create();
    auto* ship = new qcShip;
    qcPlayerPilot::Instance()->SetShip(ship);
    alpha.AddSim(ship);
    EXPECT_EQ(cluster.ActiveSystem(), &alpha);
    EXPECT_EQ(KcWorld::ActiveWorld(), &alpha);
    // The ship goes straight from one system into the other without being removed first. Alpha
    // returns to the inactive list, leaving four of the five there.
    beta.AddSim(ship);
    EXPECT_EQ(cluster.ActiveSystem(), &beta);
    EXPECT_EQ(cluster.InactiveSystems().Count(), 4u);
    EXPECT_TRUE(cluster.HoldsSystem(alpha));

    // The cluster deletes what it holds, so it takes in no other system.
    qcSolarSystem foreign;
    cluster.SetActiveSystem(&foreign);
    EXPECT_EQ(cluster.ActiveSystem(), &beta);
    EXPECT_FALSE(cluster.HoldsSystem(foreign));
    foreign.AddSim(ship);
    // The world the player is in and the cluster's active system are separate: the foreign system
    // becomes the first, while the second stays with beta.
    EXPECT_EQ(KcWorld::ActiveWorld(), &foreign);
    EXPECT_EQ(cluster.ActiveSystem(), &beta);
    // The foreign system is a local and ends with the test. The ship is taken out so that the
    // system does not delete it, since the test does so itself below.
    foreign.RemoveSim(ship);
    qcPlayerPilot::Destroy();
    delete ship;
}

TEST_F(MadeClusterTest, TheRouteStartsAtTheUsablePointNearestTheTraveller)
{
    qcCluster& cluster = LoadLine();
    qcSolarSystem& alpha = System("alpha");
    // From x -2e9 the spare point is 1e9 away and the gate 3e9; from 2e9 it is the other way
    // round.
    const qiSim& west = Traveller(alpha, KiSim::tPosition(-2e9, 0, 0));
    const qiSim& east = Traveller(alpha, KiSim::tPosition(2e9, 0, 0));
    EXPECT_EQ(Names(cluster.FullLPointRoute(&alpha, &System("gamma"), &west, false)),
              (std::vector<std::string>{"a_spare", "b_hub", "g_gate"}));
    EXPECT_EQ(Names(cluster.FullLPointRoute(&alpha, &System("gamma"), &east, false)),
              (std::vector<std::string>{"a_gate", "b_hub", "g_gate"}));
}

TEST_F(MadeClusterTest, AllegianceSeventeenRoutesThroughUnknownPoints)
{
    qcCluster& cluster = LoadLine();
    for (const char* system : {"alpha", "beta", "gamma"}) {
        // With every point on the way unknown, an ordinary sim finds no route even to the
        // neighbouring system.
        for (qcLagrangePointWaypoint* point : *cluster.LagrangePoints(&System(system))) {
            point->SetUnknown();
        }
    }
    qcSolarSystem& alpha = System("alpha");
    qiSim& plain = Traveller(alpha, KiSim::tPosition(0, 0, 0));
    qiSim& smuggler = Traveller(alpha, KiSim::tPosition(0, 0, 0));
    qcFactions::Create();
    const struct
    {
        QeAllegiance allegiance;
        unsigned points;
    } cases[] = {{16, 0}, {17, 3}, {18, 0}};
    for (const auto& c : cases) {
        qcFaction* faction = qcFactions::Instance()->CreateFaction("runners", c.allegiance);
        smuggler.SetFaction(faction);
        EXPECT_EQ(cluster.FullLPointRoute(&alpha, &System("gamma"), &smuggler, false).Count(), c.points)
            << c.allegiance;
        // The sim goes back to the neutral faction before its own is deleted, so that it never
        // refers to a deleted one.
        smuggler.SetFaction(&qcFactions::Instance()->NeutralFaction());
        delete faction;
    }
    EXPECT_EQ(cluster.FullLPointRoute(&alpha, &System("gamma"), &plain, false).Count(), 0u);
    // The cluster goes before the factions, because its sims still refer to them.
    delete m_p_cluster;
    m_p_cluster = nullptr;
    qcFactions::Destroy();
}

TEST_F(MadeClusterTest, ALocalJumpMustSaveTheQueueingDistance)
{
    // Neither point leads to another system, so only the local jump between the two comes into
    // question.
    WriteSystem("wide", {{"w_a", 0, "0"}, {"w_b", 3e10, "0"}});
    WriteCluster({"wide"});
    qcCluster& cluster = Load("test");
    qcSolarSystem& wide = System("wide");
    cluster.SetActiveSystem(&wide);
    ASSERT_EQ(cluster.ActiveSystem(), &wide);
    const struct
    {
        KiSim::tPosition from;
        KiSim::tPosition to;
        bool jumps;
    } cases[] = {
        {{0, 0, 0}, {3e10, 0, 0}, true},
        {{-1e10, 0, 0}, {3e10, 0, 0}, true},  // 4e10 straight, 1e10 to the points
        // Straight against the way to the points plus 2e10: 3.23e10 and 3.2e10
        // save enough, 3.27e10 and 3.3e10 do not.
        {{0, 1.2e10, 0}, {3e10, 0, 0}, true},
        {{0, 1.3e10, 0}, {3e10, 0, 0}, false},
        {{0, 0, 0}, {2.1e10, 0, 0}, false},  // 2.1e10 straight, 0.9e10 from w_b
        {{2e10, 0, 0}, {4e10, 0, 0}, false},  // one point nearest both
    };
    for (const auto& c : cases) {
        const qiSim& from = Traveller(wide, c.from);
        const qiSim& to = Traveller(wide, c.to);
        qcLagrangePointWaypoint* entry = nullptr;
        qcLagrangePointWaypoint* exit = nullptr;
        // True also when no jump pays. Null for entry and exit then means flying straight there,
        // unlike the false for systems that are not connected.
        EXPECT_TRUE(cluster.GetLPointRoute(&from, &to, entry, exit, false));
        EXPECT_EQ(entry != nullptr, c.jumps) << c.from.x << " " << c.from.y << " to " << c.to.x;
        EXPECT_EQ(exit != nullptr, c.jumps);
        if (c.jumps) {
            // Entry is the point nearest the start and exit the one nearest the target, so each
            // jump here goes from w_a to w_b.
            EXPECT_EQ(entry->Name(), KcString("w_a"));
            EXPECT_EQ(exit->Name(), KcString("w_b"));
        }
    }
}

TEST_F(MadeClusterTest, FourInactiveSystemsTickFullyEveryFourthTick)
{
    qcCluster& cluster = LoadEmptySystems();
    ASSERT_EQ(cluster.InactiveSystems().Count(), 4u);
    const std::vector<KcTestSim*> sims = ThinkingSims();
    GameClock clock;
    cluster.Start();
    unsigned thinks[4] = {};
    for (unsigned tick = 1; tick <= 12; ++tick) {
        clock.Advance();
        cluster.Tick();
        // The turn moves on before it is used: tick 1 goes to system 1, tick 3 to system 3 and
        // tick 4 to system 0. After twelve ticks each system has had three.
        ++thinks[tick % 4];
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(sims[i]->m_calls.m_think, thinks[i]) << "system " << i << ", tick " << tick;
        }
    }
    // System 0 had its last full tick at tick 12, the one before at tick 8, so its step covers the
    // four ticks between and no time is lost.
    EXPECT_NEAR(cluster.InactiveSystems()[0]->DeltaTime(), 4 * GameClock::Step(), 1e-4f);
    cluster.Stop();
}

// Taking a system out of the turn leaves the index past the end; it wraps.
TEST_F(MadeClusterTest, TheTickIndexWrapsWhenTheListShrinksBeneathIt)
{
    qcCluster& cluster = LoadEmptySystems();
    const std::vector<KcTestSim*> sims = ThinkingSims();
    GameClock clock;
    cluster.Start();
    // Three ticks serve systems 1, 2 and 3 and leave the index at 3, which is the last of four
    // entries but lies outside a list of three.
    for (unsigned tick = 0; tick < 3; ++tick) {
        clock.Advance();
        cluster.Tick();
    }
    ASSERT_EQ(sims[3]->m_calls.m_think, 1u);
    cluster.SetActiveSystem(cluster.InactiveSystems()[0]);
    ASSERT_EQ(cluster.InactiveSystems().Count(), 3u);
    // The switch restarts the game clock, whose first step after it is empty:
    // the system that wrapped round thinks on its next turn.
    for (unsigned tick = 0; tick < 4; ++tick) {
        clock.Advance();
        cluster.Tick();
    }
    // Starts at 1 because system 0 is now the active one and no longer takes part in the turns.
    for (unsigned i = 1; i < 4; ++i) {
        EXPECT_EQ(sims[i]->m_calls.m_think, 2u) << i;
    }
    cluster.Stop();
}
}  // namespace

namespace
{
// Clusters made as graphs: each system's points with their places along x
// and the systems they name, written as packed files.
class RouteGraphTest : public MadeClusterTest
{
protected:
    struct sGraphPoint
    {
        double x;
        // Indices of systems in the graph. An empty list leads nowhere, and a system may name
        // itself or name another twice.
        std::vector<unsigned> leads_to;
    };
    using tGraph = std::vector<std::vector<sGraphPoint>>;

    static std::string SystemName(unsigned system) { return "n" + std::to_string(system); }
    qcCluster& LoadGraph(const tGraph& graph)
    {
        std::vector<std::string> names;
        for (unsigned s = 0; s < graph.size(); ++s) {
            // Writes the packed file directly and runs no script, which matters for tests that
            // load dozens of systems.
            KcPackedSystemWriter writer;
            writer.AddBody("centre", 0, 0, 0);
            for (unsigned k = 0; k < graph[s].size(); ++k) {
                std::string line;
                for (const unsigned to : graph[s][k].leads_to) {
                    // Joins the names with semicolons, so an empty list stays empty and {1, 5}
                    // gives n1;n5.
                    line += (line.empty() ? "" : ";") + SystemName(to);
                }
                writer.AddLagrangePoint(SystemName(s) + "_" + std::to_string(k), graph[s][k].x, 0, 0,
                                        line.empty() ? "0" : line);
            }
            names.push_back(SystemName(s));
            m_templates.Write("geog/test/" + names.back() + ".map", writer.Bytes());
        }
        WriteCluster(names);
        return Load("test");
    }

    // The search as it once was: every route copied whole, each exit beyond
    // the first a copy of its route, a system passed only once a route
    // ending in it has been taken further. Exponential: small graphs only.
    static tRoute ExhaustiveRoute(const qcSolarSystem& from, const qcSolarSystem& to, const qiSim* traveller)
    {
        const auto system_of = [](const KiSim* sim) { return dynamic_cast<const qcSolarSystem*>(sim->World()); };
        std::vector<tRoute> routes;
        // Every usable point with a way out of the system starts a route of its own. Ids that no
        // longer resolve to a point are passed over.
        for (unsigned id : from.LagrangePointSet()) {
            auto* point = dynamic_cast<qcLagrangePointWaypoint*>(KcRegistry::Instance().FindInstance(id));
            if (point && point->IsInterstellar() && qcCluster::IsUsable(*point, traveller)) {
                routes.emplace_back();
                routes.back().Add(point);
            }
        }
        std::set<const qcSolarSystem*> passed;
        // Each round makes the routes one jump longer. A round that reaches the target is still
        // finished, so all routes of that length are there to choose from.
        for (bool found = false, grew = true; !found && grew;) {
            grew = false;
            // Taken before the round, so that the copies it adds are taken further only in the
            // next.
            const size_t count = routes.size();
            for (size_t i = 0; i < count; ++i) {
                const qcLagrangePointWaypoint* last = routes[i][routes[i].Count() - 1];
                std::vector<qcLagrangePointWaypoint*> exits;
                for (qcLagrangePointWaypoint* d : last->Destinations()) {
                    const qcSolarSystem* s = system_of(d);
                    // Leaves out local destinations, systems already passed and a destination the
                    // point lists twice. Passed systems are noted during the round, so an earlier
                    // route can close a system to a later one and the order of the routes matters.
                    if (last->IsInterstellar() && qcCluster::IsUsable(*last, traveller) && s != system_of(last) &&
                        !passed.count(s) && std::find(exits.begin(), exits.end(), d) == exits.end()) {
                        exits.push_back(d);
                        found = found || s == &to;
                    }
                }
                // The copies for the second and later exits must be made before the route itself
                // takes the first exit; otherwise they would contain that exit as well.
                for (size_t k = 1; k < exits.size(); ++k) {
                    routes.push_back(routes[i]);
                    routes.back().Add(exits[k]);
                }
                if (!exits.empty()) {
                    routes[i].Add(exits[0]);
                }
                grew = grew || !exits.empty();
                passed.insert(system_of(last));
            }
        }
        const tRoute* best = nullptr;
        double best_distance = 0;
        for (const tRoute& route : routes) {
            const double distance = traveller ? (route[0]->Position() - traveller->Position()).LengthSquared() : 0;
            // Among the routes that end in the target, the one starting nearest the traveller
            // wins. The strict comparison keeps the earlier route on a tie, and without a
            // traveller all distances are 0, so the first one stands.
            if (system_of(route[route.Count() - 1]) == &to && (!best || distance < best_distance)) {
                best = &route;
                best_distance = distance;
            }
        }
        return best ? *best : tRoute();
    }

    // Every pair of systems, from every traveller place: the route and the
    // direct connections the exhaustive search finds.
    void ExpectTheRoutesOfTheExhaustiveSearch(const tGraph& graph, const std::vector<double>& places)
    {
        qcCluster& cluster = LoadGraph(graph);
        for (unsigned from = 0; from < graph.size(); ++from) {
            qcSolarSystem& start = System(SystemName(from).c_str());
            KcSet<const qcSolarSystem*> connected;
            cluster.DirectConnections(start, connected);
            for (unsigned to = 0; to < graph.size(); ++to) {
                const qcSolarSystem& end = System(SystemName(to).c_str());
                for (const double x : places) {
                    const qiSim& traveller = Traveller(start, KiSim::tPosition(x, 0, 0));
                    const tRoute expected = ExhaustiveRoute(start, end, &traveller);
                    EXPECT_EQ(Names(cluster.FullLPointRoute(&start, &end, &traveller, false)), Names(expected))
                        << from << " to " << to << " from " << x;
                    // Kept so that the tests can show that long routes did occur and the
                    // comparison was not one of empty lists.
                    ++m_lengths[expected.Count()];
                }
                // A direct connection is one jump, which makes a route of two points: the one left
                // by and the one arrived at. The search starts from the system's centre, as there
                // is no traveller.
                const tRoute direct = ExhaustiveRoute(start, end, start.SystemCentre());
                EXPECT_EQ(connected.Contains(&end), direct.Count() == 2) << from << " to " << to;
            }
        }
    }

    // Layers of systems, every point of each leading to every system of the
    // layers either side, the first layer holding the way in.
    static tGraph Layers(unsigned layers, unsigned width, unsigned points)
    {
        tGraph graph(layers * width);
        for (unsigned s = 0; s < graph.size(); ++s) {
            // Systems are numbered layer by layer: in layers of three, system 4 is in layer 1 and
            // leads to systems 0 to 2 and 6 to 8.
            const unsigned layer = s / width;
            for (unsigned k = 0; k < points; ++k) {
                sGraphPoint point{1e9 * ((s + k) % 3), {}};
                for (unsigned to = 0; to < graph.size(); ++to) {
                    const unsigned other = to / width;
                    // Written with additions because the numbers are unsigned: layer - 1 would
                    // wrap round to a huge value in the first layer.
                    if (other + 1 == layer || other == layer + 1) {
                        point.leads_to.push_back(to);
                    }
                }
                if (k % 2 == 1) {
                    // Every second point lists its systems backwards, so that the order of the
                    // destinations has a say in which route is found.
                    std::reverse(point.leads_to.begin(), point.leads_to.end());
                }
                graph[s].push_back(point);
            }
        }
        return graph;
    }

    // How many routes of each length the exhaustive search found.
    std::map<unsigned, unsigned> m_lengths;
};

TEST_F(RouteGraphTest, LayeredSystemsRouteAsTheExhaustiveSearchDid)
{
    // Twelve systems in four layers. The travellers stand where the points can be, at 0, 1e9 and
    // 2e9. From the first layer to the last takes three jumps, which makes a route of four points.
    ExpectTheRoutesOfTheExhaustiveSearch(Layers(4, 3, 2), {0, 1e9, 2e9});
    EXPECT_GT(m_lengths[3] + m_lengths[4], 0u) << "routes of several jumps";
}

// A ring, chords across it, dead ends, points leading nowhere and to their
// own system, and two gates naming the same system twice.
TEST_F(RouteGraphTest, RingsChordsAndDeadEndsRouteAsTheExhaustiveSearchDid)
{
    // The row number is the system. System 0 has a point that leads nowhere, system 6 is a dead
    // end, system 7 has a point to itself, and systems 1 and 2 each name one neighbour twice.
    const tGraph graph = {
        {{0, {1, 5}}, {1e9, {4}}, {2e9, {}}},
        {{0, {0, 2, 2}}, {1e9, {3}}},
        {{5e8, {1, 3, 1}}, {0, {6}}},
        {{0, {2, 4}}, {1e9, {1, 3}}},
        {{0, {3, 5, 0}}},
        {{0, {4, 0}}, {2e9, {6, 7}}},
        {{0, {}}},
        {{0, {5, 2}}, {1e9, {7}}},
    };
    ExpectTheRoutesOfTheExhaustiveSearch(graph, {0, 1e9, 2e9, -1e9});
    EXPECT_GT(m_lengths[3] + m_lengths[4], 0u) << "routes of several jumps";
}

// Graphs drawn at random: gates to any system, several to one, points in a
// few places so that travellers tie.
TEST_F(RouteGraphTest, RandomGraphsRouteAsTheExhaustiveSearchDid)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // The standard fixes what this generator yields for a seed. The numbers are reduced with a
        // remainder and not with a library distribution, whose results may differ between
        // implementations, so each seed draws the same graph everywhere.
        std::mt19937 random(seed);
        tGraph graph(7);
        for (std::vector<sGraphPoint>& points : graph) {
            points.resize(1 + random() % 2);
            for (sGraphPoint& point : points) {
                point.x = 1e9 * (random() % 3);
                point.leads_to.resize(1 + random() % 4);
                // Systems are drawn without regard to repeats or to the system itself, so both
                // occur.
                for (unsigned& to : point.leads_to) {
                    to = random() % graph.size();
                }
            }
        }
        SCOPED_TRACE(seed);
        ExpectTheRoutesOfTheExhaustiveSearch(graph, {0, 2e9});
        // Load does not delete the cluster before, so it goes here. Every graph has seven systems,
        // so the next round overwrites all the map files of this one.
        delete m_p_cluster;
        m_p_cluster = nullptr;
        KiSim::DestroyCache();
    }
    // Checked over all seeds together, since a single small graph may have no long route.
    EXPECT_GT(m_lengths[3] + m_lengths[4], 0u) << "routes of several jumps";
}

// Systems in layers of three: the exhaustive search copies routes past a
// million; this one reaches the last layer and maps the cluster at once.
TEST_F(RouteGraphTest, FortyTwoSystemsInLayersOfThreeRouteAtOnce)
{
    // Fourteen layers of three make systems n0 to n41, so the first and the last lie thirteen
    // jumps apart and the route has fourteen points.
    qcCluster& cluster = LoadGraph(Layers(14, 3, 1));
    const qcSolarSystem& first = System("n0");
    const qcSolarSystem& last = System("n41");
    tRoute route;
    const double seconds =
        KLeastProcessorSeconds([&] { route = cluster.FullLPointRoute(&first, &last, nullptr, false); });
    EXPECT_LT(seconds, 0.05);
    EXPECT_EQ(route.Count(), 14u);
    const double map_seconds = KLeastProcessorSeconds([&] {
        KcSet<const qcSolarSystem*> connected;
        for (unsigned s = 0; s < 42; ++s) {
            cluster.DirectConnections(System(SystemName(s).c_str()), connected);
            // A system in the first or last layer has one neighbouring layer, three systems; the
            // others have two, which makes six. The set is used again for each system, so the
            // count is right only if DirectConnections replaces what it held.
            EXPECT_EQ(connected.Count(), s < 3 || s >= 39 ? 3u : 6u) << s;
        }
    });
    EXPECT_LT(map_seconds, 0.05);
}
}  // namespace
