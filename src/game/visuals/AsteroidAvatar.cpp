/*
 * Ties a scene node to a planet sim: each Prepare runs the node's own pass and then hands control
 * to the planet's UpdateAvatar.
 */
#include "game/visuals/AsteroidAvatar.h"

#include "game/universe/Planet.h"
#include "game/visuals/PlanetsAvatar.h"

KM_DEFINE_CLASS(qcAsteroidAvatar, KiSceneNode);

qcAsteroidAvatar::qcAsteroidAvatar() : m_p_planet(new qcPlanet), m_owns_planet(true) {}

qcAsteroidAvatar::qcAsteroidAvatar(qcPlanet* planet) : m_p_planet(planet)
{
    if (qcPlanetsAvatar* planets = qcPlanetsAvatar::Instance()) {
        planets->AddPlanet(this);
    }
}

qcAsteroidAvatar::qcAsteroidAvatar(const qcAsteroidAvatar& other) : KiSceneNode(other), m_p_planet(other.m_p_planet) {}

qcAsteroidAvatar::~qcAsteroidAvatar()
{
    if (qcPlanetsAvatar* planets = qcPlanetsAvatar::Instance()) {
        planets->RemovePlanet(this);
    }
    // The flag is set by the default constructor alone and is false in a copy, so nodes that share
    // a planet do not delete it twice.
    if (m_owns_planet) {
        delete m_p_planet;
    }
}

void qcAsteroidAvatar::Prepare()
{
    KiSceneNode::Prepare();
    if (m_p_planet) {
        m_p_planet->UpdateAvatar();
    }
}
