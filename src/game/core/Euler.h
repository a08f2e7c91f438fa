#pragma once

#include "engine/utils/Vector.h"

// A turn as three angles or angular rates, in the order yaw, pitch, roll.
class qcEuler
{
public:
    qcEuler() = default;
    constexpr qcEuler(float yaw, float pitch, float roll) : m_angles{yaw, pitch, roll} {}

    static constexpr qcEuler Zero() { return qcEuler(); }
    void SetZero() { *this = qcEuler(); }

    qcEuler operator-() const { return qcEuler(-m_angles[0], -m_angles[1], -m_angles[2]); }
    // 0 yaw, 1 pitch, 2 roll.
    float& operator[](unsigned index) { return m_angles[index]; }
    float operator[](unsigned index) const { return m_angles[index]; }

    float Yaw() const { return m_angles[0]; }
    float Pitch() const { return m_angles[1]; }
    float Roll() const { return m_angles[2]; }

    KcGenericVector<float> AsVector() const { return KcGenericVector<float>(m_angles[0], m_angles[1], m_angles[2]); }

private:
    float m_angles[3] = {0, 0, 0};
};
