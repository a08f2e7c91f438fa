#pragma once

#include "engine/utils/GUID.h"
#include "engine/utils/String.h"

// The text that identifies this build of the game.
void QVersionString(KcString& version);
// The format version of saved games.
unsigned QSaveGameVersion();
// The game's key for the server-list and query services: the server
// browser's "query_key" setting.
KcString QServerListKey();
// The game's network application id, which the game and its dedicated
// server give their network device.
const KcGUID& QApplicationGUID();
