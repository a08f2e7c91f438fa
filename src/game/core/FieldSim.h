#pragma once

#include "game/core/InertSim.h"

class qiSimField;

// One of the small sims a sim field keeps around the player. Destroying an
// owned one hands it back to its field instead of ending it.
class qcFieldSim : public qcInertSim
{
    KM_DECLARE_CLASS(qcFieldSim);

    qcFieldSim();
    // A clone belongs to no field.
    qcFieldSim(const qcFieldSim& other);
    qcFieldSim& operator=(const qcFieldSim& other) = delete;
    // An owned sim deleted by its world leaves its field's lists.
    ~qcFieldSim() override;

    KcObject* Clone() const override { return new qcFieldSim(*this); }
    void Destroy() override;
    void Think(float) override {}
    bool CanCollideWith(const KiSim& other) const override;

    // How far from the focus the field places and keeps the sim.
    float FieldRadius() const { return Radius() * 100; }
    qiSimField* Owner() const { return m_p_owner; }
    void SetOwner(qiSimField* field) { m_p_owner = field; }

private:
    qiSimField* m_p_owner = nullptr;
};
