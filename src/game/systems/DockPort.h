#pragma once

#include "engine/world/Subsim.h"

// A port through which its sim docks with another sim's port: first
// reserved as a pair, then docked, then freed. A pair always points both ways.
class qcDockPort : public KcSubsim
{
    KM_DECLARE_CLASS(qcDockPort);
    KM_DECLARE_PROPERTIES()

    qcDockPort() = default;
    // The copy keeps the type and starts free, undocked and unlocked.
    qcDockPort(const qcDockPort& other);
    qcDockPort& operator=(const qcDockPort&) = delete;
    ~qcDockPort() override;

    KcObject* Clone() const override { return new qcDockPort(*this); }

    unsigned Type() const { return static_cast<unsigned>(m_type_flags); }
    void SetType(unsigned type) { m_type_flags = static_cast<int>(type); }
    bool IsFree() const { return m_p_reserved == nullptr; }
    bool IsReserved() const { return m_p_reserved != nullptr; }
    bool IsDocked() const { return m_docked; }
    bool IsLocked() const { return m_locked; }
    bool IsAvailable() const { return !m_docked && !m_p_reserved && !m_locked; }
    qcDockPort* ReservedPort() const { return m_p_reserved; }
    qcDockPort* DockedPort() const { return m_docked ? m_p_reserved : nullptr; }

    // Pairs the two ports when both are free.
    void Reserve(qcDockPort* other);
    // True when docked; false when free.
    bool Dock();
    // A locked port stays; otherwise both ports come free and a child sim
    // leaves its parent.
    void Free(bool flag);
    // Both ports of the pair.
    bool SetLocked(bool locked);

private:
    void Unpair();

    int m_type_flags = 0;
    qcDockPort* m_p_reserved = nullptr;
    bool m_docked = false;
    bool m_locked = false;
};
