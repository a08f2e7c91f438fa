#pragma once

#include "game/core/Sim.h"

// An invisible, indestructible sim that travels from one sim's position
// towards another's in a given time, with an optional ramp at each end, for
// a camera to follow.
class qcDolly : public qiSim
{
    KM_DECLARE_CLASS(qcDolly);

public:
    enum ePhase : int
    {
        P_Rest,
        P_Accelerating,
        P_Cruising,
        P_Decelerating
    };

    // How a camera on the dolly would be turned; the dolly's motion ignores it.
    enum eViewOrientation : unsigned
    {
        VO_Dolly,
        VO_Default,
        VO_Sim,
        VO_Forward
    };

    qcDolly();
    // Only the sim base: the clone stands at rest until it is given a motion.
    qcDolly(const qcDolly& other);
    qcDolly& operator=(const qcDolly& other) = default;

    KcObject* Clone() const override { return new qcDolly(*this); }
    void Think(float /*dt*/) override {}
    void Simulate(float dt) override;

    // From the start's position towards the end's in the travel time, the
    // ramp time accelerating and as long decelerating; the ramps are not
    // made up for, so a ramped motion stops short. Without a positive
    // travel time the dolly stands at the end; without both sims nothing
    // changes.
    void SetMotion(const KiSim* start, const KiSim* end, float travel_time, float ramp_time);

    eViewOrientation UseOrientation() const { return m_orientation_mode; }
    void SetUseDollyOrientation(bool own) { m_orientation_mode = own ? VO_Dolly : VO_Default; }
    void SetUseSimOrientation(const KiSim* sim);
    void SetUseFowardOrientation() { m_orientation_mode = VO_Forward; }
    // Null once the sim is gone.
    KiSim* OrientationSim() const;

    ePhase Phase() const { return m_phase; }
    float Elapsed() const { return m_elapsed; }

protected:
    void Integrate(float dt) override;

private:
    void SetDollyState();
    void StandAt(const tPosition& position);
    void Move(float dt);

    ePhase m_phase = P_Rest;
    tVector m_acceleration{0, 0, 0};
    float m_phase_timer = 0;
    float m_elapsed = 0;
    float m_ramp_time = 0;
    float m_travel_time = 0;
    eViewOrientation m_orientation_mode = VO_Default;
    // By id, so that a sim destroyed meanwhile is never reached.
    unsigned m_orientation_sim = 0;
};
