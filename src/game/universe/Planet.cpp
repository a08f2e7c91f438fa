/*
 * Fills a planet from its packed record and lets the body type decide how it behaves: whether it
 * blocks LDS travel, whether it gets an avatar and a collider, and whether it gives heat. Think
 * passes the planet to HeatPlayerShip, which is static and takes a plain sim, so other bodies can
 * use the same heat rule with a scale of their own.
 */
#include "game/universe/Planet.h"

#include <algorithm>
#include <cmath>

#include "engine/world/SphereCollider.h"
#include "engine/world/World.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/universe/Station.h"
#include "game/visuals/SceneryAvatars.h"

KM_DEFINE_CLASS(qcPlanet, qcGeography);

float qcPlanet::m_heat_radius_multiplier = 0.5f;
float qcPlanet::m_heat_multiplier = 10000.0f;

namespace
{
constexpr unsigned first_obstacle_type = 1;
constexpr unsigned last_obstacle_type = 6;
constexpr unsigned first_drawn_type = 2;
constexpr unsigned last_drawn_type = 4;
constexpr unsigned cold_types[] = {5, 8};
constexpr float smallest_radius = 1e-6f;
}  // namespace

qcPlanet::qcPlanet()
{
    SetMass(0);
    tMatrix no_inertia;
    no_inertia.SetZero();
    SetMomentOfInertia(no_inertia);
    SetSimFlag(sim_networked);
    ClearSimFlag(sim_transmit);
    SetType(T_Planet);
    SetIndestructible(true);
}

KcColour qcPlanet::ReadColour(const qcSolarSystem::sEntity& record, unsigned offset)
{
    const qcSolarSystem::sColour colour = record.Colour(offset);
    return KcColour(colour.red, colour.green, colour.blue);
}

void qcPlanet::Load(const qcSolarSystem::sEntity& record, qiSim* /*parent*/)
{
    using Entity = qcSolarSystem::sEntity;
    // Both enums have unsigned as their underlying type, so a byte with no enumerator of its own
    // survives the cast and can be tested against the type ranges above.
    m_body_type = static_cast<QeBodyType>(record.Byte(Entity::O_BodyType));
    SetRadius(record.Float(Entity::O_BodyRadius));
    m_kind = static_cast<eType>(record.Byte(Entity::O_PlanetKind));
    m_surface_types[0] = static_cast<unsigned char>(record.Byte(Entity::O_Surface0));
    m_surface_types[1] = static_cast<unsigned char>(record.Byte(Entity::O_Surface1));
    m_surface_tints[0] = ReadColour(record, Entity::O_Tint0);
    m_surface_tints[1] = ReadColour(record, Entity::O_Tint1);
    m_atmosphere_tint = ReadColour(record, Entity::O_AtmosphereTint);
    m_atmosphere_texture = record.SignedByte(Entity::O_AtmosphereTexture);
    m_rings = static_cast<unsigned char>(record.Byte(Entity::O_Rings));
    m_atmosphere_intensity = record.Fraction(Entity::O_AtmosphereIntensity);
}

bool qcPlanet::IsLDSObstacle() const
{
    // The default type, 9, lies outside this range and the drawn one, so a planet whose type was
    // never set neither blocks LDS nor gets an avatar, though it does give heat.
    return m_body_type >= first_obstacle_type && m_body_type <= last_obstacle_type;
}

void qcPlanet::CreateAvatar()
{
    if (std::fabs(Radius()) < smallest_radius || m_body_type < first_drawn_type || m_body_type > last_drawn_type) {
        return;
    }
    AttachAvatar(new qcPlanetAvatar(this));
    ReplaceCollider(new KcSphereCollider(Radius()));
}

void qcPlanet::DestroyAvatar()
{
    DeleteAvatar();
}

void qcPlanet::Think(float dt)
{
    qcGeography::Think(dt);
    if (std::find(std::begin(cold_types), std::end(cold_types), unsigned{m_body_type}) == std::end(cold_types)) {
        HeatPlayerShip(*this, dt, 1.0f);
    }
}

void qcPlanet::HeatPlayerShip(const qiSim& body, float dt, float scale)
{
    qcShip* ship = qiPlayerSeat::FlownShip();
    // The body's world is tested for null first, since a null world would otherwise match an
    // active world that is null too.
    if (!ship || !body.World() || body.World() != KcWorld::ActiveWorld() || ship->World() != body.World()) {
        return;
    }
    const float reach = body.Radius() * m_heat_radius_multiplier;
    // Height above the surface; a ship below it counts as touching it, which keeps closeness at 1
    // or less.
    const float d = std::max(body.DistanceBetweenCentres(ship) - body.Radius(), 0.0f);
    // A body of zero radius has zero reach and fails this test, so the division below never sees a
    // zero.
    if (d < reach) {
        const float closeness = 1 - d / reach;
        // The heat grows with the square of the closeness. For a radius of 1000 the reach is 500,
        // so at a height of 250 closeness is 0.5 and the ship gains 0.25 * 10000 = 2500 per unit
        // of dt at scale 1.
        ship->AddExternalHeat(closeness * closeness * m_heat_multiplier * dt * scale);
    }
}

KcSet<unsigned int> qcPlanet::OrbitingStations() const
{
    KcSet<unsigned int> stations;
    GeogChildrenOfClass(qcStation::StaticClassID(), stations);
    return stations;
}

KcSet<unsigned int> qcPlanet::OrbitingPlanets() const
{
    KcSet<unsigned int> planets;
    GeogChildrenOfClass(StaticClassID(), planets);
    return planets;
}
