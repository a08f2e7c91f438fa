#pragma once

#include "engine/utils/Matrix.h"
#include "engine/world/Sim.h"
#include "engine/world/World.h"

// The sim's position relative to its world's graphics focus, where the
// engine draws a sim's colliders.
inline KcGenericVector<float> QSimRenderPosition(const KiSim& sim)
{
    const KcWorld* world = sim.World();
    KcGenericVector<float> relative;
    KPositionSubtract(sim.Position(), world ? world->GraphicsFocus() : KiSim::tPosition(KZero), relative);
    return relative;
}

// The sim's orientation at that position.
inline KcGenericMatrix4x4<float> QSimRenderFrame(const KiSim& sim)
{
    KcGenericMatrix4x4<float> frame;
    frame.Set(QSimRenderPosition(sim), sim.OrientationMatrix());
    return frame;
}
