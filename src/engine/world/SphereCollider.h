#pragma once

#include "engine/world/Collider.h"

class KcSphereCollider : public KiCollider
{
    KM_DECLARE_CLASS(KcSphereCollider);

public:
    KcSphereCollider();
    explicit KcSphereCollider(float radius);
    // The sim's radius; a null sim gives 0.
    explicit KcSphereCollider(const KiSim* sim);
    KcSphereCollider(const KcSphereCollider& other);
    KcSphereCollider& operator=(const KcSphereCollider& other);
    ~KcSphereCollider() override;
    KcSphereCollider* Clone() const override;

    float Radius() const override { return m_radius; }
    float RadiusSquared() const { return m_radius_squared; }
    // A negative or undefined radius becomes 0.
    void SetRadius(float radius) override;
    // The collider's sphere and the sim's bounds sphere as screen circles.
    void DebugRender() override;

private:
    float m_radius;
    float m_radius_squared;
};
