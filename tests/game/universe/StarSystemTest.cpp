// A star system loaded from a map of every record type that the content's
// own writer packs, with station and gunstar templates, a backdrop scene and
// script hooks written for the test.
#include "engine/render/GraphicsEngine.h"
#include "engine/render/LightNode.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Package.h"
#include "engine/utils/Registry.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/FieldSphere.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"
#include "game/universe/SimField.h"
#include "game/universe/Station.h"
#include "game/universe/Sun.h"
#include "game/visuals/SceneryAvatars.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/SimTesting.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;

// Records are numbered from 0 in the order written, and "parent" holds such a number: Wick's
// parent = 1 makes it a child of Harrow. The centre carries parent = 0, its own number, and ends
// up with no parent. A record put in anywhere but at the end shifts the numbers after it, so
// eRecord and the parent lines have to move with it.
const char* const every_body_type = R"([centre]
type = body
name = Every
parent = 0
[planet]
type = body
name = Harrow
parent = 0
position = 1e9, 0, 0
body_type = 2
radius = 6e6
[moon]
type = body
name = Wick
parent = 1
position = 1.01e9, 0, 0
body_type = 7
radius = 1e6
[yard]
type = location
name = Yard
parent = 1
position = 1e9, 2e7, 0
location_type = 1
habitat_type = 3
population_class = 2
[mine]
type = location
name = Mine
parent = 0
position = -1e9, 0, 0
location_type = 28
[rock]
type = location
name = Rock
parent = 0
location_type = 5
[gate]
type = lagrange
name = Gate
parent = 1
position = 2e9, 0, 0
destinations = Alpha;;BETA
[belt]
type = belt
name = Belt
parent = 1
width = 300
[sun]
type = sun
name = Sun
parent = 0
class = 3
radius = 7e8
[guns]
type = gunstar
name = Guns
parent = 1
position = 5e8, 1000, -2000
orientation = 0.5, 0.5, -0.5, 0.5
[veil]
type = nebula
name = Veil
parent = 0
position = 3e9, 0, 0
radius = 50000
)";

// Follows the order of the records in every_body_type line for line, since the tests hand these
// values to GeographyAtIndex. R_Rock, for example, is 5 because five records come before [rock].
enum eRecord : unsigned
{
    R_Centre,
    R_Planet,
    R_Moon,
    R_Yard,
    R_Mine,
    R_Rock,
    R_Gate,
    R_Belt,
    R_Sun,
    R_Guns,
    R_Veil
};

// Serves both as the address to load and as the loaded system's name, so saved-game entries and
// the visited list are looked up under this same text.
const char* const map_path = "map:/geog/test/every";

// The native script hooks are plain functions without access to the fixture, so they count their
// runs in globals, which the constructor sets back to 0 for each test.
int g_entered = 0;
int g_left = 0;

void Entered(KcArgs&, KcScriptTask&)
{
    ++g_entered;
}

void Left(KcArgs&, KcScriptTask&)
{
    ++g_left;
}

// Each test gets its own folder of templates, hook package and unloaded system. The state that
// outlives a test is cleared at both ends, so that neither an earlier fixture nor a later one sees
// this one's data.
class StarSystemTest : public ::testing::Test
{
protected:
    StarSystemTest()
    {
        // The sim cache, the station ini flag, the saved geography and the visited list belong to
        // the whole process. They are cleared before the test's files are written, so nothing kept
        // from other files is used in their place.
        KiSim::DestroyCache();
        qcStation::m_ini_loaded = false;
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        // The package name and the two function names have to match the enter and exit entries of
        // scripts.ini below, which refer to them as text.
        m_hooks.SetName("systemhooks");
        m_hooks.RegisterNative("Entered", &Entered);
        m_hooks.RegisterNative("Left", &Left);
        KcRegistry::Instance().FinishInstanceRegistration();
        g_entered = g_left = 0;
        WriteSystem("geog/test/every", every_body_type);
        // The number in Scene[n] is the location_type of a record: Yard has 1, Rock 5 and Mine 28,
        // so each of the three locations finds its own template.
        m_templates.Write("station_creation.ini", "[Stations]\nScene[1]=ini:/sims/stations/yard\n"
                                                  "Scene[5]=ini:/sims/stations/rock\n"
                                                  "Scene[28]=ini:/sims/stations/mine\n");
        m_templates.WriteTemplate("sims/stations/yard", KcTemplateFolder::ClassSection("qcStation"));
        m_templates.WriteTemplate("sims/stations/mine", KcTemplateFolder::ClassSection("qcStation"));
        // Deliberately the template of a planet, not of a station. It gives the loader a location
        // whose template makes the wrong kind of object.
        m_templates.WriteTemplate("sims/stations/rock", KcTemplateFolder::ClassSection("qcPlanet"));
        m_templates.WriteTemplate("sims/ships/navy/Gunstar", KcTemplateFolder::ClassSection("qcShip"));
        m_templates.Write("scripts.ini", "[System]\nenter=systemhooks.Entered\nexit=systemhooks.Left\n");
        qcPlayerPilot::Create();
    }
    // This body runs before the members are destroyed, so the player's pilot is already gone when
    // m_system lets go of its sims.
    ~StarSystemTest() override
    {
        qcPlayerPilot::Destroy();
        qcSaveGame::Instance().ResetGeography();
        qcSaveGame::Instance().SystemsVisited().RemoveAll();
        qcStation::m_ini_loaded = false;
        KiSim::DestroyCache();
    }

    // The packed file and its text table under the resource name.
    void WriteSystem(const std::string& name, const std::string& text) const
    {
        m_templates.Write(name + ".ini", text);
        // Writing a file here makes the text/geog folder, so that it exists when the script puts
        // its table there.
        m_templates.Write("text/geog/.keep", "");
        const std::string leaf = name.substr(name.rfind('/') + 1);
        // TARN_MAP_WRITER is a string literal joined to its neighbours by the preprocessor. The
        // script takes the ini to read, then the map and the text table to write; the single
        // quotes keep paths with spaces whole.
        const std::string command = "python3 '" TARN_MAP_WRITER "' '" + Path(name + ".ini") + "' '" +
                                    Path(name + ".map") + "' '" + Path("text/geog/" + leaf + ".csv") + "'";
        // A fatal failure only returns from this helper; the constructor or test that called it
        // carries on.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string Path(const std::string& relative) const { return m_templates.Folder().Path(relative); }

    // The backdrop: a star light at half intensity with a node below it, a
    // fill light, a node and a starfield.
    void WriteScene() const
    {
        KcLWSWriter scene;
        // The returned number is passed as the parent of below_star, which hangs that node under
        // the star light.
        const unsigned star = scene.AddLight("<star>", 0);
        scene.AddNull("<node class=KcSceneNode name=below_star>", star);
        scene.AddLight("<fill>", 0);
        scene.AddNull("<node class=KcSceneNode name=backdrop>");
        scene.AddNull("<node class=qcStarfieldAvatar name=stars>");
        std::string text = scene.Text();
        const std::string white = "LightColor 255 255 255\nLgtIntensity 1\n";
        // Only the first match is replaced, and the star is the first light added, so the fill
        // light stays white at full intensity. The search text has to match the writer's output
        // exactly: if it is not found, replace throws std::out_of_range.
        text.replace(text.find(white), white.size(), "LightColor 255 102 0\nLgtIntensity 0.5\n");
        m_templates.Write("geog/test/every.lws", text);
    }

    // Returns the system even when the load fails, because EXPECT_TRUE records the failure and
    // goes on. Files that the load should see, such as saved-game entries or another map, have to
    // be in place before the call.
    qcSolarSystem& Loaded()
    {
        EXPECT_TRUE(m_system.Load(map_path));
        return m_system;
    }
    // Picks by dynamic_cast, so objects of classes derived from T count too. The result is a
    // snapshot of pointers that the system still owns: it does not follow later additions or
    // deletions.
    template<class T>
    KcArray<T*> All()
    {
        KcArray<T*> found;
        for (KcCompactArrayIterator<KiSim*> it = m_system.Sims(); !it.IsDone(); it.Next()) {
            if (T* sim = dynamic_cast<T*>(it.Current())) {
                found.Add(sim);
            }
        }
        return found;
    }
    // Only for indexes that hold an object. EXPECT_NE reports a null but does not stop the
    // dereference after it, so the tests that expect an empty index call GeographyAtIndex
    // themselves.
    qcGeography& At(unsigned index)
    {
        qcGeography* geography = m_system.GeographyAtIndex(index);
        EXPECT_NE(geography, nullptr) << index;
        return *geography;
    }
    static bool Contains(const KcCompactArray<qcGeography*>& array, const qcGeography* item)
    {
        for (const qcGeography* entry : array) {
            if (entry == item) {
                return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order, so the system goes first, while the hook package and
    // the template folder still exist.
    KcTemplateFolder m_templates;
    KcPackage m_hooks;
    qcSolarSystem m_system;
};

// Nothing is loaded here, so these are the values a system has from its construction. The
// interesting range is twice the far clip: 2 x 200000 = 400000.
TEST_F(StarSystemTest, ANewSystemSeesToItsFarClipAndCollidesWithinTheAvoidanceRange)
{
    EXPECT_EQ(qcSolarSystem::StaticClass()->BaseClass(), KcWorld::StaticClass());
    EXPECT_FALSE(qcSolarSystem::StaticClass()->IsAbstract());
    EXPECT_FLOAT_EQ(m_system.RenderingRange(), 200000.0f);
    EXPECT_EQ(m_system.InterestingRange(), 400000.0f);
    EXPECT_EQ(m_system.PotentialCollisionRange(), 8000.0f);
    EXPECT_EQ(m_system.SystemCentre(), nullptr);
    EXPECT_EQ(m_system.Property("far_clip").Float(), 200000.0f);
    EXPECT_TRUE(m_system.Property("preload_stations").Bool());
}

TEST_F(StarSystemTest, EveryRecordBecomesItsObjectInItsSet)
{
    // Has to start before the load, as the message about the rock is traced while the records are
    // being built.
    KcTraceCapture trace;
    qcSolarSystem& system = Loaded();
    EXPECT_EQ(system.Name(), KcString(map_path));
    EXPECT_FALSE(system.IsLoading());
    EXPECT_EQ(system.SystemCentre(), &At(R_Centre));
    EXPECT_FALSE(At(R_Centre).VisibleToSensor());

    // The centre counts as a body although its record has no body_type, which makes three with
    // Harrow and Wick.
    EXPECT_EQ(system.BodySet().Count(), 3u);
    for (unsigned index : {R_Centre, R_Planet, R_Moon}) {
        EXPECT_TRUE(system.BodySet().Contains(At(index).ID())) << index;
    }
    EXPECT_EQ(system.HabitatSet().Count(), 2u);
    EXPECT_TRUE(system.HabitatSet().Contains(At(R_Yard).ID()));
    EXPECT_TRUE(system.HabitatSet().Contains(At(R_Mine).ID()));
    EXPECT_EQ(system.LagrangePointSet().Count(), 1u);
    EXPECT_TRUE(system.LagrangePointSet().Contains(At(R_Gate).ID()));

    // Planets of types 1 to 6, suns and stations of location type 28.
    EXPECT_EQ(system.LDSObstacles().Count(), 3u);
    // Harrow is of type 2 and so is an obstacle. Wick, of type 7, and the centre, which gives no
    // type, are not, which keeps the count at three.
    EXPECT_TRUE(Contains(system.LDSObstacles(), &At(R_Planet)));
    EXPECT_TRUE(Contains(system.LDSObstacles(), &At(R_Sun)));
    EXPECT_TRUE(Contains(system.LDSObstacles(), &At(R_Mine)));

    // A template that makes no station leaves its index empty, and says so.
    EXPECT_EQ(system.GeographyAtIndex(R_Rock), nullptr);
    // Both numbers are 5 for different reasons: the rock is record 5, and its location_type is 5
    // as well.
    EXPECT_TRUE(trace.Contains("location 5 (type 5)")) << trace.Text().CString();
    // The centre, Harrow and Wick. A fourth would mean that the planet made from the rock's
    // template had stayed in the system.
    EXPECT_EQ(All<qcPlanet>().Count(), 3u);

    // Fields and parents from the records.
    auto& yard = static_cast<qcStation&>(At(R_Yard));
    EXPECT_EQ(yard.SceneIndex(), 1u);
    EXPECT_EQ(yard.HabitatType(), 3u);
    // The record gives population class 2, which the station turns into a head count.
    EXPECT_EQ(yard.Population(), 400u);
    EXPECT_EQ(yard.Name(), KcString("Yard"));
    EXPECT_EQ(yard.Position().y, 2e7);
    EXPECT_TRUE(yard.IsSimFlagSet(KiSim::sim_non_cullable));
    EXPECT_EQ(yard.GeogParent(), &At(R_Planet));
    EXPECT_EQ(At(R_Moon).GeogParent(), &At(R_Planet));
    EXPECT_EQ(At(R_Planet).GeogParent(), &At(R_Centre));
    EXPECT_EQ(At(R_Centre).GeogParent(), nullptr);
    auto& gate = static_cast<qcLagrangePointWaypoint&>(At(R_Gate));
    // "Alpha;;BETA" has three parts, but the empty one is dropped and the others are put in lower
    // case, leaving "alpha" and "beta".
    ASSERT_EQ(gate.DestinationCount(), 2u);
    EXPECT_EQ(gate.DestinationSystems()[0], KcString("alpha"));
    EXPECT_EQ(gate.DestinationSystems()[1], KcString("beta"));
    // The gate's record has no radius, so this is the one the waypoint has without being given
    // any.
    EXPECT_EQ(gate.Radius(), 500.0f);
    EXPECT_EQ(At(R_Veil).Radius(), 50000.0f);
    // A belt rings its parent; a nebula carries a sphere that holds the asteroids on.
    auto* belt = dynamic_cast<qcAsteroidBelt*>(system.GeographyAtIndex(R_Belt));
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->Centre(), At(R_Planet).Position());
    EXPECT_EQ(belt->Width(), 300.0f);
    // The belt clears the planet it rings: at least Harrow's radius of 6e6 plus the belt's width
    // of 300.
    EXPECT_GE(belt->Radius(), 6e6f + 300.0f);
    ASSERT_EQ(At(R_Veil).Children().Count(), 1u);
    auto* sphere = dynamic_cast<qcFieldSphere*>(At(R_Veil).Children()[0]);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->Radius(), 50000.0f);
    EXPECT_TRUE(sphere->ContainsAsteroids());
    EXPECT_FALSE(sphere->ContainsDebris());
    EXPECT_TRUE(system.ContainsSim(sphere));

    // Suns are made 1e8 m whatever the file says, and remembered for light.
    EXPECT_EQ(At(R_Sun).Radius(), 1e8f);
    ASSERT_EQ(system.Suns().Count(), 1u);
    EXPECT_EQ(system.Suns()[0].m_radius, 1e8);

    // The companion table names the objects.
    EXPECT_EQ(KcLocalisedText::Instance().Field("Harrow", 0), KcString("Harrow"));
    EXPECT_EQ(g_entered, 0) << "loading runs no hooks";
}

// The system's lookups have to follow its objects: a changed index moves the entry, and a deleted
// object drops out of each set and pointer that held it.
TEST_F(StarSystemTest, GeographyIsFoundByIndexAndForgottenWhenDeleted)
{
    qcSolarSystem& system = Loaded();
    qcGeography& moon = At(R_Moon);
    // 40 lies past the eleven records, so the moon cannot collide with another object's index.
    moon.SetGeographyIndex(40);
    EXPECT_EQ(system.GeographyAtIndex(40), &moon);
    EXPECT_EQ(system.GeographyAtIndex(R_Moon), nullptr);

    delete &At(R_Planet);
    EXPECT_EQ(system.GeographyAtIndex(R_Planet), nullptr);
    // The sun and the mine are left as obstacles, and the moon and the centre as bodies.
    EXPECT_EQ(system.LDSObstacles().Count(), 2u);
    EXPECT_EQ(system.BodySet().Count(), 2u);
    delete &At(R_Centre);
    EXPECT_EQ(system.SystemCentre(), nullptr);
    // The sun named the centre as its parent; the pointer is cleared and does not dangle.
    EXPECT_EQ(At(R_Sun).GeogParent(), nullptr);
}

TEST_F(StarSystemTest, AGunstarMarkerIsRingedByFourGunstars)
{
    qcSolarSystem& system = Loaded();
    const qcGeography& marker = At(R_Guns);
    EXPECT_EQ(marker.Radius(), 0.0f);
    EXPECT_FALSE(marker.VisibleToSensor());
    const KcArray<qcShip*> gunstars = All<qcShip>();
    ASSERT_EQ(gunstars.Count(), 4u);
    tPosition centre(0, 0, 0);
    for (const qcShip* gunstar : gunstars) {
        EXPECT_EQ(gunstar->Name(), KcString("Guns"));
        EXPECT_TRUE(gunstar->IsSimFlagSet(KiSim::sim_non_cullable));
        EXPECT_EQ(gunstar->Orientation(), marker.Orientation());
        // The marker lies 5e8 m out, where neighbouring floats are 32 m apart. The check to a
        // centimetre works because positions are doubles.
        EXPECT_NEAR((gunstar->Position() - marker.Position()).Length(), 6000.0, 0.01);
        centre += gunstar->Position() - marker.Position();
        EXPECT_EQ(gunstar->World(), &system);
    }
    // Evenly spread around the marker.
    EXPECT_NEAR(centre.Length(), 0.0, 0.05);
    // Four points a quarter turn apart on a circle of 6000 m have neighbours 6000 x sqrt(2), about
    // 8485 m, apart; opposite ones would be 12000 m apart. So this also checks that the gunstars
    // are listed in order round the ring.
    for (unsigned i = 1; i < gunstars.Count(); ++i) {
        const double gap = (gunstars[i]->Position() - gunstars[i - 1]->Position()).Length();
        EXPECT_NEAR(gap, 6000.0 * std::sqrt(2.0), 0.05) << i;
    }
}

TEST_F(StarSystemTest, MissingOrDamagedFilesBuildNothing)
{
    EXPECT_FALSE(m_system.Load("map:/geog/test/nowhere"));
    // Here the file does exist, so the load has to fail on its contents, unlike the load above.
    m_templates.Write("geog/test/broken.map", std::string(359, '\0'));
    EXPECT_FALSE(m_system.Load("map:/geog/test/broken"));
    // An iterator that is done at once means an empty system: neither failed load left a sim
    // behind.
    EXPECT_EQ(m_system.Sims().IsDone(), true);
    EXPECT_EQ(m_system.SystemCentre(), nullptr);
}

// The saved state is written first, because the system applies it while it loads.
TEST_F(StarSystemTest, TheSavedGameDestroysHidesAndUnmapsAsTheSystemLoads)
{
    // The save game is keyed by the system's name and the geography's index, so bare objects
    // carrying just those are enough to make the entries. The system called named is never loaded.
    qcGeography yard_record;
    yard_record.SetGeographyIndex(R_Yard);
    qcGeography planet_record;
    planet_record.SetGeographyIndex(R_Planet);
    const qcSolarSystem named{map_path};
    qcSaveGame::Instance().SetDestroyed(named, yard_record, true);
    qcSaveGame::Instance().SetHidden(named, planet_record, true);
    qcSaveGame::Instance().SetMapHidden(named, planet_record, true);

    qcSolarSystem& system = Loaded();
    auto& yard = static_cast<qcStation&>(At(R_Yard));
    // A destroyed station keeps its index and its place among the habitats; only its state
    // changes.
    EXPECT_EQ(yard.GeographyIndex(), R_Yard);
    EXPECT_TRUE(system.HabitatSet().Contains(yard.ID()));
    EXPECT_TRUE(yard.IsKilled());
    EXPECT_EQ(yard.HabitatType(), unsigned{qcStation::HT_Destroyed});
    EXPECT_FALSE(yard.IsSimFlagSet(KiSim::sim_destroyed)) << "it stays in the system";
    EXPECT_TRUE(yard.IsDestroyed());

    qcGeography& planet = At(R_Planet);
    EXPECT_TRUE(planet.IsHidden());
    EXPECT_TRUE(planet.IsSimFlagSet(KiSim::sim_hidden | KiSim::sim_no_collision));
    EXPECT_FALSE(planet.IsVisibleOnMap());
    // The moon is a child of the hidden planet, so this shows that hiding does not pass down to
    // children.
    EXPECT_FALSE(At(R_Moon).IsSimFlagSet(KiSim::sim_hidden));
}

TEST_F(StarSystemTest, BecomingActiveBuildsTheBackdropAndRunsTheHooks)
{
    // Goes under the map's own name with another extension, next to every.map, which is where the
    // system finds its backdrop.
    WriteScene();
    qcSolarSystem& system = Loaded();
    system.SetAsActiveWorld();
    system.OnBecomeActive();
    // One run for both calls above: making the system active and telling it so must not enter it
    // twice.
    EXPECT_EQ(g_entered, 1);
    ASSERT_NE(system.SceneRoot(), nullptr);
    KcLightNode* star = system.StarLight();
    KcLightNode* fill = system.FillLight();
    ASSERT_NE(star, nullptr);
    ASSERT_NE(fill, nullptr);
    // The lights leave the scene; what hung below them stays in it.
    EXPECT_EQ(star->Parent(), nullptr);
    EXPECT_EQ(fill->Parent(), nullptr);
    EXPECT_EQ(star->FirstChild(), nullptr);
    EXPECT_NE(system.SceneRoot()->FindChild("below_star"), nullptr);
    EXPECT_EQ(system.SceneRoot()->FindChild("<star>"), nullptr);
    EXPECT_EQ(star->Type(), KcLightNode::sLight::LT_Directional2);
    // The light's colour has its intensity multiplied in: red is 255/255 x 0.5 = 0.5 and green
    // 102/255 x 0.5 = 0.2. The intensity itself then reads 1, or the half would be applied twice.
    EXPECT_FLOAT_EQ(star->Colour().r, 0.5f);
    EXPECT_FLOAT_EQ(star->Colour().g, 0.2f);
    EXPECT_FLOAT_EQ(star->Intensity().GetValue(3), 1.0f);
    EXPECT_FLOAT_EQ(fill->Colour().b, 1.0f);
    ASSERT_NE(system.SceneRoot()->FindChild("backdrop"), nullptr);
    // A plain backdrop node is given render position 3, while the starfield keeps the position of
    // its own class, read here from a fresh avatar.
    EXPECT_EQ(system.SceneRoot()->FindChild("backdrop")->RenderPosition(), 3u);
    ASSERT_NE(system.SceneRoot()->FindChild("stars"), nullptr);
    EXPECT_EQ(system.SceneRoot()->FindChild("stars")->RenderPosition(), qcStarfieldAvatar().RenderPosition());

    // Geography but stations is drawn.
    EXPECT_NE(At(R_Planet).Avatar(), nullptr);
    EXPECT_NE(At(R_Sun).Avatar(), nullptr);
    EXPECT_EQ(At(R_Yard).Avatar(), nullptr);
}

// No scene file is written, so the root exists but is empty, and the system makes a white star
// light and a blue fill light itself.
TEST_F(StarSystemTest, WithoutABackdropTwoPlainLightsStandIn)
{
    qcSolarSystem& system = Loaded();
    system.OnBecomeActive();
    ASSERT_NE(system.SceneRoot(), nullptr);
    ASSERT_NE(system.StarLight(), nullptr);
    ASSERT_NE(system.FillLight(), nullptr);
    EXPECT_EQ(system.SceneRoot()->FirstChild(), nullptr);
    EXPECT_EQ(system.StarLight()->Type(), KcLightNode::sLight::LT_Directional2);
    EXPECT_EQ(system.FillLight()->Type(), KcLightNode::sLight::LT_Directional);
    EXPECT_FLOAT_EQ(system.StarLight()->Colour().g, 1.0f);
    EXPECT_FLOAT_EQ(system.FillLight()->Colour().g, 0.0f);
    EXPECT_FLOAT_EQ(system.FillLight()->Colour().b, 1.0f);
}

TEST_F(StarSystemTest, GoingQuietKeepsOnlyWhatIsNeverCulled)
{
    qcSolarSystem& system = Loaded();
    system.SetAsActiveWorld();
    system.OnBecomeActive();
    auto* passer = new qcShip;
    system.AddSim(passer);
    auto* kept = new qcShip;
    kept->SetSimFlag(KiSim::sim_non_cullable);
    system.AddSim(kept);
    auto* rider = new qcShip;
    // The rider has no flag of its own. It survives because the ship at the root of its tree is
    // never culled.
    kept->AttachChild(rider, tVector(0, 0, 10), KiSim::tQuaternion(1, 0, 0, 0));
    system.AddSim(rider);
    // Taken now because the pointer is dead once the ship is deleted; the registry can still be
    // asked for the number.
    const unsigned passer_id = passer->ID();
    qcShip* player = new qcShip;
    // The qualified call runs the base class's AddSim and leaves out what qcSolarSystem does when
    // a sim is added.
    system.KcWorld::AddSim(player);
    qcPlayerPilot::Instance()->SetShip(player);

    qcAsteroidField* asteroids = qcAsteroidField::Create();
    // Activated twice, so that a count of 0 afterwards shows a full reset and not a single step
    // down.
    asteroids->Activate();
    asteroids->Activate();

    system.OnBecomeInactive();
    EXPECT_EQ(g_left, 1);
    EXPECT_EQ(asteroids->ActivationCount(), 0u) << "the fields are reset before the sims go";
    qcAsteroidField::Destroy();
    EXPECT_EQ(KcRegistry::Instance().FindInstance(passer_id), nullptr);
    EXPECT_TRUE(system.ContainsSim(kept));
    EXPECT_TRUE(system.ContainsSim(rider)) << "its root is kept";
    EXPECT_FALSE(system.ContainsSim(player));
    EXPECT_EQ(player->World(), nullptr) << "the player's ship is only taken out";
    EXPECT_EQ(All<qcShip>().Count(), 6u) << "the four gunstars, the kept ship and its rider";
    EXPECT_EQ(At(R_Planet).Avatar(), nullptr);
    EXPECT_EQ(system.SceneRoot(), nullptr);
    EXPECT_EQ(system.StarLight(), nullptr);
    // Taken out of the system, the ship has no world to delete it, so the test does.
    delete player;
}

// A ship let go takes what it carries: everything of its tree but the
// player's ship, which only leaves, and what is never culled, which stays.
TEST_F(StarSystemTest, AShipLetGoTakesWhatItCarries)
{
    // The tree is carrier over carried and player, with below and pinned under carried. So the
    // ship never culled hangs beneath two that go, and the player's ship beneath one.
    qcSolarSystem& system = Loaded();
    system.SetAsActiveWorld();
    system.OnBecomeActive();
    auto* carrier = new qcShip;
    system.AddSim(carrier);
    auto* carried = new qcShip;
    carrier->AttachChild(carried, tVector(0, 0, 10), KiSim::tQuaternion(1, 0, 0, 0));
    auto* below = new qcShip;
    carried->AttachChild(below, tVector(0, 0, 10), KiSim::tQuaternion(1, 0, 0, 0));
    auto* pinned = new qcShip;
    pinned->SetSimFlag(KiSim::sim_non_cullable);
    carried->AttachChild(pinned, tVector(0, 10, 0), KiSim::tQuaternion(1, 0, 0, 0));
    auto* player = new qcShip;
    carrier->AttachChild(player, tVector(0, -10, 0), KiSim::tQuaternion(1, 0, 0, 0));
    qcPlayerPilot::Instance()->SetShip(player);
    const unsigned gone[] = {carrier->ID(), carried->ID(), below->ID()};
    // Attached ships count as sims of the system without a call to AddSim: the four gunstars and
    // the five of the tree make nine. Carrier, carried, below and player leave, so five remain.
    const unsigned ships = All<qcShip>().Count();

    system.OnBecomeInactive();
    for (const unsigned id : gone) {
        EXPECT_EQ(KcRegistry::Instance().FindInstance(id), nullptr) << id;
    }
    EXPECT_EQ(All<qcShip>().Count(), ships - 4) << "the pinned ship and the gunstars stay";
    EXPECT_TRUE(system.ContainsSim(pinned));
    EXPECT_EQ(pinned->Parent(), nullptr);
    EXPECT_EQ(player->World(), nullptr) << "the player's ship is only taken out";
    EXPECT_EQ(player->Parent(), nullptr);
    // The pilot drops its ship before the ship is deleted, so that it does not keep a dead
    // pointer.
    qcPlayerPilot::Instance()->SetShip(nullptr);
    delete player;
}

TEST_F(StarSystemTest, ThePlayersShipMakesItsSystemTheActiveOne)
{
    qcSolarSystem& system = Loaded();
    qcSolarSystem other;
    other.SetAsActiveWorld();
    auto* ship = new qcShip;
    // The pilot has to know the ship before it is added, as the system switches over only for the
    // player's own ship.
    qcPlayerPilot::Instance()->SetShip(ship);
    system.AddSim(ship);
    EXPECT_EQ(KcWorld::ActiveWorld(), &system);
    EXPECT_EQ(g_entered, 1);
    EXPECT_EQ(g_left, 1) << "the system left behind goes quiet";
    EXPECT_TRUE(qcSaveGame::Instance().SystemsVisited().Contains(KcString(map_path)));
    // Adding the ship to another system also takes it out of the one it was in, and the first
    // system then goes quiet in its turn.
    other.AddSim(ship);
    EXPECT_EQ(KcWorld::ActiveWorld(), &other);
    EXPECT_EQ(g_left, 2);
    EXPECT_EQ(ship->World(), &other);
}

// The light of a system with only its centre, or of one sun.
class StarSystemLightTest : public StarSystemTest
{
protected:
    // The light depends on the focus, so the focus is set before Render, and the tests read the
    // lights and the sun direction afterwards.
    void Render(qcSolarSystem& system, const tPosition& focus)
    {
        system.SetAsActiveWorld();
        system.OnBecomeActive();
        system.SetGraphicsFocus(focus);
        system.Render(nullptr);
    }
    // Draws a point so that the engine hands its state to the device.
    static void Flush()
    {
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.Begin(KcGraphicsEngine::PT_Points);
        engine.AddVertex(0, 0, 1);
        engine.End();
    }
    // The depth scale of a projection from 0.1 m to the far plane.
    static float DepthScale(float far_plane) { return far_plane / (far_plane - 0.1f); }
    // Reads the scale from the projection last handed to the device, so Flush has to come first.
    static float DepthScale(const KcRecordingGraphicsDevice& device)
    {
        return device.Transform(KiGraphicsDevice::T_Projection).m22;
    }
};

TEST_F(StarSystemLightTest, WithoutSunsTheLightComesFromTheCentre)
{
    WriteSystem("geog/test/alone", "[centre]\ntype = body\nname = Alone\nparent = 0\nposition = 0, 0, 0\n");
    qcSolarSystem system;
    ASSERT_TRUE(system.Load("map:/geog/test/alone"));
    Render(system, tPosition(0, 0, -3000));
    // The direction is that in which the light travels: from the centre at the origin to the focus
    // at z = -3000, so -1 along z. The star light's node is turned so that its z axis points the
    // same way.
    EXPECT_FLOAT_EQ(system.SunDirection().z, -1.0f);
    tVector axis(0, 0, 1);
    axis *= system.StarLight()->Orientation();
    EXPECT_NEAR(axis.z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(system.StarLight()->Colour().r, 1.0f);
    EXPECT_FLOAT_EQ(system.StarLight()->Colour().b, 1.0f);
}

TEST_F(StarSystemLightTest, AFarSunSharesTheDirectionWithTheCentre)
{
    WriteSystem("geog/test/far", "[centre]\ntype = body\nname = Far\nparent = 0\n"
                                 "[sun]\ntype = sun\nname = Dim\nparent = 0\nposition = 1e9, 2.525e11, 0\n");
    qcSolarSystem system;
    ASSERT_TRUE(system.Load("map:/geog/test/far"));
    // 2525 radii out, the sun has half the say; the centre lies along -x.
    Render(system, tPosition(1e9, 0, 0));
    // The sun's light travels along -y and the centre's along +x. Equal shares give (0.5, -0.5),
    // which at unit length is (0.707, -0.707).
    EXPECT_NEAR(system.SunDirection().x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(system.SunDirection().y, -std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(system.StarLight()->Colour().g, 1.0f);
    EXPECT_FLOAT_EQ(system.FillLight()->Colour().b, 1.0f);
}

TEST_F(StarSystemLightTest, FiveRadiiFromASunItsOwnColourAndNoFill)
{
    qcSolarSystem& system = Loaded();
    const qcSolarSystem::sSun& sun = system.Suns()[0];
    Render(system, sun.m_position + tPosition(0, 5 * sun.m_radius, 0));
    EXPECT_NEAR(system.SunDirection().y, 1.0f, 1e-6f) << "the light falls from the sun";
    const KcColour light = system.StarLight()->Colour();
    const KcColour fill = system.FillLight()->Colour();
    // With no negative parts, a sum of zero means that each colour part is zero.
    EXPECT_EQ(fill.r + fill.g + fill.b, 0.0f);
    // The sun's hue at the star colour's brightness.
    EXPECT_NEAR(light.r + light.g + light.b, 3.0f, 1e-5f);
    // Cross-multiplying compares the ratios of the colour parts without dividing, so a part of
    // zero does no harm.
    EXPECT_NEAR(light.r * sun.m_colour.g, light.g * sun.m_colour.r, 1e-5f);
    EXPECT_NEAR(light.b * sun.m_colour.g, light.g * sun.m_colour.b, 1e-5f);
}

TEST_F(StarSystemLightTest, ANebulaFogsFromAHundredMetresAndOutsideTheFarPlaneIsTheClip)
{
    // Put in place before anything is drawn, so that the calls of the engine are recorded.
    KcRecordingDeviceScope device;
    qcSolarSystem& system = Loaded();
    Render(system, tPosition(0, 5e10, 0));
    Flush();
    EXPECT_FALSE(device->FogEnabled());
    // Compared exactly on purpose: both scales in this test are about 1.000001 and only a few
    // float steps apart, close enough for EXPECT_FLOAT_EQ to take one for the other.
    EXPECT_EQ(DepthScale(*device), DepthScale(200000));

    system.EnterNebula(30000, "texture:/fog", KcColour(0.5f, 0.25f, 0.0f));
    system.SetNebulaOpacity(0.5f);
    system.Render(nullptr);
    Flush();
    EXPECT_TRUE(device->FogEnabled());
    // At opacity 0.5 the fog ends halfway between the far clip and the nebula's range: (200000 +
    // 30000) / 2 = 115000. The text has to match the recorded call in full, decimals included.
    const std::string expected = "SetFogParameters 100.000000 115000.000000";
    bool found = false;
    for (const std::string& call : device->Calls()) {
        found = found || call == expected;
    }
    EXPECT_TRUE(found) << expected;
    // In fog the far plane is drawn in to a tenth beyond the fog's end, 126500 m, in place of the
    // 200000 m clip.
    EXPECT_EQ(DepthScale(*device), DepthScale(1.1f * 115000));
    // The flares let their textures go before the device goes.
    system.OnBecomeInactive();
    KPurgeTestResources();
}
}  // namespace
