#pragma once

#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"
#include "game/ai/AITargetData.h"
#include "game/core/Euler.h"

#include <limits>
#include <memory>

class KcFont;
class qiSim;
class qiThrusterSim;
class qcLagrangePointWaypoint;
class qcShip;

// Turns a target description into stick commands for one thruster-driven
// sim: each tick it resolves the target, measures the vector to it and asks
// the control laws for the lateral and angular yoke.
class qcAITarget : public KcObject
{
    KM_DECLARE_CLASS(qcAITarget);
    KM_DECLARE_PROPERTIES()

    using cData = qcAITargetData;

    enum eFlags : unsigned
    {
        F_PositionComplete = 0x1,
        F_OrientationComplete = 0x2,
        F_LateralControl = 0x4,
        F_AngularControl = 0x8,
        F_SettingPitch = 0x10,
        F_SettingYaw = 0x20,
        F_Avoiding = 0x40,
        F_AvoidanceTarget = 0x80,
        F_CapsuleJumping = 0x100,
        F_PollLeadFinishJump = 0x200,
        F_PollLPQueuing = 0x400,
        F_PollWorldChange = 0x800,
        F_PollForJumping = 0x1000,
        F_JumpLeadFrame1 = 0x2000,
        F_JumpLeadFrame2 = 0x4000,
        F_LDS = 0x8000,
        F_LDSTrolley = 0x10000,
        F_VelocityMatched = 0x20000,
        F_TargetVectorComputed = 0x40000,
        F_AssistedMode = 0x80000,
        F_InnerMarkerRadius = 0x100000,
        F_OuterMarkerRadius = 0x200000,
        F_SimWasCullable = 0x400000,
        F_AvoidingEvaluated = 0x4000000,
        F_RequestAbortion = 0x8000000,
        F_AvoidanceStraightBack = 0x10000000
    };

    qcAITarget();
    qcAITarget(const qcAITarget& other);
    qcAITarget& operator=(const qcAITarget& other);
    ~qcAITarget() override;

    KcObject* Clone() const override { return new qcAITarget(*this); }

    // ---- Tunables ----
    static float m_lds_approach_distance;
    static float m_lateral_damping_distance;
    static float m_min_completion_radius;
    static float m_min_completion_velocity;
    static float m_distance_angle_clamp;
    static float m_minimum_roll_angle;
    static float m_default_roll_to_pitch_angle;
    static float m_angular_completion_velocity;
    static float m_angular_completion_distance;
    static float m_angular_damping_distance;
    static float m_angle_to_roll_normal;
    static float m_lds_minimum_dot;
    static float m_lds_maximum_speed_dot;
    static float m_lds_time_step_multiplier;
    static float m_lds_approach_completion_distance;
    static float m_orientation_free_distance;
    static float m_min_avoidance_factor;
    static float m_minimum_avoidance_radius;
    static float m_max_avoidance_time;
    static float m_emergency_avoidance_time;
    static float m_avoidance_range_squared;
    static float m_avoidance_seperation_safety_increase_factor;
    static float m_avoidance_vector_anchor_position_ratio;
    static float m_maximum_standard_completion_radius;
    static float m_planet_radius_avoidance_distance_ratio;
    static float m_capsule_space_jump_offset;
    static float m_minimum_poll_time;
    static float m_waypoint_approach_distance;

    // The room a sim of the own radius leaves round an obstacle of the other;
    // an obstacle of no size needs no least room.
    static float AvoidanceFunction(float obstacle_radius, float own_radius);
    static float LDSDistance() { return m_lds_approach_distance; }
    static float AvoidanceRadiusFactor() { return m_min_avoidance_factor; }
    static float AvoidanceRangeSquared() { return m_avoidance_range_squared; }
    static float MaximumDefaultCompletionRadius() { return m_maximum_standard_completion_radius; }
    static float WaypointApproachDistance() { return m_waypoint_approach_distance; }

    // Binds the steered sim and takes its orientation as the one to hold;
    // null unbinds.
    void SetSim(qiThrusterSim* sim);
    void SetData(const cData& data);
    cData& Data() { return m_data; }
    const cData& Data() const { return m_data; }
    // The description in force: the main data or an auxiliary record.
    const cData& ActiveData() const { return *m_p_active_data; }
    cData& ActiveData() { return *m_p_active_data; }

    // While one lives the target sim is looked up once for each target id:
    // for a stretch in which no sim is deleted, such as a step. Nests.
    class cTargetHold
    {
    public:
        explicit cTargetHold(const qcAITarget& target);
        ~cTargetHold();
        cTargetHold(const cTargetHold&) = delete;
        cTargetHold& operator=(const cTargetHold&) = delete;

    private:
        const qcAITarget& m_target;
        bool m_was_holding;
    };

    // One steering step. True when the pilot should bring the sim to rest
    // instead: no sim, a ship without pilot, a sim held by a parent or no
    // valid target.
    bool Think(float seconds);

    // True when the active data needs no target sim or has a live one; a
    // lost target may be replaced from the target group or by polling.
    bool ValidateTargetSim(bool no_routing);

    bool IsComplete(bool include_auxiliary) const;
    bool IsPositionComplete() const;
    bool IsOrientationComplete() const { return IsFlagSet(F_OrientationComplete); }
    bool IsAuxiliaryTarget() const { return m_p_active_data != &m_data; }
    bool IsOnTrolley() const { return IsFlagSet(F_LDS) && IsFlagSet(F_LDSTrolley); }
    bool IsCapsuleJumping() const { return IsFlagSet(F_CapsuleJumping); }
    // The stage of a capsule jump (1 to 6) the auxiliary record holds; 0
    // when not capsule jumping.
    unsigned CapsuleJumpStage() const { return IsCapsuleJumping() ? ActiveData().OrderFlags() : 0; }
    // Lined up behind the entry point, waiting for the turn and the charge.
    bool IsCapsuleJumpQueueing() const { return CapsuleJumpStage() == 3; }
    // Past the flight to the entry point.
    bool IsCapsuleJumpingAndNearLPoint() const { return CapsuleJumpStage() > 1; }
    // Queueing while the ship's capsule drive is not yet charged.
    bool IsCapsuleDriveCharging() const;
    bool IsLDSAvoiding() const { return IsFlagSet(F_AvoidanceTarget); }
    // Whether the recorded obstacle is to be steered round this tick: it
    // still exists, is not exempt and lies nearer than the target; asked
    // once a tick.
    bool IsAvoiding() const;

    // The per-tick flags only.
    void Reset();
    void ResetPositionInformation(bool with_data);
    void ResetOrientationInformation(bool with_data);
    // Back to conventional flight, off any trolley.
    void AbortLDS();
    // Jumps through the given pair, whatever the target; false when the
    // entry point is in another world or the ship has no capsule drive.
    bool ForceLPUse(qcLagrangePointWaypoint* entry, qcLagrangePointWaypoint* exit);
    // The exit point of the jump route flown; null when none or gone.
    qcLagrangePointWaypoint* TargetLP() const;

    unsigned Flags() const { return m_flags; }
    bool IsFlagSet(eFlags bits) const { return (m_flags & bits) != 0; }
    void SetFlag(eFlags bits) { m_flags |= bits; }
    void ClearFlag(eFlags bits) { m_flags &= ~bits; }

    // Under LDS: when a planet, sun or big station of the active system lies
    // across the way, a detour beside the nearest becomes the active
    // description until reached; true when one was made.
    bool CheckLDSAvoidance();

    // The obstacle to steer round this tick; from the sim's potential
    // collision handler.
    void SetAvoidanceParameters(const KcGenericVector<float>& vector, float collision_time, float urgency,
                                unsigned obstacle);

    qiThrusterSim* Sim() const { return m_p_sim; }
    qcShip* Ship() const { return m_p_ship; }
    // Null when the target sim is gone.
    qiSim* TargetSim() const;
    const KcGenericVector<float>& LateralYoke() const { return m_lateral_yoke; }
    const qcEuler& AngularYoke() const { return m_angular_yoke; }
    // In the sim's own axes.
    const KcGenericVector<float>& VectorToTarget() const { return m_vector_to_target; }
    const KcGenericVector<float>& Direction() const { return m_direction; }
    float ScalarDistance() const { return m_distance; }
    // The forward axis dotted with the direction to the target.
    float DirectionError() const { return m_direction_error; }
    const qcEuler& Angles() const { return m_angles; }
    const KcGenericUnitQuaternion<float>& TargetOrientation() const { return m_target_orientation; }
    unsigned AvoidanceSim() const { return m_avoidance_sim; }
    float BestSmallestCollisionTime() const { return m_collision_time; }
    float BestGreatestUrgency() const { return m_urgency; }
    float PollTimer() const { return m_poll_timer; }

    // In the current camera: a blue line along the vector to the target and a
    // yellow one along the velocity, from the sim in its own frame; while
    // avoiding, the room round the obstacle and the avoidance vectors.
    void DebugRender() const;

    // ---- Developer text ----
    // Detail 0 a short form of the active data and the state, 1 in full, 2
    // the main data while an auxiliary record is in force.
    void Debug(KcFont* font, KcPoint<float>& cursor, unsigned detail) const;
    // "%.5e" from a magnitude of a million up, else "%.5f"; a label (not 0)
    // goes before as "%c : ".
    static KcString FloatToString(float value, char label = 0);
    // A new line at the left, the title, and on past a title's width.
    static void DisplayTitle(KcFont* font, KcPoint<float>& cursor, const KcString& title);
    // The text at the cursor, which moves on past it.
    static void DisplayText(KcFont* font, KcPoint<float>& cursor, const KcString& text);
    // Components 140 units apart, labelled by the letters given.
    static void DisplayVector(KcFont* font, KcPoint<float>& cursor, const KcGenericVector<float>& v,
                              const char* labels = "XYZ");
    static void DisplayQuaternion(KcFont* font, KcPoint<float>& cursor, const KcGenericUnitQuaternion<float>& q);
    // The object's developer name, or that it does not exist.
    static void DisplayOID(KcFont* font, KcPoint<float>& cursor, unsigned id);

private:
    // Once per tick; true when the position counts as reached.
    bool ComputeTargetVector();
    // Shortening by the stand-off radius and under LDS; true when inside.
    bool ApplyRadius(KcGenericVector<float>& vector);
    void SnapOutsideActiveWorld();
    bool ResolveFromGroup(bool no_routing);
    bool AdoptFromGroup(unsigned member, bool no_routing);
    unsigned GetRandomTarget(const cData& data) const;
    unsigned GetEqualisedTarget(cData& data) const;
    void RecomputeTargetParametersForNewSim(unsigned sim);
    void RecomputeRadii();
    void Poll();
    void ClearAvoidance();
    qiSim* LookUpTargetSim(unsigned id) const;
    // Killed and hidden sims are as good as gone.
    static bool IsLive(const qiSim* sim);
    // Whether the active data aims at the sim itself.
    bool IsTargeting(const qiSim& sim) const;
    void DebugData(KcFont* font, KcPoint<float>& cursor, const cData& data, const char* title, bool short_form) const;
    void DebugState(KcFont* font, KcPoint<float>& cursor, bool short_form) const;

    // The control laws.
    void UpdateThrusterEfficiency();
    void ComputeLateralControl(float seconds);
    void ComputeTargetVelocity();
    void ComputeAngularControl(float seconds);
    qcEuler AnglesToTurn(float seconds, const qcEuler& current, const qcEuler& wanted) const;
    KcGenericVector<float> ApplyOrientationOffsets(const KcGenericVector<float>& v, bool flip) const;
    void ComputeAngularYoke(float seconds, const qcEuler& current);
    // The pilot's skill; 1 for a sim that no AI pilot flies.
    float Skill() const;

    // LDS travel and the formation trolley.
    bool ShouldEngageLDS();
    void EngageLDS() { SetFlag(F_LDS); }
    // Aborts and flies conventionally for the rest of the tick.
    void AbortLDS(float seconds);
    void ComputeLateralLDSControl(float seconds);
    void ComputeLateralLDSControlInFormation(float seconds);
    bool ShouldUseTrolley() const;
    void PutOnTrolley();
    void ClearLDSTrolley();
    void TurnOnTrolley(float seconds, const qiSim& target);
    bool MayCloseIn(const qiSim& target) const;
    void MoveBy(const KcGenericVector<double>& offset);

    // Obstacle avoidance.
    bool EvaluateAvoiding() const;
    // The distance vector of lateral control while avoiding, in ship axes.
    KcGenericVector<float> FactorInAvoidance(const KcGenericVector<float>& distance);
    // Jump routing through Lagrange points.
    // Starts a route when the target is in another system; false when there
    // is none.
    bool ComputeLPRouting();
    // With the log's event for the player's ship; the agents end their order.
    void InformNoLPRoute();
    // Without a route the target counts as reached, and the order ends.
    void RouteOrGiveUp();
    // The first stage towards the entry point, or the next one; false when
    // the sequence is over.
    bool GetNewCapsuleJumpStage(qcLagrangePointWaypoint* entry, int queue_position);
    void StartCapsuleJump(qcLagrangePointWaypoint& entry, const qcLagrangePointWaypoint* exit);
    void LineUpForJump(cData& record);
    void StartJumpRun(cData& record);
    bool ClearExitPoint(cData& record);
    // The waiting stages' work of each tick.
    void PollForCapsuleJump();
    void PollQueueing(qcLagrangePointWaypoint& entry);
    void PollJumpRun(qcLagrangePointWaypoint& entry);
    void PollArrival(qcLagrangePointWaypoint* entry);
    // Through the point the leader has just been let through, when near
    // enough to it; else wait for the leader's jump to end.
    void FollowJumpingLeader(const qcAITarget& leader);
    // A reached stage or detour moves on, or gives the way back to the main
    // description.
    void CheckAuxiliaryTarget();
    // Leaves the entry point's queue.
    void CleanAuxiliaryTarget();

    cData m_data;
    // Owned while in force.
    std::unique_ptr<cData> m_p_auxiliary;
    cData* m_p_active_data = &m_data;
    // The target sim as last looked up under a hold: ids are never reused,
    // so the id alone keys the answer.
    mutable bool m_holding_target = false;
    mutable bool m_held = false;
    mutable unsigned m_held_id = 0;
    mutable qiSim* m_p_held_target = nullptr;
    // Mutable: the answer of IsAvoiding is cached by const readers too.
    mutable unsigned m_flags = 0;
    mutable bool m_avoiding = false;
    qiThrusterSim* m_p_sim = nullptr;
    qcShip* m_p_ship = nullptr;
    float m_angular_efficiency = 1;
    float m_lateral_efficiency = 1;
    KcGenericVector<float> m_vector_to_target{0, 0, 0};
    KcGenericVector<float> m_direction{0, 0, 1};
    KcGenericVector<float> m_target_velocity{0, 0, 0};
    // Unknown until measured.
    float m_distance = std::numeric_limits<float>::max();
    float m_direction_error = 0;
    KcGenericVector<float> m_lateral_velocity_request{0, 0, 0};
    KcGenericVector<float> m_lateral_yoke{0, 0, 0};
    qcEuler m_angles;
    qcEuler m_angular_velocity_request;
    qcEuler m_angular_yoke;
    KcGenericUnitQuaternion<float> m_target_orientation{1, 0, 0, 0};
    float m_poll_timer = 0;
    int m_queue_position = -1;
    unsigned m_target_lp = 0;
    unsigned m_avoidance_sim = 0;
    KcGenericVector<float> m_avoidance_vector{0, 0, 0};
    // For the developer lines: ship axes.
    KcGenericVector<float> m_avoidance_direction{0, 0, 0};
    KcGenericVector<float> m_avoidance_steering{0, 0, 0};
    KcGenericVector<float> m_avoidance_extent{0, 0, 0};
    float m_collision_time = m_max_avoidance_time;
    float m_urgency = 0;
    KcGenericVector<double> m_trolley_position{0, 0, 0};
};
