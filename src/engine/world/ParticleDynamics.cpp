#include "engine/render/ParticleDynamics.h"

#include "engine/world/World.h"

// World-relative particles follow the active world's rendering origin.

namespace
{
KcParticleDynamics::tVector ActiveWorldFocusShift()
{
    const KcWorld* world = KcWorld::ActiveWorld();
    return world ? world->GraphicsDeltaFocus() : KcParticleDynamics::tVector(KZero);
}

[[maybe_unused]] const bool focus_shift_installed = (KcParticleDynamics::SetFocusShift(&ActiveWorldFocusShift), true);
}  // namespace
