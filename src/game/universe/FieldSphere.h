#pragma once

#include "game/universe/Geography.h"

// A sphere, attached to every nebula, that holds the fields it names on
// while the player is inside it. Its radius is the sim's radius.
class qcFieldSphere : public qcGeography
{
    KM_DECLARE_CLASS(qcFieldSphere);
    KM_DECLARE_PROPERTIES()

    qcFieldSphere();
    // A copy keeps what it contains and starts inactive.
    qcFieldSphere(const qcFieldSphere& other);
    qcFieldSphere& operator=(const qcFieldSphere& other) = delete;
    ~qcFieldSphere() override;

    KcObject* Clone() const override { return new qcFieldSphere(*this); }
    void Think(float dt) override;

    bool ContainsAsteroids() const { return m_contains_asteroids; }
    bool ContainsDebris() const { return m_contains_debris; }
    void SetContents(bool asteroids, bool debris);
    bool IsActive() const { return m_active; }

private:
    bool IsInside(const tPosition& point) const;
    void Switch(bool on) const;

    bool m_contains_asteroids = false;
    bool m_contains_debris = false;
    bool m_active = false;
};
