// The graphics engine's light list and the choice of the lights that reach the device.

#include "engine/render/GraphicsEngine.h"

#include "engine/render/GraphicsDevice.h"

#include <cmath>

// Keeps the requested light list and picks from it the lights that fit the device's limit. Both
// edits of the list mark D_Lights, and either choice, the plain one in list order or the one
// around a sphere, clears that bit and is reused until something it rests on changes. A new choice
// raises m_active_lights_changed, which makes RenderSurfaces send the lights.
void KcGraphicsEngine::ClearLights()
{
    m_requested.m_lights.m_count = 0;
    Mark(D_Lights);
}

void KcGraphicsEngine::AddLight(const sLight& light)
{
    sLightList& list = m_requested.m_lights;
    // A full list drops the new light without telling the caller.
    if (list.m_count < sLightList::max_lights) {
        list.m_lights[list.m_count++] = light;
    }
    Mark(D_Lights);
}

void KcGraphicsEngine::StartLightSelection(bool near)
{
    m_near_selection = near;
    m_dirty &= ~D_Lights;
    m_active_lights.Clear(false);
}

void KcGraphicsEngine::ActivateLight(const sLight& light, unsigned limit)
{
    if (m_active_lights.Count() < limit) {
        m_active_lights.Add(light);
    }
}

void KcGraphicsEngine::ActivateLights()
{
    // A choice made around a sphere may lack lights, so it is rebuilt here even if the list has
    // not changed.
    if (!m_near_selection && !(m_dirty & D_Lights)) {
        return;
    }
    StartLightSelection(false);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const unsigned limit = device ? device->MaxActiveLights() : 0;
    const sLightList& list = m_requested.m_lights;
    for (unsigned i = 0; i < list.m_count && m_active_lights.Count() < limit; ++i) {
        m_active_lights.Add(list.m_lights[i]);
    }
    m_active_lights_changed = true;
}

void KcGraphicsEngine::ActivateLightsNear(const tVector& centre, float radius)
{
    if (m_near_selection && !(m_dirty & D_Lights) && centre == m_near_centre && radius == m_near_radius) {
        return;
    }
    StartLightSelection(true);
    m_near_centre = centre;
    m_near_radius = radius;
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    const unsigned limit = device ? device->MaxActiveLights() : 0;
    const sLightList& list = m_requested.m_lights;
    // Lights without a position test take their places first. With a limit of 8 and 3 such lights,
    // at most 5 point lights follow, in list order and not by distance.
    for (unsigned i = 0; i < list.m_count && m_active_lights.Count() < limit; ++i) {
        if (list.m_lights[i].m_type != sLight::LT_Point) {
            m_active_lights.Add(list.m_lights[i]);
        }
    }
    for (unsigned i = 0; i < list.m_count && m_active_lights.Count() < limit; ++i) {
        const sLight& light = list.m_lights[i];
        if (light.m_type != sLight::LT_Point) {
            continue;
        }
        const float s = radius + light.m_range;
        const float dx = light.m_position.x - centre.x;
        const float dy = light.m_position.y - centre.y;
        const float dz = light.m_position.z - centre.z;
        // The axis tests spare the squares for distant lights. With s = 5, offsets of 4, 4 and 0
        // pass them, but 32 > 25 rejects the light.
        if (std::fabs(dx) <= s && std::fabs(dy) <= s && std::fabs(dz) <= s && dx * dx + dy * dy + dz * dz <= s * s) {
            m_active_lights.Add(light);
        }
    }
    m_active_lights_changed = true;
}
