#pragma once

#include "engine/world/Collider.h"

// A segment from the sim's position along its local z axis.
class KcLineCollider : public KiCollider
{
    KM_DECLARE_CLASS(KcLineCollider);

public:
    KcLineCollider();
    // A length of 0 gives a unit segment.
    explicit KcLineCollider(float length);
    KcLineCollider(const KcLineCollider& other);
    KcLineCollider& operator=(const KcLineCollider& other);
    ~KcLineCollider() override;
    KcLineCollider* Clone() const override;

    float Radius() const override { return m_half_length; }
    float HalfLength() const { return m_half_length; }
    float Length() const { return m_half_length * 2.0f; }
    void SetLength(float length) { m_half_length = length * 0.5f; }

private:
    float m_half_length;
};
