#pragma once

#include "game/ai/Pilot.h"
#include "game/player/PlayerPilot.h"

// An AI pilot whose yoke and LDS wish a test sets, counting what its ship
// tells it. It may report its own deletion to a flag the test keeps.
class qcScriptedPilot : public qiPilot
{
public:
    ~qcScriptedPilot() override
    {
        if (m_p_deleted)
            *m_p_deleted = true;
    }

    void Think(float /*seconds*/) override { ++m_thoughts; }
    void OnLDSDriveInhibition() override { ++m_inhibitions; }
    void OnLDSDriveScrambled() override { ++m_scrambles; }
    void ClearLDSFlag() override { ++m_lds_flag_clears; }
    const sYoke& Yoke() const override { return m_yoke; }
    bool LDSEngaged() const override { return m_wants_lds; }

    sYoke m_yoke;
    bool m_wants_lds = false;
    unsigned m_thoughts = 0;
    unsigned m_inhibitions = 0;
    unsigned m_scrambles = 0;
    unsigned m_lds_flag_clears = 0;
    bool* m_p_deleted = nullptr;
};

// The player's pilot, who may ask for LDS; installed as the one player pilot
// for its lifetime.
class qcScriptedPlayerPilot : public qcPlayerPilot
{
public:
    qcScriptedPlayerPilot() { SetInstance(this); }
    ~qcScriptedPlayerPilot() override { SetInstance(nullptr); }
    qcScriptedPlayerPilot(const qcScriptedPlayerPilot&) = delete;
    qcScriptedPlayerPilot& operator=(const qcScriptedPlayerPilot&) = delete;

    bool LDSEngaged() const override { return m_wants_lds; }

    bool m_wants_lds = false;
};
