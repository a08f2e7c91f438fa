#pragma once

#include "engine/utils/NativeTime.h"
#include "game/hud/Director.h"
#include "game/player/Log.h"
#include "game/visuals/VisualEffects.h"

// The game's singletons that sims reach while they load, tick and die (log,
// director, effects), made once for a fuzzing session on a running game clock.
inline void StartGameSingletons()
{
    KnTimeWin32::GameTimerStart();
    qcLog::Create();
    qcDirector::Create();
    qcVisualEffects::Create();
}
