#pragma once

#include "game/core/Sim.h"

// A sim without thrusters whose box of width, height and length gives its
// radius, mass and inertia; immobile ones are massless.
class qcInertSim : public qiSim
{
    KM_DECLARE_CLASS(qcInertSim);
    KM_DECLARE_PROPERTIES()

    qcInertSim();
    qcInertSim(const qcInertSim& other) = default;
    qcInertSim& operator=(const qcInertSim& other) = default;

    KcObject* Clone() const override { return new qcInertSim(*this); }
    bool Load(const KcINIFile& ini) override;

    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float Length() const { return m_length; }
    bool IsImmobile() const { return m_immobile; }

private:
    float m_width = 0;
    float m_height = 0;
    float m_length = 0;
    bool m_immobile = false;
};
