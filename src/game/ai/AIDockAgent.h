#pragma once

#include "game/ai/AIAgent.h"

class qcDockPort;
class qiSim;

// Docks the ship with the order's target: picks a free compatible pair of
// ports, flies to the target, lines the own port up in front of the
// target's along its axis, creeps in and asks the port to dock. The order's
// flags: bit 0 uses the ports it names (own port in the ship-group field,
// target port in the target-group field), bit 1 reserves ports found here.
class qcAIDockAgent : public qcAIAgent
{
public:
    enum eState : unsigned
    {
        S_ChoosePorts,
        S_SetUpApproach,
        S_Approach,
        S_SetUpFinalApproach,
        S_StandOff,
        S_LineUp,
        S_Creep = 7
    };
    enum eOrderFlags : unsigned
    {
        OF_GivenPorts = 0x1,
        OF_ReservePorts = 0x2
    };

    static constexpr float least_height = 100;
    static constexpr float most_height = 5000;

    qcAIDockAgent(const qcAIOrder& order, qcAIPilot* pilot);
    // Frees an own port that has not docked.
    ~qcAIDockAgent() override;

    eAgentReturnCode Think(float seconds) override;
    const KcString& Name() const override { return m_name; }

    static const KcString m_name;

    // Null when there is none, or it has gone.
    qcDockPort* OwnPort() const;
    qcDockPort* TargetPort() const;
    float Alignment() const { return m_alignment; }
    float Separation() const { return m_separation; }
    float Height() const { return m_height; }
    float OffsetLength() const { return m_offset_length; }
    float StandOff() const { return m_stand_off; }
    bool MayRetry() const { return m_may_retry; }

private:
    enum eSide : unsigned
    {
        // The description flags under which the order names each side's port.
        SD_Own = 0x40,
        SD_Target = 0x20
    };

    qcShip* OwnShip() const;
    qiSim* TargetPortSim() const;
    void ResetCollideFlag() const;
    // Restores the collision flag; the order is done.
    eAgentReturnCode Finish() const;
    bool HasGivenPorts() const { return (m_order_flags & OF_GivenPorts) != 0; }
    // True unless the order names the side's port and another port holds it.
    bool IsGivenPortFree(eSide side, unsigned port, unsigned other_port) const;
    // The port the order names on that side, when it exists.
    unsigned GivenPort(eSide side) const;
    bool ValidatePortInformation(eSide side, qiSim* sim, unsigned& port, unsigned& other_port, qiSim* other_sim);
    bool ValidatePorts();
    eAgentReturnCode ChoosePorts();
    eAgentReturnCode SetUpApproach();
    eAgentReturnCode SetUpFinalApproach();
    void ApproachStandOff();
    void LineUp();
    eAgentReturnCode Creep();
    void ReservePorts() const;
    // The ship's centre in the target port's sim's axes, so that the own
    // port comes to stand out along the target port's axis; updates the
    // alignment, separation and offset length.
    KcGenericVector<float> WorldTargetPositionOffset();
    void RefreshOffset();
    void SetBeanstalkHeight();

    unsigned m_target = 0;
    unsigned m_given_own_port = 0;
    unsigned m_given_target_port = 0;
    unsigned m_order_flags = 0;
    unsigned m_given_sides = 0;
    // Ports by id: the target and its ports may go at any time.
    unsigned m_own_port = 0;
    unsigned m_target_port = 0;
    float m_alignment = 0;
    float m_separation = 0;
    float m_height = least_height;
    float m_offset_length = 0;
    unsigned m_attempts = 0;
    bool m_was_collidable = true;
    bool m_may_retry = true;
    float m_stand_off = 0;
};
