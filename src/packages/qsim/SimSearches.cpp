/*
 * Finds the sims near a centre sim and gives back their ids, not pointers. Most searches hand
 * SearchWorld a test for their shape; it walks the sims of one world and applies the type mask
 * before that test. The search of a given set and the one for habitats and Lagrange points walk
 * ids instead, and share only the distance test. Shapes are measured on the offset from the
 * centre, turned into the centre's own axes where direction matters. Nothing is kept between
 * calls.
 */
#include "packages/qsim/SimSearches.h"

#include <cmath>

#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Factions.h"
#include "game/universe/Geography.h"
#include "game/universe/SolarSystem.h"

namespace
{
using tVector = KcGenericVector<float>;

// Formed in double, held in float.
tVector Offset(const KiSim& from, const KiSim& to)
{
    // The subtraction must come before the narrowing. Near 1000000000 floats are 64 apart, so sims
    // at 1000000000 and 1000000010 would fall together if narrowed first, while the difference of
    // 10 survives.
    const KcGenericVector<double> d = to.Position() - from.Position();
    return tVector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
}

// The box first, then the sphere, both inclusive.
bool IsWithin(const tVector& d, float radius)
{
    // Besides being cheap, the box refuses a negative radius, which the squared test would not: -5
    // squares to 25. With radius 5, (3, 4, 0) is kept at exactly 25, while (4, 4, 0) passes the
    // box and fails the sphere with 32.
    if (std::fabs(d.x) > radius || std::fabs(d.y) > radius || std::fabs(d.z) > radius) {
        return false;
    }
    return d.Dot(d) <= radius * radius;
}

// The offset in the centre's own axes: rows 0, 1 and 2 of its orientation.
tVector Local(const KiSim& centre, const tVector& d)
{
    // Each component is the dot product with one row. Row 2 is the forward axis, so z is the
    // distance ahead of the centre, negative behind it.
    const KiSim::tMatrix& m = centre.OrientationMatrix();
    return tVector(m.m00 * d.x + m.m01 * d.y + m.m02 * d.z, m.m10 * d.x + m.m11 * d.y + m.m12 * d.z,
                   m.m20 * d.x + m.m21 * d.y + m.m22 * d.z);
}

bool IsInMask(const qiSim& sim, unsigned mask)
{
    // A type without a bit gives 0 and so matches no mask, not even one with all bits set.
    return (QSimTypeBit(sim.Type()) & mask) != 0;
}

// Every game sim of the world whose type is in the mask and that the test
// keeps, the one left out excepted.
template<class Test>
KcSet<unsigned> SearchWorld(KcWorld* p_world, const KiSim* p_left_out, unsigned mask, Test keep)
{
    KcSet<unsigned> found;
    if (!p_world) {
        return found;
    }
    for (KcCompactArrayIterator<KiSim*> it = p_world->Sims(); !it.IsDone(); it.Next()) {
        // Sims of the world that are not game sims cast to null and are skipped. The test runs
        // last, so it sees only sims that passed the mask; a null p_left_out leaves nobody out.
        const qiSim* p_sim = KObjectCast<qiSim>(it.Current());
        if (p_sim && p_sim != p_left_out && IsInMask(*p_sim, mask) && keep(*p_sim)) {
            found.Add(p_sim->ID());
        }
    }
    return found;
}

bool IsHostileToPlayer(const qiSim& player, const qiSim& sim, float threshold)
{
    const qcFaction* p_mine = player.Faction();
    const qcFaction* p_theirs = sim.Faction();
    // What counts is the feeling of the player's faction for the other, not the reverse, and a
    // feeling equal to the threshold is not hostile. A sim without a faction can be hostile only
    // by its mark on the contact list.
    if (p_mine && p_theirs && p_mine->Feeling(p_theirs->FactionID()) < threshold) {
        return true;
    }
    const qcPlayerContactList* p_contacts = qcPlayerContactList::Instance();
    return p_contacts && p_contacts->IsExplicitHostile(sim.ID());
}
}  // namespace

unsigned QSimTypeBit(qiSim::eType type)
{
    // Type value 1 gives bit 0 and value 16 gives 0x8000, the lowest bit of q_ship_mask. The range
    // test keeps the shift count from going below zero or past the last type.
    return type == qiSim::T_None || type >= qiSim::T_Count ? 0u : 1u << (type - 1);
}

KcSet<unsigned> QSimsInRadius(const qiSim& centre, float radius, unsigned mask)
{
    return SearchWorld(centre.World(), &centre, mask,
                       [&](const qiSim& sim) { return IsWithin(Offset(centre, sim), radius); });
}

KcSet<unsigned> QSimsInCone(const qiSim& centre, float r1, float r2, float length, unsigned mask)
{
    // Equal radii would make the angle 0 and the apex distance a division by zero. Written as a
    // negation, the test refuses NaN too.
    if (!(r2 > r1)) {
        return KcSet<unsigned>();
    }
    // The half angle of the full cone. With r1 10, r2 20 and length 10 it is 45 degrees, and the
    // apex lies 10 behind the centre.
    const float angle = std::atan((r2 - r1) / length);
    const float cos_angle = std::cos(angle);
    const KiSim::tMatrix& m = centre.OrientationMatrix();
    const tVector forward(m.m20, m.m21, m.m22);
    // The apex lies behind the centre.
    const double apex_distance = -r1 / std::tan(angle);
    const KcGenericVector<double> apex(centre.Position().x + apex_distance * forward.x,
                                       centre.Position().y + apex_distance * forward.y,
                                       centre.Position().z + apex_distance * forward.z);
    return SearchWorld(centre.World(), &centre, mask, [&](const qiSim& sim) {
        // Cuts the endless cone to the part between the centre and length. This z is measured from
        // the centre, while the angle below is measured from the apex.
        const float z = Local(centre, Offset(centre, sim)).z;
        if (z < 0 || z > length) {
            return false;
        }
        const KcGenericVector<double> v = sim.Position() - apex;
        tVector direction(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        const float distance = direction.Length();
        // A sim practically at the apex has no direction, and scaling by its distance could divide
        // by zero.
        if (distance >= 0.000001f) {
            direction = direction * (1.0f / distance);
        }
        // A larger cosine is a smaller angle. In the 45 degree example the limit is 0.707: a sim 5
        // ahead and 12 off the axis is 15 ahead of the apex and gives 0.78, so it is kept; 16 off
        // gives 0.68 and is not.
        return forward.Dot(direction) >= cos_angle;
    });
}

KcSet<unsigned> QSimsInCylinder(const qiSim& centre, float radius, float length, unsigned mask)
{
    if (radius < 0) {
        return KcSet<unsigned>();
    }
    return SearchWorld(centre.World(), &centre, mask, [&](const qiSim& sim) {
        const tVector local = Local(centre, Offset(centre, sim));
        // Both ends count as inside. The square around the axis is tested before the circle.
        return local.z >= 0 && local.z <= length && std::fabs(local.x) <= radius && std::fabs(local.y) <= radius &&
               local.x * local.x + local.y * local.y <= radius * radius;
    });
}

KcSet<unsigned> QSimsInRadiusFromSet(const KcSet<unsigned>& candidates, const qiSim& centre, float radius,
                                     unsigned mask)
{
    KcSet<unsigned> found;
    candidates.ForEachNode([&](const KcSet<unsigned>::sNode& node) {
        const qiSim* p_sim = KObjectCast<qiSim>(node.m_key);
        // An id whose sim no longer exists is dropped. No world is compared, so a candidate
        // elsewhere is judged by its coordinates alone.
        if (p_sim && p_sim != &centre && IsInMask(*p_sim, mask) && IsWithin(Offset(centre, *p_sim), radius)) {
            found.Add(node.m_key);
        }
    });
    return found;
}

KcSet<unsigned> QNonPlanetaryInRadius(const qiSim& centre, float radius)
{
    KcSet<unsigned> found;
    const qcSolarSystem* p_system = KObjectCast<qcSolarSystem>(KcWorld::ActiveWorld());
    if (!p_system) {
        return found;
    }
    // Both sets go through the same test into one result.
    for (const KcSet<unsigned>* p_candidates : {&p_system->HabitatSet(), &p_system->LagrangePointSet()}) {
        p_candidates->ForEachNode([&](const KcSet<unsigned>::sNode& node) {
            const qcGeography* p_body = KObjectCast<qcGeography>(node.m_key);
            if (p_body && p_body != &centre && IsWithin(Offset(centre, *p_body), radius)) {
                found.Add(node.m_key);
            }
        });
    }
    return found;
}

KcSet<unsigned> QPlayerHostilesInRadius(float radius, unsigned mask)
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    const qcShip* p_player = p_pilot ? p_pilot->Ship() : nullptr;
    if (!p_player) {
        return KcSet<unsigned>();
    }
    const float threshold = qcFactions::FeelingLevel(1);
    // Nobody is left out, so the player's ship is tested like the rest: its distance is 0, but it
    // still has to count as hostile. A ship in no world gives an empty set through SearchWorld.
    return SearchWorld(p_player->World(), nullptr, mask, [&](const qiSim& sim) {
        return IsWithin(Offset(*p_player, sim), radius) && IsHostileToPlayer(*p_player, sim, threshold);
    });
}
