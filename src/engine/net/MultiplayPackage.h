#pragma once

#include "engine/utils/String.h"

// A package that a server names is run by name on this machine, so only a
// package described here may be: a library name whose description
// "ini:/multiplayer/packages/<name>" names it as its "PackageName". Empty
// when the package may run, else why not, in words for the player.
KcString KMultiplayPackageRefusal(const KcString& name);
