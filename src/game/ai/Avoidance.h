#pragma once

#include <cstddef>
#include <span>

#include "game/ai/SteeringLaws.h"

class KiSim;

// Steering round obstacles: past a predicted collision at normal speeds, and
// round planets, suns and big stations that lie across an LDS path.
class qcAvoidance
{
public:
    typedef qcSteeringLaws::tVector tVector;
    typedef qcSteeringLaws::tQuaternion tQuaternion;

    // How far a planet's or sun's heat reaches past its radius, as a share of
    // the radius.
    static constexpr float planet_heat_radius_multiplier = 0.5f;

    // Whether the exception (a target's station, say) covers the obstacle:
    // everything on the exception's root is, and so is everything while
    // either cannot be found.
    static bool IsExempt(KiSim* exception, KiSim* obstacle);

    // Whether a contact after the relative travel `contact` (world axes) to
    // the obstacle at `offset` from the ship lies nearer than the target.
    static bool IsContactNearer(const tVector& offset, const tVector& contact, float target_distance);

    struct sSteering
    {
        // Ship axes.
        tVector steering{0, 0, 0};
        tVector obstacle_direction{0, 0, 0};
        // From the obstacle to the nearest point of the line of travel.
        tVector extent{0, 0, 0};
        // The obstacle lies beyond the target straight along the contact:
        // steering for it would turn the ship back.
        bool straight_back = false;
    };

    // Aims beside the obstacle at `offset` from the ship (world axes) whose
    // contact lies `contact` ahead, keeping `avoidance_radius` clear; the
    // orientation turns ship axes into world axes.
    static sSteering SteerPast(tVector offset, const tVector& contact, float avoidance_radius, float target_distance,
                               const tQuaternion& orientation);

    // The distance vector of lateral control while avoiding.
    static tVector FactorInAvoidance(const tVector& distance, const sSteering& steering);

    struct sLDSObstacle
    {
        // Obstacle position less own position, world axes.
        tVector offset{0, 0, 0};
        float radius = 0;
    };

    struct sDetour
    {
        // Index into the obstacles.
        std::size_t obstacle = 0;
        // Relative to the obstacle, world axes.
        tVector point{0, 0, 0};
        float completion_radius = 0;
    };

    // The nearest obstacle across the path to the target (world axes) and a
    // point beside it to fly to first; false when none blocks.
    static bool FindLDSDetour(const tVector& to_target, std::span<const sLDSObstacle> obstacles, sDetour& detour);
};
