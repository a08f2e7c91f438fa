/*
 * Steps a rigid body under velocity control. Take copies mass, inertia, limits and pose from a
 * loaded ship; Demand turns normalised steering into a clamped body-frame force and torque;
 * Integrate applies them and moves the pose on. Force and torque pass through the caller, which
 * may replace either between the two calls. Take must come first, as the masses start at zero, and
 * it leaves m_position to the caller.
 */
#pragma once

#include <algorithm>

#include "engine/utils/Matrix.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/Random.h"
#include "engine/utils/Vector.h"
#include "game/core/Euler.h"
#include "game/core/ThrusterSim.h"

// The flight model's arithmetic on a plain struct: no objects, no virtual
// calls; the baseline the game's ships are measured against.
struct sPlainFlight
{
    using tVector = KcGenericVector<float>;
    using tPosition = KcGenericVector<double>;
    using tMatrix = KcGenericMatrix3x3<float>;
    using tQuaternion = KcGenericUnitQuaternion<float>;

    KcGenericVector<double> m_position{0, 0, 0};
    tQuaternion m_orientation{1, 0, 0, 0};
    // The same rotation as m_orientation, body to world. Whatever changes the quaternion must
    // rebuild it, since Demand and Integrate read only the matrix to change axes.
    tMatrix m_orientation_matrix{KIdentity};
    tVector m_velocity{0, 0, 0};
    // In world axes, like m_velocity; Demand turns copies of both into body axes.
    tVector m_spin{0, 0, 0};
    tVector m_momentum{0, 0, 0};
    tVector m_angular_momentum{0, 0, 0};
    tVector m_inertia{0, 0, 0};
    tMatrix m_inverse_inertia{KIdentity};
    float m_mass = 0;
    float m_mass_inverse = 0;
    tVector m_speed{0, 0, 0};
    tVector m_max_spin{0, 0, 0};
    tVector m_thrust_limit{0, 0, 0};
    tVector m_torque_limit{0, 0, 0};

    // The performance of a loaded ship, at its pose.
    void Take(const qiThrusterSim& model, const tQuaternion& orientation, const tVector& velocity, const tVector& spin)
    {
        const tMatrix& inertia = model.MomentOfInertia();
        m_orientation = orientation;
        m_orientation_matrix.SetRotation(m_orientation);
        m_mass = model.Mass();
        m_mass_inverse = 1 / m_mass;
        m_velocity = velocity;
        // Momentum is what Integrate accumulates, and it derives velocity from it, so a velocity
        // set without its momentum would be lost at the next step.
        m_momentum = velocity * m_mass;
        m_inertia = tVector(inertia.m00, inertia.m11, inertia.m22);
        m_inverse_inertia = inertia.Inverse();
        m_spin = spin;
        m_angular_momentum = spin;
        m_speed = model.MaxSpeed(false);
        m_max_spin = model.MaxAngularSpeed();
        m_thrust_limit = model.MaxThrust();
        m_torque_limit = model.MaxTorque();
    }

    // Body-frame force and torque under velocity control.
    void Demand(float dt, const qcEuler& turn, const tVector& move, tVector& force, tVector& torque) const
    {
        // Reorders pitch, yaw and roll to the x, y and z axes; roll is counted the other way round
        // from spin about z.
        const tVector wanted_spin(turn.Pitch(), turn.Yaw(), -turn.Roll());
        const tMatrix to_body = m_orientation_matrix.Inverse();
        tVector spin = m_spin;
        spin *= to_body;
        tVector velocity = m_velocity;
        velocity *= to_body;
        for (unsigned i = 0; i < 3; ++i) {
            // The torque that would reach the wanted spin in exactly one step, cut to the limit.
            // With inertia 10, maximum spin 2, demand 0.5, no spin and dt 0.1 it is 10 * 1 / 0.1 =
            // 100, which a limit of 40 cuts to 40. dt must not be zero.
            torque[i] = std::clamp(m_inertia[i] * (m_max_spin[i] * wanted_spin[i] - spin[i]) / dt, -m_torque_limit[i],
                                   m_torque_limit[i]);
            force[i] =
                std::clamp((m_speed[i] * move[i] - velocity[i]) * m_mass / dt, -m_thrust_limit[i], m_thrust_limit[i]);
        }
    }

    // One step under a body-frame force and torque.
    void Integrate(float dt, tVector force, tVector torque)
    {
        force *= m_orientation_matrix;
        torque *= m_orientation_matrix;
        m_momentum += force * dt;
        m_angular_momentum += torque * dt;
        m_velocity = m_momentum * m_mass_inverse;
        tMatrix transposed = m_orientation_matrix;
        transposed.Transpose();
        // A rotation's transpose is its inverse. The product is redone each step because it
        // depends on the orientation.
        const tMatrix world_inverse = transposed * m_inverse_inertia * m_orientation_matrix;
        m_spin = m_angular_momentum;
        m_spin *= world_inverse;
        KPositionAdd(m_position, m_velocity * dt);
        const tQuaternion& q = m_orientation;
        // The derivative of the orientation is half this product; the half is folded into h below.
        const tQuaternion rate = tQuaternion(0, m_spin.x, m_spin.y, m_spin.z) * q;
        const float h = 0.5f * dt;
        m_orientation = tQuaternion(q.w + rate.w * h, q.x + rate.x * h, q.y + rate.y * h, q.z + rate.z * h);
        // The straight-line step lengthens the quaternion: a spin of 2 over dt 0.1 gives a length
        // of about 1.005. It must be a unit again before the matrix is built.
        m_orientation.Normalise();
        m_orientation_matrix.SetRotation(m_orientation);
    }
};

// A random orientation and a velocity mostly along the forward axis, the
// same for the game's ships and their plain copies.
inline void RandomPose(KcRandom& random, KcGenericUnitQuaternion<float>& orientation, KcGenericVector<float>& velocity)
{
    orientation = KcGenericUnitQuaternion<float>(random.Float(-1, 1), random.Float(-1, 1), random.Float(-1, 1),
                                                 random.Float(-1, 1));
    // Four free components have any length up to 2; (1, 1, 1, 1) becomes 0.5 each.
    orientation.Normalise();
    velocity = KcGenericVector<float>(random.Float(-50, 50), random.Float(-50, 50), random.Float(-300, 300));
}
