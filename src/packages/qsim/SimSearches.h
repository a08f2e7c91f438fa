#pragma once

#include "engine/utils/Set.h"
#include "game/core/Sim.h"

// Scripts see a sim's type as one bit: none for T_None, else bit type - 1.
unsigned QSimTypeBit(qiSim::eType type);
// The types T_Drone to T_Carrier.
constexpr unsigned q_ship_mask = 0x1FFF8000;

// The sims of the centre's world, the centre left out, whose type bit is in
// the mask and that lie in the shape; bounds are inclusive. Empty when the
// centre is in no world.
KcSet<unsigned> QSimsInRadius(const qiSim& centre, float radius, unsigned mask);
// A truncated cone along the centre's forward axis: radius r1 at the centre,
// r2 at length ahead; empty unless r2 is greater than r1.
KcSet<unsigned> QSimsInCone(const qiSim& centre, float r1, float r2, float length, unsigned mask);
// A cylinder from the centre forward; empty for a negative radius.
KcSet<unsigned> QSimsInCylinder(const qiSim& centre, float radius, float length, unsigned mask);
// The candidates need not share the centre's world.
KcSet<unsigned> QSimsInRadiusFromSet(const KcSet<unsigned>& candidates, const qiSim& centre, float radius,
                                     unsigned mask);
// The habitats and Lagrange points of the active star system, whatever
// world the centre is in; no mask applies.
KcSet<unsigned> QNonPlanetaryInRadius(const qiSim& centre, float radius);
// Around the player's ship, itself included: sims whose faction the player's
// dislikes below the second feeling band, or that the player's contact list
// marks hostile. Empty without a player's ship in a world.
KcSet<unsigned> QPlayerHostilesInRadius(float radius, unsigned mask);
