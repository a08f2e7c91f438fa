#include "game/ai/SteeringLaws.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float epsilon = 0.000001f;
constexpr float pi = 3.14159265358979f;

float Sign(float value)
{
    return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f);
}

float Clamped(float value, float limit)
{
    return std::fabs(value) < limit ? 0.0f : value;
}
}  // namespace

float qcSteeringLaws::ComputeJourneyComponent(const sJourney& j)
{
    const float a = j.distance;
    const float v = j.velocity;
    const float w = j.target_velocity;
    const float t = j.tick;
    float brake = j.skill * (a >= 0 ? j.max_negative : j.max_positive);
    float drive = j.skill * (a >= 0 ? j.max_positive : j.max_negative);
    if (std::fabs(a) < j.damping_distance) {
        const float scale = std::max(std::fabs(a) / j.damping_distance, 0.01f);
        brake *= scale;
        drive *= scale;
    }
    const float e = brake * j.efficiency;
    const float g = drive * j.efficiency;
    if (std::fabs(e - g) < epsilon)
        return v;
    // Limits of the wrong sign would leave no real peak; none is then the
    // nearest one.
    float peak = std::sqrt(std::max((2 * a * e * g - g * w * w + e * v * v) / (e - g), 0.0f));
    if (a < 0)
        peak = -peak;
    const float to_peak = g != 0 ? (peak - v) / g : 0.0f;
    float request = w;
    if (to_peak >= t) {
        request = j.one_step && Sign(a) == Sign(v) ? v + g * t : peak;
    } else if (to_peak <= 0) {
        if ((j.matched || j.catch_up) && t != 0)
            request = w + a / t;
    } else if (t != 0) {
        const float top = v + g * to_peak;
        const float rest = t - to_peak;
        request = 2 * (to_peak * (v + top) / 2 + top * rest + rest * rest * e / 2) / t - v;
    }
    const float cap = j.skill * j.max_speed;
    return std::clamp(request, -std::fabs(cap), std::fabs(cap));
}

float qcSteeringLaws::RemapEfficiency(float efficiency)
{
    return efficiency > 0.25f ? (efficiency - 0.25f) * 4.0f / 3.0f : 0.0f;
}

qcSteeringLaws::sLateralPlan qcSteeringLaws::PlanLateral(const sLateral& l)
{
    sLateralPlan plan;
    tVector max_speed = l.limits.max_speed;
    if (l.avoiding)
        max_speed.x = max_speed.y = max_speed.z;
    const bool far = l.scalar_distance > l.far_distance && !l.avoiding;
    bool all_matched = true;
    bool all_done = true;
    for (unsigned i = 0; i < 3; ++i) {
        if (far && i < 2) {
            plan.request[i] = 0;
            all_matched = all_done = false;
            continue;
        }
        const float difference = std::fabs(l.target_velocity[i] - l.velocity[i]);
        const bool matched = l.completion_velocity < 0 || difference < l.completion_velocity;
        const bool close = l.completion_radius < 0 || (std::fabs(l.distance[i]) < l.completion_radius && !l.avoiding);
        all_matched = all_matched && matched;
        if (matched && close) {
            plan.request[i] = l.target_velocity[i];
            continue;
        }
        all_done = false;
        sJourney journey;
        journey.distance = l.distance[i];
        journey.velocity = l.velocity[i];
        journey.target_velocity = l.target_velocity[i];
        journey.max_positive = l.limits.max_positive[i];
        journey.max_negative = l.limits.max_negative[i];
        journey.max_speed = max_speed[i];
        journey.tick = l.tick;
        journey.damping_distance = l.damping_distance;
        journey.efficiency = l.efficiency;
        journey.skill = l.skill;
        journey.matched = matched;
        journey.one_step = !(l.avoiding && i < 2);
        plan.request[i] = ComputeJourneyComponent(journey);
    }
    plan.matched = all_matched;
    plan.done = all_done && !l.avoiding;
    return plan;
}

qcSteeringLaws::tVector qcSteeringLaws::ComputeLateralYoke(tVector request, const tVector& velocity,
                                                           const tVector& max_speed, float tick, float max_ai_accel,
                                                           bool assisted, bool frozen)
{
    if (frozen)
        request = tVector(0, 0, 0);
    tVector yoke(0, 0, 0);
    for (unsigned i = 0; i < 3; ++i) {
        if (assisted) {
            // While avoiding, the sides may be asked for the forward speed,
            // beyond what their own full yoke gives.
            yoke[i] = request[i] != 0 && max_speed[i] != 0 ? std::clamp(request[i] / max_speed[i], -1.0f, 1.0f) : 0.0f;
        } else if (max_ai_accel != 0 && tick != 0) {
            yoke[i] = std::clamp((request[i] - velocity[i]) / tick / max_ai_accel, -1.0f, 1.0f);
        }
    }
    return yoke;
}

qcEuler qcSteeringLaws::ComputeAnglesForDirection(tVector d, const sAngleLimits& limits)
{
    d = tVector(Clamped(d.x, limits.clamp), Clamped(d.y, limits.clamp), Clamped(d.z, limits.clamp));
    const float yaw = std::atan2(d.x, d.z);
    const float pitch = std::atan2(-d.y, std::sqrt(d.z * d.z + d.x * d.x));
    if (std::fabs(yaw) <= limits.minimum_roll && std::fabs(pitch) <= limits.minimum_roll)
        return qcEuler(yaw, pitch, 0);
    float roll = std::atan2(d.x, d.y);
    if (roll > pi / 2)
        roll -= pi;
    else if (roll < -pi / 2)
        roll += pi;
    if (std::fabs(roll) > limits.roll_limit)
        roll -= Sign(roll) * pi / 2;
    return qcEuler(yaw, pitch, roll);
}

qcEuler qcSteeringLaws::ComputeAnglesForNormal(tVector n, const sAngleLimits& limits)
{
    n = tVector(Clamped(n.x, limits.clamp), Clamped(n.y, limits.clamp), Clamped(n.z, limits.clamp));
    float roll = std::atan2(n.x, n.y);
    if (roll > pi)
        roll -= 2 * pi;
    else if (roll < -pi)
        roll += 2 * pi;
    return qcEuler(0, 0, roll);
}

bool qcSteeringLaws::Intercept(const tVector& p, const tVector& v, float s, float& time, tVector& point)
{
    for (unsigned axis = 0; axis < 3; ++axis) {
        if (std::fabs(v[axis]) < epsilon)
            continue;
        const float crossing = p[axis] / v[axis];
        const tVector at = p - v * crossing;
        const bool inside =
            std::fabs(at.x) <= s && std::fabs(at.y) <= s && std::fabs(at.z) <= s && at.LengthSquared() <= s * s;
        if (crossing < 0 || !inside)
            continue;
        // Bisect for the entry: outside at the lower end, inside at the upper.
        float lower = 0;
        float upper = crossing;
        float middle = crossing;
        float gap = 1024;
        point = at;
        for (unsigned halving = 0; halving < 32 && gap > 4; ++halving) {
            middle = (lower + upper) / 2;
            point = p - v * middle;
            const float excess = point.LengthSquared() - s * s;
            gap = std::fabs(excess);
            (excess >= 0 ? lower : upper) = middle;
        }
        time = middle;
        return true;
    }
    return false;
}

qcSteeringLaws::tVector qcSteeringLaws::Rotate(const tQuaternion& q, const tVector& v)
{
    const tVector axis(q.x, q.y, q.z);
    const tVector twice = axis.Cross(v) * 2.0f;
    return v + twice * q.w + axis.Cross(twice);
}

qcSteeringLaws::tQuaternion qcSteeringLaws::ForwardOnto(const tVector& direction)
{
    tVector unit = direction;
    unit.Normalise();
    return KRotationBetween(tVector(0, 0, 1), unit);
}
