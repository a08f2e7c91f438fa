/*
 * Brings up a scene in which the starmap has something to chart: first the graphics device and the
 * world with its objects, then the ship, director, contact list and pilot, and last a HUD with the
 * starmap as its one configured element. The map's panel is then opened through qcHUDTestAccess.
 * The destructor takes the global singletons down in the reverse order, and tests read the result
 * through Map().
 */
#pragma once

#include <cmath>

#include "engine/resources/Config.h"
#include "game/HUDTesting.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/hud/HUDStarmap.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"
#include "support/NullGraphicsDevice.h"

// A centre, 20 planets on rings round it and the rest moons of the planets;
// the player's ship at the centre, the map open on the system chart, drawn
// on a null device. One program includes this once, as it does the device.
class StarmapChart
{
public:
    static constexpr unsigned object_count = 200;
    static constexpr unsigned planet_count = 20;

    StarmapChart() : m_system("chart")
    {
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        KcGraphicsEngine::Instance().SetViewport(KcGraphicsEngine::sViewport{0, 0, 800, 600}, false);
        for (unsigned i = 0; i < object_count; ++i) {
            auto* object = new qcGeography;
            object->SetGeographyIndex(static_cast<short>(i));
            // The centre and the planets get parent 0. A moon's parent stays within 1 to 20:
            // object 21 gets 1 + 21 % 20 = 2, object 40 gets 1.
            object->SetGeographyParentIndex(static_cast<short>(i <= planet_count ? 0 : 1 + i % planet_count));
            object->SetMapVisibility(true);
            object->SetPosition(Place(i));
            m_system.AddSim(object);
        }
        m_system.SetAsActiveWorld();
        m_ship = new qcShip;
        m_system.PlaceSim(m_ship, tPosition(0, 0, 0));
        qcDirector::Create();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create()->SetShip(m_ship);
        KcArray<KcString> elements;
        elements.Add("qcHUDStarmap");
        // The element list has to be in the config before the class loads it and the HUD is
        // created, or FindElement would have no starmap to return.
        KcConfig::Instance().SetValue("qcHUD", "elements", elements);
        qcHUD::StaticClass()->LoadConfiguration();
        qcHUD& hud = *qcHUD::Create();
        m_map = static_cast<qcHUDStarmap*>(hud.FindElement(qcHUDStarmap::StaticClass()->ID()));
        m_node = qcHUDTestAccess::OpenPanel(hud, *m_map);
    }
    ~StarmapChart()
    {
        // The menu root and the node refer to the map element, so both are let go before the HUD
        // is destroyed.
        qcHUDTestAccess::SetRoots(*qcHUD::Instance(), nullptr, nullptr);
        m_node = KcPtr<qcHUDMenuPanel>();
        qcHUD::Destroy();
        KcConfig::Instance().Remove("qcHUD", "elements");
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcPlayerPilot::Destroy();
        qcPlayerContactList::Destroy();
        qcDirector::Destroy();
        KiGraphicsDevice::Destroy();
    }

    const qcHUDStarmap& Map() const { return *m_map; }

private:
    typedef KcGenericVector<double> tPosition;

    static tPosition Place(unsigned i)
    {
        if (i == 0) {
            return tPosition(0, 0, 0);
        }
        const double angle = i * 0.731;
        if (i <= planet_count) {
            return tPosition(std::cos(angle) * 1e10 * i, 0, std::sin(angle) * 1e10 * i);
        }
        // The index is always 1 to 20, so the recursion ends after one step. A moon lies 4e8 from
        // its planet, well inside the 1e10 between rings.
        const tPosition planet = Place(1 + i % planet_count);
        return planet + tPosition(std::cos(angle) * 4e8, 0, std::sin(angle) * 4e8);
    }

    // Held by value, so the world is destroyed only after the destructor's body has taken down the
    // HUD and the pilot.
    qcSolarSystem m_system;
    qcShip* m_ship = nullptr;
    qcHUDStarmap* m_map = nullptr;
    KcPtr<qcHUDMenuPanel> m_node;
};
