#pragma once

#include <cmath>

// What both kinds of missile carry for their warhead: what it does to what
// it strikes, and the flight it rides, counted from launch. A copy is a
// clone from the template: it takes the warhead and starts with no firer,
// target or age. Assignment takes everything.
class qcWarhead
{
public:
    unsigned Aggressor() const { return m_aggressor; }
    void SetAggressor(unsigned id) { m_aggressor = id; }
    unsigned Target() const { return m_target; }
    float Penetration() const { return m_penetration; }
    void SetPenetration(float penetration) { m_penetration = penetration; }
    float Damage() const { return m_damage; }
    void SetDamage(float damage) { m_damage = damage; }
    float BlastRadius() const { return m_blast_radius; }
    float Lifetime() const { return m_lifetime; }
    float Age() const { return m_age; }

protected:
    qcWarhead() = default;
    qcWarhead(const qcWarhead& other)
        : m_penetration(other.m_penetration), m_damage(other.m_damage), m_blast_radius(other.m_blast_radius),
          m_antimatter_radius(other.m_antimatter_radius), m_lifetime(other.m_lifetime)
    {}
    qcWarhead& operator=(const qcWarhead& other) = default;
    ~qcWarhead() = default;

    bool IsAntimatter() const { return std::fabs(m_antimatter_radius) >= 1e-6f; }

    float m_penetration = 0;
    float m_damage = 0;
    float m_blast_radius = 0;
    float m_antimatter_radius = 0;
    float m_lifetime = 0;
    unsigned m_aggressor = 0;
    unsigned m_target = 0;
    float m_age = 0;
};
