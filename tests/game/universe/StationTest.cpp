// Stations made from templates written for the test: the record's habitat
// fields, the pod spewer's lanes with pods riding in and out, destruction
// across saves, the debris field and the hit script.
#include "game/universe/Station.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Registry.h"
#include "game/core/CargoPod.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/systems/DockPort.h"
#include "game/universe/FieldSphere.h"
#include "game/universe/Region.h"
#include "support/QuillAssembler.h"
#include "support/SimTesting.h"
#include "support/SteppingClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;
using Lane = qcStation::cPodSpewer::cSpewHandler;

const char* const system_path = "map:/geog/test/stations";

// One call of RecordHit. The fields stand in the order of the script's arguments: station id,
// attacker id, damage.
struct sHit
{
    unsigned m_station;
    unsigned m_attacker;
    float m_damage;
};
// Outlives a single test, so the hit test clears it before it counts.
std::vector<sHit> g_hits;

// The native end of the hit script. It reads arguments 0 and 1 as unsigned and 2 as a float
// without checking their kind, so the script has to push station, attacker and damage in exactly
// that order.
void RecordHit(KcArgs& args, KcScriptTask&)
{
    g_hits.push_back({args.Arg(0).m_unsigned, args.Arg(1).m_unsigned, args.Arg(2).m_float});
}

// A region of neither inhibiting kind. The destruction test puts it right on the station to show
// that it stays because of its type and not its distance.
class qcPlainRegion : public qiRegion
{
public:
    qcPlainRegion(const tPosition& centre, float radius) : qiRegion(centre, radius) {}
    void OnSimEnter(qiThrusterSim&) override {}
    void OnSimLeave(qiThrusterSim&) override {}
};

// Tells when it is deleted.
class qcWatchedRegion : public qcLDSIRegion
{
public:
    // The flag is held by reference and written in the destructor, so it has to outlive the
    // region.
    qcWatchedRegion(const tPosition& centre, bool& deleted) : qcLDSIRegion(centre, 100), m_deleted(deleted) {}
    ~qcWatchedRegion() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// The ini text of a dock port. The number goes into type_flags as it is: the hatch's 3 has the
// bits of both 1 and 2, and a ship with such a hatch docks at a lane port of type 2 below.
std::string PortTemplate(unsigned type)
{
    return KcTemplateFolder::ClassSection("qcDockPort") + "[Properties]\ntype_flags=" + std::to_string(type) +
           "\nhit_points=0\n";
}

// The template cache, the scene list, the saved geography and the reactive function are shared by
// the whole process. The constructor and destructor therefore reset what a test can leave behind,
// and a new static used by stations needs the same treatment here.
class StationTest : public ::testing::Test
{
protected:
    StationTest()
    {
        // Has to come before the templates are used: a cached template or an already loaded scene
        // list from an earlier test would hide the files written below.
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        // The gap from 3 to 6 is deliberate, as one test asks for scene 3 and expects nothing.
        // Scene 7 shares its template with scene 2, so a difference between those two stations
        // comes from the scene number alone.
        m_templates.Write("station_creation.ini", "[Stations]\nScene[1]=ini:/sims/stations/spewing\n"
                                                  "Scene[2]=ini:/sims/stations/plain\n"
                                                  "Scene[7]=ini:/sims/stations/plain\n");
        const std::string station =
            KcTemplateFolder::ClassSection("qcStation") + "[Properties]\ndocking_priority=100\n";
        // Differs from the plain station just in its port: the anchor of type 4 in place of the
        // hatch. That port decides whether the station gets a pod spewer.
        m_templates.WriteTemplate("sims/stations/spewing",
                                  station + "[Subsims]\ntemplate=ini:/subsims/dockports/anchor\n");
        m_templates.WriteTemplate("sims/stations/plain",
                                  station + "[Subsims]\ntemplate=ini:/subsims/dockports/hatch\n");
        m_templates.WriteTemplate("subsims/dockports/anchor", PortTemplate(4));
        m_templates.WriteTemplate("subsims/dockports/hatch", PortTemplate(3));
        // No template here refers to this port or the next one. A station with an anchor adds them
        // itself, one refuel port and four lanes, so both files must exist under these paths.
        m_templates.WriteTemplate("subsims/dockports/refuel_port", PortTemplate(1));
        m_templates.WriteTemplate("subsims/dockports/spewer_cargo_port_only", PortTemplate(2));
        m_templates.WriteTemplate("subsims/dockports/clamp", PortTemplate(2));
        // The height matters to the spine test: a riding pod sits half of it, 3, above the spine.
        m_templates.WriteTemplate("sims/pod", KcTemplateFolder::ClassSection("qcCargoPod") +
                                                  "[Properties]\nwidth=6\nheight=6\nlength=12\n"
                                                  "[Subsims]\ntemplate=ini:/subsims/dockports/clamp\n");
        m_templates.WriteTemplate("sims/ship", KcTemplateFolder::ClassSection("qcShip") +
                                                   "[Properties]\nwidth=10\nheight=4\nlength=20\n"
                                                   "[Subsims]\ntemplate=ini:/subsims/dockports/hatch\n");
        m_system.SetAsActiveWorld();
    }
    // The body runs before the members are destroyed, so the system and its stations still exist
    // while the statics are reset. The reactive function is emptied because a later test's hit
    // would otherwise start a script from this test's folder.
    ~StationTest() override
    {
        qcStation::SetReactiveCallFunction(KcString());
        qcSaveGame::Instance().ResetGeography();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
    }

    // A station of the location type as the star system makes it.
    qcStation& Make(unsigned scene, unsigned habitat = 3, unsigned population = 2)
    {
        qcSolarSystem::sEntity record{};
        record.m_bytes[qcSolarSystem::sEntity::O_Type] = qcSolarSystem::sEntity::T_Location;
        // The record keeps one byte a field, so an argument above 255 would wrap: 258 would be
        // stored as 2.
        record.m_bytes[qcSolarSystem::sEntity::O_LocationType] = static_cast<unsigned char>(scene);
        record.m_bytes[qcSolarSystem::sEntity::O_HabitatType] = static_cast<unsigned char>(habitat);
        record.m_bytes[qcSolarSystem::sEntity::O_PopulationClass] = static_cast<unsigned char>(population);
        // The scene must be one with a template. A fatal ASSERT cannot be used in a function that
        // returns a value, so a failed creation is reported but does not end the function.
        auto* station = dynamic_cast<qcStation*>(KiSim::Create(qcStation::Scene(scene)));
        EXPECT_NE(station, nullptr) << scene;
        station->SetScene(scene);
        // Counts up from 1, so two stations in one test never share a geography index and
        // destroying one is not recorded under the other's.
        station->SetGeographyIndex(static_cast<short>(++m_next_index));
        station->SetPosition(tPosition(1000, 2000, 3000));
        station->Load(record, nullptr);
        m_system.AddSim(station);
        return *station;
    }
    // Creates a sim and puts it into the system. No test deletes a sim made this way; those that
    // need a pod outside the system, or one to delete, call KiSim::Create themselves.
    template<class T>
    T& Add(const char* url)
    {
        auto* sim = dynamic_cast<T*>(KiSim::Create(url));
        EXPECT_NE(sim, nullptr) << url;
        m_system.AddSim(sim);
        return *sim;
    }
    qcCargoPod& Pod() { return Add<qcCargoPod>("ini:/sims/pod"); }
    // Enough for the pod, the ship and the plain station, whose templates give them one port each.
    static qcDockPort& FirstPort(qiSim& sim) { return *sim.DockPorts().Current(); }
    // Whole seconds in steps of half a second.
    static void Run(qcStation& station, float seconds)
    {
        // Half a second is exact in binary, so the step count is too: 4.5 makes 9 steps and 10.5
        // makes 21.
        for (float t = 0; t < seconds; t += 0.5f)
            station.Simulate(0.5f);
    }

    // Declared before the system, so the folder is made first and removed last, after the sims
    // that came from it.
    KcTemplateFolder m_templates;
    qcSolarSystem m_system{system_path};
    int m_next_index = 0;
};

TEST_F(StationTest, ScenesComeFromTheCreationListAndAreEmptyPastIt)
{
    EXPECT_EQ(qcStation::Scene(1), KcString("ini:/sims/stations/spewing"));
    EXPECT_EQ(qcStation::Scene(2), KcString("ini:/sims/stations/plain"));
    // 3 lies in the gap of the list, 8 is just past its last entry, and 255 is the largest scene a
    // record's byte can hold.
    EXPECT_TRUE(qcStation::Scene(3).IsEmpty());
    EXPECT_TRUE(qcStation::Scene(8).IsEmpty());
    EXPECT_TRUE(qcStation::Scene(255).IsEmpty());
    qcStation station;
    // 0x102 is 258, whose low byte is 2.
    station.SetScene(0x102);
    EXPECT_EQ(station.SceneIndex(), 2u) << "only the low byte";
    EXPECT_EQ(station.Scene(), KcString("ini:/sims/stations/plain"));
    // 20 and 25 are asteroid bases and 19 is not. 26, right after them, is an asteroid but no
    // base, so the two kinds exclude each other in these cases.
    const struct
    {
        unsigned scene;
        bool asteroid_base;
        bool asteroid;
    } kinds[] = {{19, false, false}, {20, true, false}, {25, true, false}, {26, false, true}, {28, false, false}};
    for (const auto& kind : kinds) {
        station.SetScene(kind.scene);
        EXPECT_EQ(station.IsAsteroidBase(), kind.asteroid_base) << kind.scene;
        EXPECT_EQ(station.IsAsteroid(), kind.asteroid) << kind.scene;
    }
}

TEST_F(StationTest, TheRecordGivesHabitatAndPopulation)
{
    qcStation& station = Make(2, 9, 3);
    EXPECT_EQ(station.HabitatType(), 9u);
    // The record's class 3 times the multiplier of 200.
    EXPECT_EQ(station.Population(), 600u);
    EXPECT_EQ(station.RadiusOfInfluence(), 30000.0f);
    EXPECT_EQ(qcStation::PopulationMultiplier(), 200u);
    // A station starts without collision; the flag goes when it becomes interesting and returns
    // when it stops being so.
    EXPECT_TRUE(station.IsSimFlagSet(KiSim::sim_no_collision));
    EXPECT_EQ(station.Type(), qiSim::T_Station);
    EXPECT_FALSE(station.VisibleToSensor());
    EXPECT_EQ(station.Brightness(), -1.0f);
}

TEST_F(StationTest, WithoutAnAnchorPortThereIsNoSpewer)
{
    qcStation& station = Make(2);
    EXPECT_FALSE(station.HasSpewer());
    EXPECT_FALSE(station.IsSpewerSlotFree());
    EXPECT_FALSE(station.Spew(&Pod()));
    // Just the hatch from the template: without an anchor neither the refuel port nor the lanes
    // are added.
    EXPECT_EQ(station.DockPortCount(), 1u);
}

TEST_F(StationTest, TheSpewerPutsItsPortsRoundTheRefuelPort)
{
    qcStation& station = Make(1);
    ASSERT_TRUE(station.HasSpewer());
    EXPECT_TRUE(station.IsSpewerSlotFree());
    EXPECT_EQ(station.DockPortCount(), 6u) << "the anchor, the refuel port and four lanes";
    // The anchor sits at the origin unturned, so the refuel port is at the
    // offsets and each lane beside it.
    const tVector refuel(0, -236, 567);
    // In the order of the handlers, since lane k is compared with entry k. Each lane lies 86 to
    // one side of the refuel port and 60 further along z.
    const tVector lanes[] = {tVector(0, 86, 60), tVector(0, -86, 60), tVector(-86, 0, 60), tVector(86, 0, 60)};
    for (unsigned k = 0; k < 4; ++k) {
        const qcDockPort* port = station.PodSpewer()->Handler(k).Port();
        ASSERT_NE(port, nullptr) << k;
        EXPECT_EQ(port->Type(), 2u) << k;
        // Port positions are relative to the station: it stands at (1000, 2000, 3000), and none of
        // that shows up in the expected offsets.
        const tVector offset = port->Position() - refuel;
        EXPECT_NEAR(offset.x, lanes[k].x, 1e-3f) << k;
        EXPECT_NEAR(offset.y, lanes[k].y, 1e-3f) << k;
        EXPECT_NEAR(offset.z, lanes[k].z, 1e-3f) << k;
    }
    // Lane 1 is turned a quarter about x: its port faces down.
    tVector forward(0, 0, 1);
    forward *= KcGenericMatrix3x3<float>(station.PodSpewer()->Handler(1).Port()->Orientation());
    // The quarter turn takes (0, 0, 1) onto the y axis. The absolute value leaves the sign of the
    // turn unchecked.
    EXPECT_NEAR(std::fabs(forward.y), 1.0f, 1e-5f);
}

TEST_F(StationTest, FourBusyLanesRefuseAFifthPod)
{
    qcStation& station = Make(1);
    // Nothing is simulated between the calls, so no lane can finish. The pods fill the lanes in
    // index order, which is why pod k is looked for at handler k.
    for (unsigned k = 0; k < 4; ++k) {
        qcCargoPod& pod = Pod();
        EXPECT_TRUE(station.Spew(&pod)) << k;
        EXPECT_TRUE(pod.OnSpewer()) << k;
        EXPECT_EQ(station.PodSpewer()->Handler(k).Direction(), Lane::D_Out);
    }
    EXPECT_FALSE(station.IsSpewerSlotFree());
    EXPECT_TRUE(station.PodSpewer()->IsFullyEmployed());
    qcCargoPod& fifth = Pod();
    EXPECT_FALSE(station.Spew(&fifth));
    EXPECT_FALSE(fifth.OnSpewer());
}

TEST_F(StationTest, ASpewedPodRidesTheSpineAndDocksAfterTenSeconds)
{
    qcStation& station = Make(1);
    auto* pod = dynamic_cast<qcCargoPod*>(KiSim::Create("ini:/sims/pod"));
    ASSERT_NE(pod, nullptr);
    ASSERT_TRUE(station.Spew(pod));
    const Lane& lane = station.PodSpewer()->Handler(0);
    // The two ports are paired as soon as the pod is spewed, long before it docks.
    EXPECT_EQ(lane.Port()->ReservedPort(), &FirstPort(*pod));

    Run(station, 5);
    EXPECT_EQ(pod->World(), &m_system) << "a pod in no world joins the station's";
    EXPECT_NEAR(lane.Fraction(), 0.5f, 1e-5f);
    // Half the spine out along the port's y axis, half its height up its z.
    tVector offset;
    KPositionSubtract(pod->Position(), lane.Port()->WorldPosition(), offset);
    // 127.5 is half of a spine of 255, and 9 is the square of 3, half the pod's height of 6.
    // Comparing lengths keeps the check independent of how the lane is turned.
    EXPECT_NEAR(offset.Length(), std::sqrt(127.5f * 127.5f + 9.0f), 1e-2f);

    // Brings the ride to 9.5 seconds, one step short of its end. The next second takes it to 10.5,
    // one step past it, so rounding in the lane's fraction cannot decide the result.
    Run(station, 4.5f);
    EXPECT_FALSE(lane.Port()->IsDocked());
    EXPECT_TRUE(pod->OnSpewer());
    Run(station, 1);
    EXPECT_TRUE(lane.Port()->IsDocked());
    EXPECT_EQ(pod->Parent(), &station);
    EXPECT_FALSE(pod->OnSpewer());
    EXPECT_TRUE(lane.IsUnemployed()) << "the docking came back through OnDock";
}

TEST_F(StationTest, APodDockingAtAnIdleLaneIsTakenInAndGoneAfterTenSeconds)
{
    qcStation& station = Make(1);
    qcCargoPod& pod = Pod();
    const Lane& lane = station.PodSpewer()->Handler(2);
    // The pod docks in the ordinary way, without Spew. The lane has no pod of its own under way,
    // so it takes the docking as a delivery.
    FirstPort(pod).Reserve(lane.Port());
    ASSERT_TRUE(FirstPort(pod).Dock());
    // All of this holds straight after Dock, before any Simulate: the docking itself starts the
    // inward ride at fraction 0.
    EXPECT_FALSE(lane.IsUnemployed());
    EXPECT_EQ(lane.Direction(), Lane::D_In);
    EXPECT_EQ(lane.Fraction(), 0.0f);
    EXPECT_TRUE(pod.OnSpewer());
    EXPECT_EQ(pod.Parent(), nullptr) << "undocked to ride the spine";
    // The port is no longer docked but stays reserved for this pod during the ride. It is free
    // again only once the pod is gone.
    EXPECT_EQ(lane.Port()->ReservedPort(), &FirstPort(pod));

    Run(station, 9.5f);
    EXPECT_FALSE(pod.IsSimFlagSet(KiSim::sim_destroyed));
    Run(station, 1);
    // The pod is flagged and not yet deleted, so it can still be read here.
    EXPECT_TRUE(pod.IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_TRUE(lane.IsUnemployed());
    EXPECT_TRUE(lane.Port()->IsFree());
}

TEST_F(StationTest, AShipAtAnIdleLaneIsNotTaken)
{
    qcStation& station = Make(1);
    qcShip& ship = Add<qcShip>("ini:/sims/ship");
    const Lane& lane = station.PodSpewer()->Handler(1);
    FirstPort(ship).Reserve(lane.Port());
    ASSERT_TRUE(FirstPort(ship).Dock());
    // Twice the length of a ride, so a lane that had wrongly started one would have finished it
    // and destroyed the ship.
    Run(station, 20);
    EXPECT_TRUE(lane.IsUnemployed());
    EXPECT_TRUE(lane.Port()->IsDocked());
    EXPECT_EQ(ship.Parent(), &station);
}

TEST_F(StationTest, APodGoneFromItsLaneFreesTheLane)
{
    qcStation& station = Make(1);
    auto* pod = dynamic_cast<qcCargoPod*>(KiSim::Create("ini:/sims/pod"));
    ASSERT_TRUE(station.Spew(pod));
    // The pod disappears while the lane is busy with it. The lane has to notice this on its next
    // Simulate, free itself and not touch the pod again.
    delete pod;
    Run(station, 1);
    EXPECT_TRUE(station.PodSpewer()->Handler(0).IsUnemployed());
    EXPECT_TRUE(station.IsSpewerSlotFree());
}

TEST_F(StationTest, APodThatCannotDockAtTheEndIsLetGo)
{
    qcStation& station = Make(1);
    qcStation& other = Make(2);
    qcCargoPod& pod = Pod();
    // Uses up the pod's only port at another station. Spew still accepts the pod, but there is
    // nothing left to pair with the lane's port, so the ride cannot end in a docking.
    FirstPort(pod).Reserve(&FirstPort(other));
    ASSERT_TRUE(station.Spew(&pod));
    const Lane& lane = station.PodSpewer()->Handler(0);
    EXPECT_TRUE(lane.Port()->IsFree()) << "the pod has no port to pair";
    Run(station, 10.5f);
    EXPECT_TRUE(lane.IsUnemployed());
    EXPECT_FALSE(pod.OnSpewer());
    EXPECT_FALSE(lane.Port()->IsDocked());
}

TEST_F(StationTest, ADestroyedStationGetsItsHabitatBackAfterAReloadWithFlagsCleared)
{
    qcStation& station = Make(2, 3);
    station.Destroy();
    EXPECT_EQ(station.HabitatType(), unsigned{qcStation::HT_Destroyed});
    EXPECT_TRUE(station.IsKilled());
    EXPECT_TRUE(station.IsDestroyed());
    // A destroyed station is not flagged for removal like other sims: it stays in the system so
    // that it can come back.
    EXPECT_FALSE(station.IsSimFlagSet(KiSim::sim_destroyed));
    // A second call must not take the destroyed habitat for the one to restore; the 3 expected
    // further down would be lost.
    station.Destroy();

    station.OnBecomeInteresting();
    EXPECT_EQ(station.HabitatType(), unsigned{qcStation::HT_Destroyed}) << "still destroyed in the save";
    EXPECT_FALSE(station.IsInteresting());

    // Clears the destruction from the save. The same station object, with no second Load, then
    // returns to habitat 3.
    qcSaveGame::Instance().ResetGeography();
    station.OnBecomeInteresting();
    EXPECT_EQ(station.HabitatType(), 3u);
    EXPECT_TRUE(station.IsInteresting());
    EXPECT_FALSE(station.IsSimFlagSet(KiSim::sim_no_collision));

    station.OnBecomeUninteresting();
    EXPECT_FALSE(station.IsInteresting());
    EXPECT_TRUE(station.IsSimFlagSet(KiSim::sim_no_collision));
}

// Inhibition regions within the square root of 20 go; the one exactly there,
// one 5 away and a region that inhibits nothing stay.
TEST_F(StationTest, DestructionRemovesTheInhibitionRegionsOnTheStationOnly)
{
    qcStation& station = Make(2);
    const tPosition at = station.Position();
    bool deleted = false;
    // The squared distances from the station are 0, 17 (16 + 1), 20 (16 + 4) and 25, against a
    // limit of 20. These small whole numbers are exact in double, so the edge region really lies
    // on the limit.
    auto* centred = new qcWatchedRegion(at, deleted);
    auto* near = new qcTrafficControlRegion(at + tPosition(4, 0, 1), 100, 50);
    auto* edge = new qcLDSIRegion(at + tPosition(4, 2, 0), 100);
    auto* away = new qcLDSIRegion(at + tPosition(0, 5, 0), 100);
    auto* plain = new qcPlainRegion(at, 100);
    for (qiRegion* region : std::initializer_list<qiRegion*>{centred, near, edge, away, plain})
        m_system.AddRegion(*region);
    // The pointer to the centred region dangles after this call, so the checks below use its flag
    // and the three regions that stay.
    station.Destroy();
    const KcCompactArray<qiRegion*>& left = m_system.Regions();
    EXPECT_TRUE(deleted) << "the system gave it up, so nothing else would";
    ASSERT_EQ(left.Count(), 3u);
    // The casts give the braces one element type. The search does not depend on the order in which
    // the system keeps the remaining regions.
    for (const qiRegion* kept :
         {static_cast<qiRegion*>(edge), static_cast<qiRegion*>(away), static_cast<qiRegion*>(plain)})
        EXPECT_NE(std::find(left.begin(), left.end(), kept), left.end());
}

TEST_F(StationTest, ADebrisStationHoldsAFieldWhileItsAvatarExists)
{
    // Made from the same template as the plain station at the end, so the debris field follows
    // from scene 7.
    qcStation& wreck = Make(7);
    wreck.CreateAvatar();
    auto* sphere = dynamic_cast<qcFieldSphere*>(wreck.FieldSphere());
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->ContainsDebris());
    EXPECT_FALSE(sphere->ContainsAsteroids());
    EXPECT_EQ(sphere->Radius(), 30000.0f);
    EXPECT_EQ(sphere->Position(), wreck.Position());
    EXPECT_EQ(sphere->World(), &m_system);
    wreck.CreateAvatar();
    EXPECT_EQ(wreck.FieldSphere(), sphere) << "one sphere";
    wreck.DestroyAvatar();
    EXPECT_EQ(wreck.FieldSphere(), nullptr);
    // The station has already dropped its pointer, but the sphere is just flagged, so the test's
    // own pointer still works.
    EXPECT_TRUE(sphere->IsSimFlagSet(KiSim::sim_destroyed));

    qcStation& plain = Make(2);
    plain.CreateAvatar();
    EXPECT_EQ(plain.FieldSphere(), nullptr);
}

TEST_F(StationTest, AHitStartsTheReactiveScriptWithStationAttackerAndDamage)
{
    // Static because the registry goes on knowing the package after the test. The flag keeps a
    // repeated run in the same process from registering it twice.
    static KcPackage natives;
    static bool registered = false;
    if (!registered) {
        natives.SetName("stationhittest");
        natives.RegisterNative("Record", &RecordHit);
        KcRegistry::Instance().FinishInstanceRegistration();
        registered = true;
    }
    g_hits.clear();
    // The script's main loads its own three arguments and passes them on to Record. Pop then drops
    // the call's result.
    m_templates.Write("packages/stationhit.pkg",
                      AssembleQuillFile("package stationhit\nexport main\nLoad 0\nLoad 1\nLoad 2\n"
                                        "call stationhittest.Record 3\nPop\nHalt\n"));
    KcSteppingClock clock{1000, 1000};
    qcStation& station = Make(2);
    qiSim weapon;
    // The same hit is made twice, before and after the function is set, so exactly one record is
    // expected at the end.
    station.ApplyWeaponDamage(40, 0, station.Position(), tVector(0, 0, 1), weapon, 77, qiSim::DS_Weapon);
    EXPECT_TRUE(g_hits.empty()) << "no function set";
    qcStation::SetReactiveCallFunction("stationhit.main");
    station.ApplyWeaponDamage(40, 0, station.Position(), tVector(0, 0, 1), weapon, 77, qiSim::DS_Weapon);
    // The hit merely starts a task; its code runs in the engine's ticks.
    for (int tick = 0; tick < 3; ++tick)
        KcScriptEngine::Instance().Tick();
    // Cleans up before the checks, so a failing ASSERT cannot leave tasks or states to the next
    // test.
    KcScriptEngine::Instance().HaltAllTasks();
    KcScriptEngine::Instance().DestroyAllStates();
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(g_hits[0].m_station, station.ID());
    // The id passed with the hit, not that of the weapon sim.
    EXPECT_EQ(g_hits[0].m_attacker, 77u);
    EXPECT_EQ(g_hits[0].m_damage, 40.0f);
}
}  // namespace
