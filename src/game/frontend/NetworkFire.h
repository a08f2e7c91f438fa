#pragma once

#include "engine/utils/String.h"

class KiSim;

// A shot another machine reported: the ship's subsim of the weapon's name,
// when it is a weapon that is ready, is aimed at the target (the target's
// subsim of the target name when one is given) and fires on its next
// step; a linked weapon fires its whole link. Anything else is ignored.
void QFireFromNetwork(KiSim* shooter, const KcString& weapon_name, KiSim* target, const KcString& target_name);
