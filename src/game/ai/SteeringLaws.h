#pragma once

#include "engine/utils/Quaternion.h"
#include "engine/utils/Vector.h"
#include "game/core/Euler.h"

// The per-tick control laws of AI steering, apart from any sim: one axis's
// journey plan, the lateral plan and yoke over three axes, the angles that
// face a direction, and where a straight path meets a sphere.
class qcSteeringLaws
{
public:
    typedef KcGenericVector<float> tVector;
    typedef KcGenericUnitQuaternion<float> tQuaternion;

    // One axis: how far to go and how, in that axis's units.
    struct sJourney
    {
        float distance = 0;
        float velocity = 0;
        float target_velocity = 0;
        float max_positive = 0;
        // Negative.
        float max_negative = 0;
        float max_speed = 0;
        float tick = 0;
        float damping_distance = 0;
        float efficiency = 1;
        // The pilot's skill; 1 without an AI pilot.
        float skill = 1;
        bool matched = false;
        bool catch_up = false;
        bool one_step = false;
    };

    // The velocity to ask for this tick: accelerate as hard as allowed, then
    // brake so as to arrive with the target velocity.
    static float ComputeJourneyComponent(const sJourney& journey);

    // An efficiency of a quarter or less leaves nothing; a full one all.
    static float RemapEfficiency(float efficiency);

    // Per-axis limits of a thruster sim.
    struct sLimits
    {
        tVector max_positive{0, 0, 0};
        tVector max_negative{0, 0, 0};
        tVector max_speed{0, 0, 0};
    };

    // The three axes of lateral control, in ship axes.
    struct sLateral
    {
        tVector distance{0, 0, 0};
        tVector velocity{0, 0, 0};
        tVector target_velocity{0, 0, 0};
        sLimits limits;
        float scalar_distance = 0;
        // Negative: every axis is close.
        float completion_radius = 0;
        // Negative: every axis is matched.
        float completion_velocity = 0;
        float damping_distance = 0;
        float tick = 0;
        float efficiency = 1;
        float skill = 1;
        float far_distance = 25000;
        bool avoiding = false;
    };

    struct sLateralPlan
    {
        tVector request{0, 0, 0};
        bool matched = false;
        bool done = false;
    };

    // Far away only the forward axis is planned; while avoiding, the sides
    // may go as fast as the nose and never count as close.
    static sLateralPlan PlanLateral(const sLateral& lateral);

    // The lateral yoke for the requests; frozen AI asks for rest.
    static tVector ComputeLateralYoke(tVector request, const tVector& velocity, const tVector& max_speed, float tick,
                                      float max_ai_accel, bool assisted, bool frozen);

    struct sAngleLimits
    {
        // Components below this count as 0.
        float clamp = 0;
        // Yaw and pitch within this need no roll.
        float minimum_roll = 0;
        float roll_limit = 0;
    };

    static qcEuler ComputeAnglesForDirection(tVector direction, const sAngleLimits& limits);
    static qcEuler ComputeAnglesForNormal(tVector normal, const sAngleLimits& limits);

    // Where the path from P along -V first enters the sphere of radius s
    // round the origin, refined to within a small gap; false when the path
    // crosses no axis plane inside the sphere.
    static bool Intercept(const tVector& position, const tVector& velocity, float radius, float& time, tVector& point);

    static tVector Rotate(const tQuaternion& rotation, const tVector& v);
    // The rotation that turns the forward axis onto the direction (made unit).
    static tQuaternion ForwardOnto(const tVector& direction);
};
