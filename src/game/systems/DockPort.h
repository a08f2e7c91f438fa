#pragma once

#include "game/systems/ShipSystem.h"

class qiSim;

// A port through which its sim docks with another sim's port: first
// reserved as a pair, then docked, which carries the sim of lower docking
// priority as a child of the other, then freed. A pair always points both
// ways. The avatar's channel "dock" shows 1 docked, 0 idle, -1 just freed.
class qcDockPort : public qiShipSystem
{
    KM_DECLARE_CLASS(qcDockPort);
    KM_DECLARE_PROPERTIES()

    qcDockPort();
    // The copy keeps the type and starts free, undocked and unlocked.
    qcDockPort(const qcDockPort& other);
    qcDockPort& operator=(const qcDockPort&) = delete;
    // A partner is freed without a push.
    ~qcDockPort() override;

    KcObject* Clone() const override { return new qcDockPort(*this); }
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    unsigned Type() const { return static_cast<unsigned>(m_type_flags); }
    void SetType(unsigned type) { m_type_flags = static_cast<int>(type); }
    bool IsCompatableWith(unsigned bits) const { return (Type() & bits) != 0; }
    bool IsCompatibleWith(const qcDockPort* other) const { return other && Type() != 0 && other->Type() != 0; }
    bool IsFree() const { return m_p_reserved == nullptr; }
    bool IsReserved() const { return m_p_reserved != nullptr; }
    bool IsDocked() const { return m_docked; }
    bool IsLocked() const { return m_locked; }
    bool IsAvailable() const { return !m_docked && !m_p_reserved && !m_locked; }
    qcDockPort* ReservedPort() const { return m_p_reserved; }
    qcDockPort* DockedPort() const { return m_docked ? m_p_reserved : nullptr; }

    // Pairs the two ports when both are free.
    void Reserve(qcDockPort* other);
    // Docks a reserved pair once the ports meet face to face, within a
    // tolerance that widens while the sim spins or moves fast.
    bool TryToDock();
    // Docks a reserved pair wherever the ports are; true when docked.
    bool Dock();
    // A locked port stays. Otherwise both ports come free and the child sim
    // leaves its host, pushed out of the port unless no_push is set.
    void Free(bool no_push);
    // Both ports of the pair.
    bool SetLocked(bool locked);
    void Lock() { SetLocked(true); }
    void Unlock() { SetLocked(false); }

protected:
    virtual void OnDock();
    virtual void OnFree(bool no_push);
    void SetLock(bool locked) { m_locked = locked; }

private:
    // The sim of the port, when it is a game sim.
    qiSim* GameSim() const;
    // Within reach of the partner for this sim's motion.
    bool IsWithinTolerance() const;
    bool IsAlignedWith(const qcDockPort& other) const;
    // Carries the partner's sim so that the two ports meet face to face.
    void AttachPartner(qiSim& sim, qiSim& partner) const;
    // Sends the partner's sim out along this port's forward axis.
    void Launch(const qiSim& sim, qiSim& partner) const;
    void CueUndock() const;
    void Unlink();
    void SetDockChannel(float value) const;

    int m_type_flags = 0;
    qcDockPort* m_p_reserved = nullptr;
    bool m_docked = false;
    bool m_locked = false;
};
