#pragma once

#include <gtest/gtest.h>

#include "engine/utils/Matrix.h"
#include "engine/world/Sim.h"
#include "game/hud/Camera.h"

// Focus records and view checks for the camera kinds' tests.

// A focus record of a sim that need not exist.
inline qiCamera::sFocus CameraFocus(unsigned sim, const qiCamera::tPosition& position, float radius = 20,
                                    const qiCamera::tQuaternion& orientation = qiCamera::tQuaternion(1, 0, 0, 0),
                                    const qiCamera::tVector& velocity = qiCamera::tVector(0, 0, 0))
{
    qiCamera::sFocus focus;
    focus.m_sim = sim;
    focus.m_position = position;
    focus.m_radius = radius;
    focus.m_velocity = velocity;
    focus.m_orientation = orientation;
    focus.m_orientation_matrix = KcGenericMatrix3x3<float>(orientation);
    return focus;
}

// The record the director keeps of a sim, but for its radius.
inline qiCamera::sFocus CameraFocusOn(const KiSim& sim)
{
    return CameraFocus(sim.ID(), sim.Position(), 20, sim.Orientation(), sim.Velocity());
}

inline void ExpectNearVector(const qiCamera::tVector& actual, const qiCamera::tVector& expected, float within = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, within);
    EXPECT_NEAR(actual.y, expected.y, within);
    EXPECT_NEAR(actual.z, expected.z, within);
}

// The direction the camera's view looks in.
inline qiCamera::tVector ViewForward(const qiCamera& camera)
{
    return camera.CameraRecord().m_forward;
}
