#pragma once

#include "engine/world/Subsim.h"

// The drive that carries a ship at LDS speeds, as its ship sees it.
class qcLDSDrive : public KcSubsim
{
    KM_DECLARE_CLASS(qcLDSDrive);

    enum eState : unsigned
    {
        S_Idle,
        S_WarmingUp,
        S_Running,
        S_Unusable
    };

    KcObject* Clone() const override { return new qcLDSDrive(*this); }

    eState State() const { return m_state; }
    void SetState(eState state) { m_state = state; }
    bool IsWorking() const { return m_working; }
    void SetWorking(bool working) { m_working = working; }

private:
    eState m_state = S_Idle;
    bool m_working = true;
};
