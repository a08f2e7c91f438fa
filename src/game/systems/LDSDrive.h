#pragma once

#include "game/core/CountedFeedback.h"
#include "game/systems/ShipSystem.h"

class qiPilot;

// The in-system faster-than-light drive. Asked for by the pilot, it warms
// up while pushing the ship to the least LDS speed along its heading, then
// runs at a speed set by the pilot's throttle. It drops out when the pilot
// lets go, in an inhibition region, or when scrambled.
class qcLDSDrive : public qiShipSystem
{
    KM_DECLARE_CLASS(qcLDSDrive);
    KM_DECLARE_PROPERTIES()

    enum eState : unsigned
    {
        S_Off,
        S_WarmingUp,
        S_Running,
        // Scrambled: unusable until the scramble runs out.
        S_Unusable
    };

    enum eDriveFlag : unsigned
    {
        // The ship was already kept from culling when the scramble began.
        DF_WasNonCullable = 0x1,
        // Carried in a formation by the AI: inhibition does not stop it.
        DF_Carried = 0x2
    };

    // The least speed of LDS flight.
    static constexpr float min_speed = 1000.0f;

    qcLDSDrive();
    // The performance only; the copy starts off.
    qcLDSDrive(const qcLDSDrive& other);
    ~qcLDSDrive() override;
    qcLDSDrive& operator=(const qcLDSDrive& other) = default;

    KcObject* Clone() const override { return new qcLDSDrive(*this); }
    bool Load(const KcINIFile& ini) override;
    void Simulate(float dt) override;
    void DebugDisplay(KcFont* font, KcPoint<float>& point) override;

    eState State() const { return m_state; }
    // For a drive driven from outside its own step.
    void SetState(eState state) { m_state = state; }
    bool IsAvailable() const { return m_state != S_Unusable && IsWorking(); }
    bool IsRunningOrWarmingUp() const { return m_state == S_WarmingUp || m_state == S_Running; }
    bool IsEngaged() const { return m_state == S_Running; }
    bool IsWarmingUp() const { return m_state == S_WarmingUp; }
    bool IsScrambled() const { return m_state == S_Unusable; }

    float Acceleration() const { return m_acceleration; }
    float WarmUpTime() const { return m_warm_up_time; }
    float Speed() const { return m_speed; }
    float MaximumSpeed() const { return m_max_speed; }
    float TargetSpeed() const { return m_target_speed; }
    void SetTargetSpeed(float speed) { m_target_speed = speed; }
    // The share of the scramble still to run.
    float ScrambleStrength() const;
    float WarmUpTimeRemaining() const;
    unsigned DriveFlags() const { return m_drive_flags; }
    void SetLDSDriveFlag(unsigned flags) { m_drive_flags |= flags; }
    void ClearLDSDriveFlag(unsigned flags) { m_drive_flags &= ~flags; }

    // Unusable for the seconds given, in any state; a running drive drops
    // the ship to the least LDS speed first.
    void Scramble(float seconds);

    // The rumble while the pilot wants LDS, from the stored target speed.
    static float FeedbackStrength(bool want, float target_speed);
    static const char* StateName(eState state);

private:
    bool Step(float dt, bool want, qiPilot* pilot);
    void WarmUp(float dt, bool want, qiPilot* pilot);
    bool Run(float dt, bool want, qiPilot* pilot);
    void RunOutScramble(float dt);
    bool CheckInhibition(const qcShip* ship, qiPilot* pilot);
    void BreakShipOutOfLDS(qiPilot* pilot);
    // The ship's velocity along its heading; nothing without a ship.
    void PushShip(float speed) const;
    float ForwardSpeed() const;
    void UpdateFeedback(const qcShip* ship, bool want) const;

    float m_max_speed = 0;
    float m_acceleration = 0;
    eState m_state = S_Off;
    float m_start_speed = 0;
    float m_speed = 0;
    float m_target_speed = 0;
    float m_warm_up_time = 250;
    float m_elapsed = 0;
    float m_scramble_total = 0;
    unsigned m_drive_flags = 0;

    static qcCountedFeedback m_feedback;
};
