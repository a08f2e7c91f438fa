#pragma once

#include "game/systems/ShipSystem.h"

// A point-defence field: before an ordinary hit harms the ship, it may meet
// the shot when it comes from within the cone around the system's forward
// axis.
class qiLDA : public qiShipSystem
{
    KM_DECLARE_ABSTRACT_CLASS(qiLDA);
    KM_DECLARE_PROPERTIES()

    using tVector = KcSubsim::tVector;
    using tPosition = KcSubsim::tPosition;

    qiLDA();

    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    // True when the shot is met. The position is the world impact point, the
    // direction the shot's normalised direction of travel.
    virtual bool Defend(const tPosition& position, const tVector& hit_direction, const tVector& direction) = 0;

    // The flash where the field meets the shot: on the ship's field, facing
    // the local direction the shot came from.
    void ShowFieldImpact(const tPosition& position, const tVector& local_direction);
    void WorldToLocal(const tVector& world, tVector& local) const;

    float CoverageCosine() const { return m_coverage_cosine; }
    float FieldCoverageCosine() const { return m_field_coverage_cosine; }

private:
    float m_coverage = 0;
    float m_field_coverage = 0;
    float m_coverage_cosine = 1;
    float m_field_coverage_cosine = 1;
};

// The point defence of AI ships: a count of defences that recharges, each
// met with a chance, and after each a field held for a while towards the
// direction defended.
class qcAILDA : public qiLDA
{
    KM_DECLARE_CLASS(qcAILDA);
    KM_DECLARE_PROPERTIES()

    qcAILDA() = default;
    // Takes the properties; the copy holds no field.
    qcAILDA(const qcAILDA& other);
    qcAILDA& operator=(const qcAILDA& other) = default;

    KcObject* Clone() const override { return new qcAILDA(*this); }
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;
    bool Defend(const tPosition& position, const tVector& hit_direction, const tVector& direction) override;

    float DefendCount() const { return m_defend_count; }
    float FullCount() const { return m_full_count; }
    float HoldLeft() const { return m_hold_left; }
    const tVector& HeldDirection() const { return m_held_direction; }

private:
    float m_field_hold_time = 1;
    float m_reliability = 0.5f;
    float m_defend_count = 1;
    float m_recharge_time = 1;
    float m_full_count = 0;
    float m_hold_left = 0;
    tVector m_held_direction{0, 0, 0};
};
