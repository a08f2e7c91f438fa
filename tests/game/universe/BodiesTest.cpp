// Planets, suns and nebulae: what they take from their records, which get
// avatars, the heat they give the player's ship, the sun's flares and the
// nebula's fog.
#include "engine/render/LensFlareNode.h"
#include "engine/world/SphereCollider.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"
#include "game/universe/Station.h"
#include "game/universe/Sun.h"
#include "game/visuals/SceneryAvatars.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Entity = qcSolarSystem::sEntity;
using tVector = KcGenericVector<float>;
using tPosition = KcGenericVector<double>;

// Copies raw bytes because a value's offset within the record need not suit its alignment. Nothing
// checks the range, so offset plus size must stay inside m_bytes.
void Put(Entity& entity, unsigned offset, const void* value, unsigned size)
{
    std::memcpy(entity.m_bytes + offset, value, size);
}

// Writes three consecutive floats. Records hold colours on a scale of 0 to 255, so 127.5 is read
// back as 0.5.
void PutColour(Entity& entity, unsigned offset, float r, float g, float b)
{
    const float colour[3] = {r, g, b};
    Put(entity, offset, colour, sizeof(colour));
}

// Bodies in a star system that is the active world, with the player's ship.
class BodiesTest : public ::testing::Test
{
protected:
    // The save game is shared between tests, so its geography is cleared before the test adds
    // bodies. The system must be the active world, since bodies in any other world give no heat.
    BodiesTest()
    {
        qcSaveGame::Instance().ResetGeography();
        m_system.SetAsActiveWorld();
        qcPlayerPilot::Create();
    }
    // Clears the shared geography again, so that nothing from this test reaches the next.
    ~BodiesTest() override
    {
        qcPlayerPilot::Destroy();
        qcSaveGame::Instance().ResetGeography();
    }

    // Hands back the pointer in its own type, so a test can create, place and keep a body in one
    // line.
    template<class T>
    T* Add(T* sim, const tPosition& position = tPosition(0, 0, 0))
    {
        m_system.PlaceSim(sim, position);
        return sim;
    }
    // Takes the body type as a plain number, so a test can also pass types that are never drawn or
    // give no heat.
    qcPlanet* Planet(unsigned body_type, float radius, const tPosition& position = tPosition(0, 0, 0))
    {
        auto* planet = Add(new qcPlanet, position);
        planet->SetBodyType(static_cast<QeBodyType>(body_type));
        planet->SetRadius(radius);
        return planet;
    }
    // Every call makes a new ship and hands it to the pilot, so heat gathered by an earlier ship
    // does not carry over.
    qcShip* PlayerShip(const tPosition& position)
    {
        auto* ship = Add(new qcShip, position);
        qcPlayerPilot::Instance()->SetShip(ship);
        return ship;
    }

    qcSolarSystem m_system{"map:/geog/test/bodies"};
};

TEST_F(BodiesTest, APlanetTakesItsRecord)
{
    // Starts with every byte zero, so the planet takes nothing but the fields written below and
    // zeros.
    Entity record{};
    record.m_bytes[Entity::O_BodyType] = 3;
    const float radius = 6400;
    Put(record, Entity::O_BodyRadius, &radius, sizeof(radius));
    record.m_bytes[Entity::O_PlanetKind] = 2;
    record.m_bytes[Entity::O_Surface0] = 4;
    record.m_bytes[Entity::O_Surface1] = 7;
    PutColour(record, Entity::O_Tint0, 255, 0, 127.5f);
    PutColour(record, Entity::O_Tint1, 51, 102, 204);
    PutColour(record, Entity::O_AtmosphereTint, 0, 255, 0);
    // The byte 0xFF is read back as -1.
    record.m_bytes[Entity::O_AtmosphereTexture] = 0xFF;
    record.m_bytes[Entity::O_Rings] = 2;
    // Read back as a fraction of 255: 51 / 255 = 0.2.
    record.m_bytes[Entity::O_AtmosphereIntensity] = 51;

    qcPlanet planet;
    // The state before loading is checked first, so the values below are known to come from the
    // record.
    EXPECT_EQ(planet.BodyType(), QeBodyType{9});
    // Named through qiSim because the planet's own Type, checked below, answers the kind of planet
    // instead.
    EXPECT_EQ(planet.qiSim::Type(), qiSim::T_Planet);
    EXPECT_TRUE(planet.IsIndestructible());
    planet.Load(record, nullptr);
    EXPECT_EQ(planet.BodyType(), QeBodyType{3});
    EXPECT_EQ(planet.Radius(), 6400.0f);
    EXPECT_EQ(planet.Type(), qcPlanet::T_Gassy);
    EXPECT_EQ(planet.SurfaceType(0), 4u);
    EXPECT_EQ(planet.SurfaceType(1), 7u);
    EXPECT_FLOAT_EQ(planet.SurfaceTint(0).r, 1.0f);
    EXPECT_FLOAT_EQ(planet.SurfaceTint(0).b, 0.5f);
    EXPECT_FLOAT_EQ(planet.SurfaceTint(1).g, 0.4f);
    EXPECT_FLOAT_EQ(planet.AtmosphereTint().g, 1.0f);
    EXPECT_EQ(planet.AtmosphereTextureIndex(), -1);
    EXPECT_EQ(planet.NumberOfRings(), 2u);
    EXPECT_FLOAT_EQ(planet.AtmosphereIntensity(), 0.2f);
}

// Types 2, 3 and 4 are drawn, provided the radius is above 0: the last row is of a drawn type but
// has no size. The collider appears in the same cases as the avatar.
TEST_F(BodiesTest, OnlyDrawnBodyTypesOfSomeSizeGetAnAvatar)
{
    const struct
    {
        unsigned body_type;
        float radius;
        bool drawn;
    } cases[] = {{1, 1000, false}, {2, 1000, true},  {3, 1000, true},  {4, 1000, true},
                 {5, 1000, false}, {6, 1000, false}, {9, 1000, false}, {2, 0, false}};
    for (const auto& c : cases) {
        qcPlanet* planet = Planet(c.body_type, c.radius);
        planet->CreateAvatar();
        EXPECT_EQ(planet->Avatar() != nullptr, c.drawn) << c.body_type << " " << c.radius;
        EXPECT_EQ(planet->Collider() != nullptr, c.drawn) << c.body_type << " " << c.radius;
        // Without an avatar there is nothing more to look at, and the calls below would go through
        // a null pointer.
        if (!c.drawn) {
            continue;
        }
        EXPECT_EQ(dynamic_cast<qcPlanetAvatar*>(planet->Avatar())->Planet(), planet);
        EXPECT_EQ(planet->Collider()->Radius(), c.radius);
        planet->DestroyAvatar();
        EXPECT_EQ(planet->Avatar(), nullptr);
    }
}

// With a radius of 1000, heat runs from 10000 a second at the surface to none at 1500, by the
// square of the remaining share: at 1250 half the way is left, so a quarter remains, 2500. Below
// the surface, at 900, it rises no further.
TEST_F(BodiesTest, HeatFallsFromTheSurfaceToNoneHalfARadiusOut)
{
    const struct
    {
        double distance;
        float heat;
    } cases[] = {{1000, 10000}, {900, 10000}, {1250, 2500}, {1500, 0}, {2000, 0}};
    qcPlanet* planet = Planet(2, 1000);
    for (const auto& c : cases) {
        // A new ship for each distance starts without heat, so the sums below hold for that
        // distance alone.
        qcShip* ship = PlayerShip(tPosition(0, c.distance, 0));
        planet->Think(1.0f);
        EXPECT_FLOAT_EQ(ship->ExternalHeat(), c.heat) << c.distance;
        // Heat adds up over time: half a second more brings the total to 1.5 times the first
        // second's.
        planet->Think(0.5f);
        EXPECT_FLOAT_EQ(ship->ExternalHeat(), 1.5f * c.heat) << c.distance;
    }
}

TEST_F(BodiesTest, SunsHeatTenfoldAndSomeBodiesOrWorldsNotAtAll)
{
    qcShip* ship = PlayerShip(tPosition(0, 0, 1000));
    qcSun* sun = Add(new qcSun);
    sun->SetRadius(1000);
    // A planet would give 1000 in this tenth of a second; the sun gives 10000.
    sun->Think(0.1f);
    EXPECT_FLOAT_EQ(ship->ExternalHeat(), 10000.0f);

    // Both bodies are as close as the sun, so only their type can keep the total unchanged.
    Planet(5, 1000)->Think(1.0f);
    Planet(8, 1000)->Think(1.0f);
    EXPECT_FLOAT_EQ(ship->ExternalHeat(), 10000.0f);

    KcWorld other;
    other.SetAsActiveWorld();
    sun->Think(1.0f);
    EXPECT_FLOAT_EQ(ship->ExternalHeat(), 10000.0f) << "the body's world is not the active one";
    // Making the system active again leaves the missing ship as the only reason for no heat.
    m_system.SetAsActiveWorld();
    qcPlayerPilot::Instance()->SetShip(nullptr);
    sun->Think(1.0f);
    EXPECT_FLOAT_EQ(ship->ExternalHeat(), 10000.0f) << "no player's ship";
}

// The colour is drawn at random, so the test takes twenty and checks limits rather than exact
// values. Blue is the exception, being the same at both ends of this class's range.
TEST_F(BodiesTest, SunColoursLieBetweenTheirClasssPair)
{
    for (int draw = 0; draw < 20; ++draw) {
        const KcColour colour = qcSun::PickColour(static_cast<qcSun::eClass>(2));
        EXPECT_GE(colour.r, 0.4f);
        EXPECT_LE(colour.r, 1.0f);
        EXPECT_GE(colour.g, 0.6f);
        EXPECT_LE(colour.g, 1.0f);
        EXPECT_FLOAT_EQ(colour.b, 1.0f);
    }
    // A class number as high as 40 must still give a colour within limits.
    const KcColour last = qcSun::PickColour(static_cast<qcSun::eClass>(40));
    EXPECT_GE(last.r, 0.5f);
    EXPECT_LE(last.r, 0.6f);
}

// Distances are in sun radii, with rows on and near the bounds to catch a jump. The halo's alpha
// is d / 125, held at 1 from there on: 75 / 125 = 0.6. Its intensity is 0.05 * (1 - d / 50000),
// held at 0: at 25 that gives 0.049975. The flare is full up to 5 and gone at 125.
TEST_F(BodiesTest, FlaresFadeWithDistanceContinuouslyThroughTheirBounds)
{
    const struct
    {
        float d, flare, halo_alpha, halo_intensity;
    } cases[] = {{0, 1, 0, 0.05f},
                 {4.99f, 1, 0.03992f, 0.049995f},
                 {5, 1, 0.04f, 0.049995f},
                 {25, 0.5f, 0.2f, 0.049975f},
                 {75, 0.15f, 0.6f, 0.049925f},
                 {125, 0, 1, 0.049875f},
                 {126, 0, 1, 0.049874f},
                 {50000, 0, 1, 0},
                 {60000, 0, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(qcSun::FlareIntensity(c.d), c.flare, 1e-5f) << c.d;
        EXPECT_NEAR(qcSun::HaloAlpha(c.d), c.halo_alpha, 1e-5f) << c.d;
        EXPECT_NEAR(qcSun::HaloIntensity(c.d), c.halo_intensity, 1e-6f) << c.d;
    }
}

// The flare is the sun's avatar and the halo its first child, while the body is reached through
// SunAvatar. Creating and destroying the avatar must handle all three and the collider together.
TEST_F(BodiesTest, ASunsAvatarIsTwoFlaresAndItsBody)
{
    qcSun* sun = Add(new qcSun, tPosition(25000, 0, 0));
    sun->SetRadius(1000);
    sun->SetClass(static_cast<qcSun::eClass>(2));
    sun->CreateAvatar();
    auto* flare = dynamic_cast<KcLensFlareNode*>(sun->Avatar());
    ASSERT_NE(flare, nullptr);
    auto* halo = dynamic_cast<KcLensFlareNode*>(flare->FirstChildNode());
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(flare->Style(), 0);
    EXPECT_EQ(flare->NominalDistance(), 1000.0f);
    EXPECT_EQ(flare->RenderPosition(), 3u);
    EXPECT_EQ(halo->Style(), 2);
    EXPECT_EQ(halo->Options(), 3u);
    EXPECT_EQ(halo->RenderPosition(), 3u);
    ASSERT_NE(sun->SunAvatar(), nullptr);
    EXPECT_EQ(sun->SunAvatar()->Sun(), sun);
    ASSERT_NE(sun->Collider(), nullptr);
    EXPECT_EQ(sun->Collider()->Radius(), 1000.0f);

    // 25 radii out along x: the flare sits 20 m towards the sun.
    sun->UpdateAvatar();
    EXPECT_FLOAT_EQ(flare->Intensity().GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(halo->Intensity().GetValue(0), qcSun::HaloIntensity(25));
    EXPECT_FLOAT_EQ(flare->Position().x, 20.0f);
    EXPECT_FLOAT_EQ(flare->Position().y, 0.0f);
    EXPECT_FLOAT_EQ(sun->SunAvatar()->Position().x, 25000.0f);

    sun->DestroyAvatar();
    EXPECT_EQ(sun->Avatar(), nullptr);
    EXPECT_EQ(sun->SunAvatar(), nullptr);
    EXPECT_EQ(sun->Collider(), nullptr);

    // Cooler classes have no streak.
    sun->SetClass(qcSun::C_Default);
    // The class is set before the avatar is built. The halo's options are then 1, where class 2
    // gave 3.
    sun->CreateAvatar();
    EXPECT_EQ(static_cast<KcLensFlareNode*>(sun->Avatar()->FirstChildNode())->Options(), 1u);
}

// Full up to 750, then falling evenly to none at 1000, so 800 gives (1000 - 800) / 250 = 0.8. The
// distance counts in all directions: (480, 640, 0) is also 800 long, while (600, 600, 600) is
// about 1039 and lies outside.
TEST_F(BodiesTest, NebulaOpacityThinsOverItsOuterQuarter)
{
    qcNebula nebula;
    nebula.SetRadius(1000);
    const struct
    {
        tVector offset;
        float opacity;
    } cases[] = {{{0, 0, 0}, 1},      {{500, 0, 0}, 1},  {{0, 750, 0}, 1},  {{0, 0, 800}, 0.8f}, {{480, 640, 0}, 0.8f},
                 {{0, 900, 0}, 0.4f}, {{1000, 0, 0}, 0}, {{1001, 0, 0}, 0}, {{600, 600, 600}, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(nebula.Opacity(c.offset), c.opacity, 1e-5f) << c.offset.x << " " << c.offset.y;
    }
}

// Moves the graphics focus in and out of the nebula; the system's fog changes only when the nebula
// next thinks.
TEST_F(BodiesTest, TheFocusEnteringANebulaFogsTheSystemUntilItLeaves)
{
    // Created before the nebula thinks, because entering passes the far distance, texture and
    // colour to it.
    qcCloudAvatar::Create();
    qcNebula* nebula = Add(new qcNebula, tPosition(1e6, 0, 0));
    nebula->SetRadius(1000);
    // 800 from the centre of a nebula of radius 1000, so the opacity is the 0.8 of the outer
    // quarter.
    m_system.SetGraphicsFocus(tPosition(1e6 + 800, 0, 0));
    nebula->Think(0.1f);
    EXPECT_TRUE(nebula->IsInside());
    EXPECT_NEAR(m_system.NebulaOpacity(), 0.8f, 1e-5f);
    EXPECT_EQ(qcCloudAvatar::Instance()->FarDistance(), 30000.0f);
    EXPECT_EQ(qcCloudAvatar::Instance()->Texture(), KcString("texture:/images/sfx/cloud"));
    EXPECT_NEAR(qcCloudAvatar::Instance()->NebulaColour().r, 172 / 255.0f, 1e-6f);

    m_system.SetGraphicsFocus(tPosition(1e6 + 1200, 0, 0));
    nebula->Think(0.1f);
    EXPECT_FALSE(nebula->IsInside());
    EXPECT_EQ(m_system.NebulaOpacity(), 0.0f);

    // Destroyed around the camera, the nebula lets it go.
    m_system.SetGraphicsFocus(tPosition(1e6, 0, 0));
    nebula->Think(0.1f);
    EXPECT_EQ(m_system.NebulaOpacity(), 1.0f);
    // Destroy alone must clear the fog and hide the nebula, as no Think follows.
    nebula->Destroy();
    EXPECT_EQ(m_system.NebulaOpacity(), 0.0f);
    EXPECT_TRUE(nebula->IsHidden());
    qcCloudAvatar::Destroy();
}

// Depth and texture are set to new values first, so finding them in the clone shows that they were
// copied. Visibility differs: the original is not visible to sensors, but its clone is.
TEST_F(BodiesTest, ANebulaCopyKeepsItsLookAndIsSeen)
{
    qcNebula nebula;
    EXPECT_FALSE(nebula.VisibleToSensor());
    EXPECT_TRUE(nebula.IsSimFlagSet(0x50 | KiSim::sim_never_out_of_range));
    nebula.SetProperty("depth", KcValue(500.0f));
    nebula.SetProperty("texture_url", KcValue(KcString("texture:/fog")));
    // The clone belongs to the caller, so the unique_ptr deletes it.
    std::unique_ptr<qcNebula> copy(static_cast<qcNebula*>(nebula.Clone()));
    EXPECT_EQ(copy->Depth(), 500.0f);
    EXPECT_EQ(copy->TextureURL(), KcString("texture:/fog"));
    EXPECT_TRUE(copy->VisibleToSensor());
    EXPECT_EQ(copy->Brightness(), -1.0f);
}

// Orbiting goes by geography indices, not position: every body here lies at the origin. Moon,
// station and sun all name the planet's index 1 as their parent, yet each set holds only its own
// kind and the sun is in neither.
TEST_F(BodiesTest, APlanetsOrbitingStationsAndPlanetsAreWhatTheirNamesSay)
{
    qcPlanet* planet = Planet(2, 1000);
    planet->SetGeographyIndex(1);
    qcPlanet* moon = Planet(3, 100);
    moon->SetGeographyIndex(2);
    moon->SetGeographyParentIndex(1);
    auto* station = Add(new qcStation);
    station->SetGeographyIndex(3);
    station->SetGeographyParentIndex(1);
    auto* sun = Add(new qcSun);
    sun->SetGeographyIndex(4);
    sun->SetGeographyParentIndex(1);

    const KcSet<unsigned> stations = planet->OrbitingStations();
    EXPECT_EQ(stations.Count(), 1u);
    EXPECT_TRUE(stations.Contains(station->ID()));
    const KcSet<unsigned> planets = planet->OrbitingPlanets();
    EXPECT_EQ(planets.Count(), 1u);
    EXPECT_TRUE(planets.Contains(moon->ID()));
    // No body names the moon's index 2 as its parent, so the moon's set is empty.
    EXPECT_EQ(moon->OrbitingPlanets().Count(), 0u);
}
}  // namespace
