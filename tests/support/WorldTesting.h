#pragma once

#include "engine/world/World.h"

// Reaches the private passes of a world's tick, so that tests and benchmarks
// can run one pass on a world they have set up.
class KcWorldTestAccess
{
public:
    static void CullSims(KcWorld& world) { world.CullSims(); }
    static void BuildCollideeLists(KcWorld& world) { world.BuildCollideeLists(); }
    static bool CheckCollisions(KcWorld& world) { return world.CheckCollisions(); }
    // The pass without its broad phase: every pair in turn.
    static bool CheckEveryPair(KcWorld& world)
    {
        world.m_collisions.Clear(false);
        return world.CheckAllPairsFrom(0, 0, 0, world.m_static_collidees.Count(), world.m_mobile_collidees.Count());
    }
    static void RespondToCollisions(KcWorld& world) { world.RespondToCollisions(); }
    static const KcArray<KcWorld::sCollision>& Collisions(const KcWorld& world) { return world.m_collisions; }
    static unsigned MobileCollideeCount(const KcWorld& world) { return world.m_mobile_collidees.Count(); }
    static unsigned StaticCollideeCount(const KcWorld& world) { return world.m_static_collidees.Count(); }
};
