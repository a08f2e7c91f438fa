#pragma once

#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

// A flat ring of asteroids about a body: while the camera is inside the ring
// the belt holds the asteroid field on. The ring's mid radius is the sim's
// radius, its axis the second row of its orientation.
class qcAsteroidBelt : public qcGeography
{
    KM_DECLARE_CLASS(qcAsteroidBelt);
    KM_DECLARE_PROPERTIES()

    qcAsteroidBelt();
    // A copy keeps the width only, starts inactive and is shown.
    qcAsteroidBelt(const qcAsteroidBelt& other);
    qcAsteroidBelt& operator=(const qcAsteroidBelt& other) = delete;
    ~qcAsteroidBelt() override;

    KcObject* Clone() const override { return new qcAsteroidBelt(*this); }
    // Width and ring from the system's record: about a parent body the ring
    // is centred on it and clears its surface by the width.
    void Load(const qcSolarSystem::sEntity& record, const qiSim* parent);
    void Think(float dt) override;

    // The half-thickness of the ring, across and along its plane.
    float Width() const { return m_width; }
    void SetWidth(float width) { m_width = width; }
    const tPosition& Centre() const { return m_centre; }
    void SetCentre(const tPosition& centre) { m_centre = centre; }
    bool IsActive() const { return m_active; }

private:
    bool IsInside(const tPosition& point) const;

    float m_width = 0;
    tPosition m_centre{0, 0, 0};
    bool m_active = false;
};
