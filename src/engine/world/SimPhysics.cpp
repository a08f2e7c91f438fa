/*
 * Moves sims as rigid bodies and answers their contacts. Forces and torques gather in world axes
 * until Simulate turns them into momentum, velocity and pose for a sim without a parent, then
 * places its children through UpdateChild. Momentum is the lasting state: Integrate derives
 * velocity from it, so code that changes one has to keep the other in step. ProcessContact hands a
 * contact up to parentless bodies, moves them apart and applies an impulse. Strongly attached
 * children count in their parents' mass, inertia and bounds; weakly attached ones do not.
 */
#include <algorithm>
#include <cfloat>

#include "engine/utils/Maths.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/Collider.h"
#include "engine/world/Sim.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SimNetwork.h"

namespace
{
using Vector = KiSim::tVector;
using DoubleVector = KiSim::tPosition;
using UnitQuaternion = KiSim::tQuaternion;
using Matrix3x3 = KiSim::tMatrix;

// Below this a mass or a determinant counts as zero.
constexpr float degenerate = 1e-6f;
// Restitution 0.5: the impulse takes away 1.5 times the closing speed.
constexpr float impulse_factor = -1.5f;
// Separating faster than this, a contact needs no answer.
constexpr float separating_speed = 0.1f;
// Pushed apart by this many steps of travel.
constexpr float push_steps = 1.1f;

// Vectors are rows multiplied from the left, so an orientation matrix takes body axes to world
// axes and its transpose takes them back.
Vector Times(const Vector& v, const Matrix3x3& m)
{
    Vector result = v;
    result *= m;
    return result;
}

Matrix3x3 Transposed(Matrix3x3 m)
{
    m.Transpose();
    return m;
}

float Determinant(const Matrix3x3& m)
{
    return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
           m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

// The determinant shrinks with the cube of the tensor's scale, so small tensors count as singular
// early: a diagonal of 0.005 gives 1.25e-7, which is below the limit.
bool IsSingular(const Matrix3x3& m)
{
    return KAbs(Determinant(m)) < degenerate;
}

Matrix3x3 Sum(const Matrix3x3& a, const Matrix3x3& b, float sign)
{
    return Matrix3x3(a.m00 + sign * b.m00, a.m01 + sign * b.m01, a.m02 + sign * b.m02, a.m10 + sign * b.m10,
                     a.m11 + sign * b.m11, a.m12 + sign * b.m12, a.m20 + sign * b.m20, a.m21 + sign * b.m21,
                     a.m22 + sign * b.m22);
}

// A child's tensor as seen from its parent's origin: its own tensor plus the
// offset term, which the engine does not weight by the child's mass.
Matrix3x3 OffsetTensor(const Vector& r, const Matrix3x3& inertia)
{
    // For r = (0, 0, 2), d is 4 and the offset term is the diagonal (4, 4, 0): distance along an
    // axis adds nothing about that axis.
    const float d = r.LengthSquared();
    const Matrix3x3 offset(d - r.x * r.x, -r.x * r.y, -r.x * r.z, -r.x * r.y, d - r.y * r.y, -r.y * r.z, -r.x * r.z,
                           -r.y * r.z, d - r.z * r.z);
    return Sum(inertia, offset, 1);
}

// q + (½ · (0, ω) ⊗ q) × step: q turned on by the angular velocity over the step.
UnitQuaternion Spin(const UnitQuaternion& q, const Vector& angular_velocity, float step)
{
    // A first-order step, so the result is slightly longer than a unit quaternion and the caller
    // has to normalise it. From (1, 0, 0, 0) with a spin of 2 about z and a step of 0.1, h is 0.05
    // and the result is (1, 0, 0, 0.1). A negative step turns backwards.
    const UnitQuaternion rate = UnitQuaternion(0, angular_velocity.x, angular_velocity.y, angular_velocity.z) * q;
    const float h = 0.5f * step;
    return UnitQuaternion(q.w + rate.w * h, q.x + rate.x * h, q.y + rate.y * h, q.z + rate.z * h);
}

// The rotational share of the contact's effective inverse mass.
float AngularTerm(const Vector& r, const Vector& normal, const Matrix3x3& world_inverse_inertia)
{
    // Zero when r is parallel to the normal, as such a push causes no spin. With a unit inverse
    // tensor, r = (0, 2, 0) and normal (1, 0, 0), it is 4, the squared lever arm.
    return normal.Dot(Times(r.Cross(normal), world_inverse_inertia).Cross(r));
}

// The velocity of the body's material at offset r from its centre.
Vector PointVelocity(const KiSim& sim, const Vector& r)
{
    return sim.AngularVelocity().Cross(r) + sim.Velocity();
}

// The memento that pulls a mirrored sim toward its received track, or null;
// a client steers both position and orientation, a server the position only.
KiSimMemento* CorrectingMemento(const KiSim& sim, bool& steer_orientation)
{
    const KiSimNetwork& network = KiSimNetwork::Instance();
    const KiSim::eNetRole role = sim.NetRole();
    if ((role == KiSim::net_role_proxy || role == KiSim::net_role_server_sim) && network.IsClientSession()) {
        steer_orientation = true;
        return network.MementoFromSim(KiSimNetwork::side_client, sim.ID());
    }
    if (role == KiSim::net_role_client_copy && network.IsServerSession()) {
        steer_orientation = false;
        return network.MementoFromSim(KiSimNetwork::side_server, sim.ID());
    }
    return nullptr;
}
}  // namespace

void KiSim::SetMass(float mass)
{
    // Negative masses are kept, with a negative inverse. Zero mass gets a zero inverse instead of
    // an infinite one, so momentum yields no velocity and the body acts as immovable.
    if (KAbs(mass) >= degenerate) {
        m_mass = mass;
        m_mass_inverse = 1 / mass;
    } else {
        m_mass = 0;
        m_mass_inverse = 0;
    }
}

void KiSim::SetMomentOfInertia(const Matrix3x3& inertia)
{
    // Tensor and inverse are zeroed together: a body without a usable tensor gets no spin from
    // torque, and AddMomentOfInertia later leaves it that way.
    if (IsSingular(inertia)) {
        m_moment_of_inertia.SetZero();
        m_inverse_moment_of_inertia.SetZero();
        return;
    }
    const Matrix3x3 inverse = inertia.Inverse();
    m_moment_of_inertia = inertia;
    m_inverse_moment_of_inertia = inverse;
}

void KiSim::SetRadius(float radius)
{
    m_radius = radius;
    UpdateBoundsRadius();
    if (m_p_collider) {
        m_p_collider->SetRadius(radius);
    }
}

void KiSim::SetPosition(const DoubleVector& position)
{
    // A weakly attached child may be moved on its own, so its offset in the parent's axes is taken
    // afresh; otherwise the next UpdateChild would put it back. This comes before the early return
    // because the offset can be out of date even when the world position is unchanged.
    if (m_p_parent && IsWeaklyParented()) {
        Vector offset;
        KPositionSubtract(position, m_p_parent->m_position, offset);
        m_child_position = Times(offset, Transposed(m_p_parent->m_orientation_matrix));
    }
    if (position == m_position) {
        return;
    }
    m_position = position;
    ++s_motion_epoch;
    if (m_p_collider) {
        // The jump counts as the collider's displacement.
        m_p_collider->Update(0);
    }
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        UpdateChild(m_children[i]);
    }
}

void KiSim::SetOrientation(const UnitQuaternion& orientation)
{
    if (m_p_parent && IsWeaklyParented()) {
        // The inverse of the product in UpdateChild, parent orientation times child orientation,
        // so the next update reproduces this orientation.
        m_child_orientation = m_p_parent->m_orientation.Inverse() * orientation;
    }
    if (orientation == m_orientation) {
        return;
    }
    m_orientation = orientation;
    m_orientation_matrix.SetRotation(m_orientation);
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        UpdateChild(m_children[i]);
    }
}

void KiSim::SetVelocity(const Vector& velocity)
{
    m_velocity = velocity;
    m_momentum = velocity * m_mass;
}

// Stopping the spin, which AI steering does to every ship each step, needs
// no change of axes.
void KiSim::SetAngularVelocity(const Vector& angular_velocity)
{
    m_angular_velocity = angular_velocity;
    if (angular_velocity.x == 0 && angular_velocity.y == 0 && angular_velocity.z == 0) {
        m_angular_momentum.SetZero();
        return;
    }
    // The tensor is held in body axes, so the spin is taken into them, multiplied, and the angular
    // momentum brought back to world axes.
    const Vector own = Times(angular_velocity, Transposed(m_orientation_matrix));
    m_angular_momentum = Times(Times(own, m_moment_of_inertia), m_orientation_matrix);
}

void KiSim::ApplyForce(const Vector& force)
{
    // The force is given in body axes and rotated at once, so turning the body later in the step
    // does not change what was gathered.
    m_force += Times(force, m_orientation_matrix);
}

void KiSim::ApplyForce(const Vector& force, const Vector& point)
{
    const Vector world_force = Times(force, m_orientation_matrix);
    m_force += world_force;
    // The point is an offset from the centre in body axes. A force through the centre has no lever
    // arm and adds no torque.
    if (!(KIsZero(point.x) && KIsZero(point.y) && KIsZero(point.z))) {
        m_torque += Times(point, m_orientation_matrix).Cross(world_force);
    }
}

void KiSim::ApplyTorque(const Vector& torque)
{
    m_torque += Times(torque, m_orientation_matrix);
}

void KiSim::Simulate(float dt)
{
    // A parented sim gets its motion from its parent, so whatever force it gathered is dropped
    // below without being used.
    if (!m_p_parent) {
        Integrate(dt);
        for (unsigned i = 0; i < m_children.Count(); ++i) {
            UpdateChild(m_children[i]);
        }
    }
    m_force.SetZero();
    m_torque.SetZero();
}

void KiSim::Integrate(float dt)
{
    // Momentum is advanced before position, so the move already uses the new velocity. A body of
    // mass 2 at rest under a force of 4 for 0.5 s gains momentum 2, velocity 1, and moves 0.5.
    m_momentum += m_force * dt;
    m_angular_momentum += m_torque * dt;
    m_velocity = m_momentum * m_mass_inverse;
    // Read from left to right for row vectors: world to body axes, inverse tensor, body to world.
    // The result is stored because ProcessContact needs it again for its impulses.
    m_world_inverse_moment_of_inertia =
        Transposed(m_orientation_matrix) * m_inverse_moment_of_inertia * m_orientation_matrix;
    m_angular_velocity = Times(m_angular_momentum, m_world_inverse_moment_of_inertia);
    if (m_p_collider) {
        m_p_collider->Update(0);
    }
    // The position is written directly here, past SetPosition, so the epoch has to be advanced by
    // hand.
    ++s_motion_epoch;
    KPositionAdd(m_position, m_velocity * dt);
    m_orientation = Spin(m_orientation, m_angular_velocity, dt);
    bool steer_orientation = false;
    // Correction works on the freshly integrated pose, so local motion continues between received
    // updates and is only drawn toward the track.
    if (KiSimMemento* memento = CorrectingMemento(*this, steer_orientation)) {
        m_position = memento->InterpolatePosition(m_position, dt);
        if (steer_orientation) {
            m_orientation = memento->InterpolateOrientation(m_orientation, dt);
        }
    }
    // Normalising comes after both the spin and the correction, and the matrix is rebuilt last so
    // that it matches the final quaternion.
    m_orientation.Normalise();
    m_orientation_matrix.SetRotation(m_orientation);
}

// Requires this sim's own pose and velocities to be up to date, since the child's are derived from
// them.
void KiSim::UpdateChild(KiSim* child)
{
    const Vector r = Times(child->m_child_position, m_orientation_matrix);
    KPositionAdd(m_position, r, child->m_position);
    ++s_motion_epoch;
    child->SetOrientation(m_orientation * child->m_child_orientation);
    child->SetAngularVelocity(m_angular_velocity);
    // A child off the centre also moves with the parent's spin: at r = (2, 0, 0) and a spin of 3
    // about z, it gains (0, 6, 0).
    child->SetVelocity(m_velocity + m_angular_velocity.Cross(r));
    // SetOrientation may have placed the grandchildren already, but before the child had its new
    // velocities, and it skips them when the orientation is unchanged. This pass gives them the
    // final values.
    for (unsigned i = 0; i < child->m_children.Count(); ++i) {
        child->UpdateChild(child->m_children[i]);
    }
}

void KiSim::SetChildOrientation(const UnitQuaternion& orientation)
{
    m_child_orientation = orientation;
    if (m_p_parent) {
        m_p_parent->UpdateChild(this);
    }
}

// Each sim's mass includes its strongly attached descendants: a sim first
// takes its old contribution out of its parent, then hands up its new mass.
void KiSim::AddMass(float mass)
{
    KiSim* sim = this;
    // Example: a parent of 10 includes a child of 3, and the child gains 2. The parent drops to 7,
    // the child becomes 5, and the next round adds 5 to the parent for 12. The climb ends at the
    // first sim that is weakly attached or has no parent.
    for (;;) {
        const bool strong = sim->m_p_parent && !sim->IsWeaklyParented();
        if (strong) {
            sim->m_p_parent->AddMass(-sim->m_mass);
        }
        // A massless sim stays massless whatever is attached to it, so an immovable body does not
        // start to move.
        if (sim->m_mass != 0) {
            sim->SetMass(sim->m_mass + mass);
        }
        if (!strong) {
            return;
        }
        mass = sim->m_mass;
        sim = sim->m_p_parent;
    }
}

void KiSim::SubtractMass(float mass)
{
    AddMass(-mass);
}

void KiSim::AddMomentOfInertia(const Vector& offset, const Matrix3x3& inertia)
{
    KiSim* sim = this;
    Vector r = offset;
    Matrix3x3 tensor = inertia;
    // Climbs as AddMass does, with each tensor shifted by the sim's offset in its parent. The old
    // share must leave the parent before this tensor changes, or the wrong amount would be taken
    // out.
    for (;;) {
        const bool strong = sim->m_p_parent && !sim->IsWeaklyParented();
        if (strong) {
            sim->m_p_parent->SubtractMomentOfInertia(sim->m_child_position, sim->m_moment_of_inertia);
        }
        if (!IsSingular(sim->m_moment_of_inertia)) {
            sim->SetMomentOfInertia(Sum(sim->m_moment_of_inertia, OffsetTensor(r, tensor), 1));
        }
        if (!strong) {
            return;
        }
        r = sim->m_child_position;
        tensor = sim->m_moment_of_inertia;
        sim = sim->m_p_parent;
    }
}

void KiSim::SubtractMomentOfInertia(const Vector& offset, const Matrix3x3& inertia)
{
    const bool strong = m_p_parent && !IsWeaklyParented();
    if (strong) {
        m_p_parent->SubtractMomentOfInertia(m_child_position, m_moment_of_inertia);
    }
    if (!IsSingular(m_moment_of_inertia)) {
        // This undoes an earlier addition only when given the same offset and tensor, as the
        // offset term is computed again from them.
        SetMomentOfInertia(Sum(m_moment_of_inertia, OffsetTensor(offset, inertia), -1));
    }
    if (strong) {
        m_p_parent->AddMomentOfInertia(m_child_position, m_moment_of_inertia);
    }
}

void KiSim::UpdateBoundsRadius()
{
    ++s_motion_epoch;
    m_bounds_radius = m_radius;
    // Relies on the children's bounds being current, since updates travel upward only. With a
    // radius of 5 and a strong child of bounds 2 at distance 6, the result is 8.
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        const KiSim* child = m_children[i];
        if (!child->IsWeaklyParented()) {
            m_bounds_radius = std::max(m_bounds_radius, child->m_child_position.Length() + child->m_bounds_radius);
        }
    }
    if (m_p_parent) {
        m_p_parent->UpdateBoundsRadius();
    }
}

KcFlags KiSim::OnCollider(KcFlags) const
{
    return KcFlags();
}

void KiSim::OnBecomeCollidee() {}
void KiSim::OnPotentialCollision(const KiSim&, const tVector&) {}

bool KiSim::CanCollideWith(const KiSim&) const
{
    return true;
}

void KiSim::OnNetworkCollision(KiSim&, const tPosition&, const tVector&) {}

bool KiSim::CanCollide() const
{
    return m_p_collider && !IsSimFlagSet(sim_no_collision);
}

bool KiSim::IsCollidingWith(const KiSim& other, DoubleVector& point, Vector& normal) const
{
    // Without both colliders, point and normal are left untouched, so callers may read them only
    // after a true result.
    if (!m_p_collider || !other.m_p_collider) {
        return false;
    }
    return m_p_collider->CheckCollision(other.m_p_collider, point, normal);
}

bool KiSim::ProcessContact(KiSim& other, const DoubleVector& point, const Vector& normal)
{
    if (m_mass == 0 && other.m_mass == 0) {
        return false;
    }
    // Attached sims answer as one body. Each call climbs one level on either side until both
    // bodies are parentless, and only those take the push and the impulse.
    if (m_p_parent) {
        return m_p_parent->ProcessContact(other.m_p_parent ? *other.m_p_parent : other, point, normal);
    }
    if (other.m_p_parent) {
        return ProcessContact(*other.m_p_parent, point, normal);
    }
    Vector r_a, r_b;
    KPositionSubtract(point, m_position, r_a);
    KPositionSubtract(point, other.m_position, r_b);
    // Negative while the bodies approach, since the normal points from the other body toward this
    // one. Offsets and speed are taken before the push, so the impulse belongs to the contact as
    // it was found.
    const float closing = (PointVelocity(*this, r_a) - PointVelocity(other, r_b)).Dot(normal);
    if (closing > separating_speed) {
        return false;
    }
    SetSimFlag(sim_collided);
    other.SetSimFlag(sim_collided);
    // Both bodies are moved back along their last 1.1 steps of travel and
    // turn, the lighter one alone when one is more than twice the other.
    const auto push = [&normal](KiSim& body, float sign, float k) {
        DoubleVector position = body.m_position;
        KPositionAdd(position, normal * (sign * body.m_velocity.Length() * -k));
        body.SetPosition(position);
        UnitQuaternion orientation = Spin(body.m_orientation, body.m_angular_velocity, k);
        orientation.Normalise();
        body.SetOrientation(orientation);
    };
    if (!IsAnySimFlagSet(sim_destroyed) && !other.IsAnySimFlagSet(sim_destroyed)) {
        const float k = -push_steps * KnTimeWin32::GameDeltaTimeSeconds();
        // The inverse masses are compared so that zero mass works too: its inverse of 0 leaves the
        // movable partner to give way. Masses 3 and 1 move only the lighter body, 1.5 and 1 move
        // both.
        const bool other_only = 2 * m_mass_inverse < other.m_mass_inverse;
        if (!other_only) {
            push(*this, 1, k);
        }
        if (other_only || !(2 * other.m_mass_inverse < m_mass_inverse)) {
            push(other, -1, k);
        }
    }
    const auto apply = [](KiSim& body, const Vector& r, const Vector& impulse) {
        // Momentum and velocity change together, so a further contact in the same step sees the
        // new motion. Children follow at their parent's next UpdateChild.
        body.m_momentum += impulse;
        body.m_angular_momentum += r.Cross(impulse);
        body.m_velocity = body.m_momentum * body.m_mass_inverse;
        body.m_angular_velocity = Times(body.m_angular_momentum, body.m_world_inverse_moment_of_inertia);
    };
    const float d = m_mass_inverse + other.m_mass_inverse +
                    AngularTerm(r_a, normal, m_world_inverse_moment_of_inertia) +
                    AngularTerm(r_b, normal, other.m_world_inverse_moment_of_inertia);
    // Masses of opposite sign can leave the contact with no effective mass:
    // no impulse rather than an infinite one.
    if (d == 0) {
        return true;
    }
    // Two unit masses meeting head-on with closing -10 and no angular share have d = 2 and an
    // impulse of 7.5. Each changes speed by 7.5, so -10 becomes +5, half the speed in the other
    // direction.
    const Vector impulse = normal * (impulse_factor * closing / d);
    apply(*this, r_a, impulse);
    apply(other, r_b, -impulse);
    return true;
}

// In a multiplayer session the collision is also recorded for a packet.
void KiSim::OnCollision(KiSim& other, const DoubleVector& point, const Vector& normal)
{
    SetSimFlag(sim_collided);
    KiSimNetwork& network = KiSimNetwork::Instance();
    if (network.IsServerSession()) {
        network.OnCollision(KiSimNetwork::side_server, *this, other, point, normal);
    } else if (network.IsClientSession()) {
        network.OnCollision(KiSimNetwork::side_client, *this, other, point, normal);
    }
}

float KiSim::DistanceBetween(const KiSim* other) const
{
    if (!other || other->m_p_world != m_p_world) {
        return FLT_MAX;
    }
    // Overlapping spheres give 0, not a negative gap: radii 3 and 4 with centres 10 apart give 3,
    // and 5 apart give 0. Attached children are not counted, as the plain radius is used.
    return std::max(0.0f, DistanceBetweenCentres(other) - m_radius - other->m_radius);
}

float KiSim::DistanceBetweenCentres(const KiSim* other) const
{
    if (!other || other->m_p_world != m_p_world) {
        return FLT_MAX;
    }
    return static_cast<float>((m_position - other->m_position).Length());
}

bool KiSim::IsSimCollisionOrderCorrect(const KiSim& a, const KiSim& b)
{
    return a.ID() > b.ID();
}

KiSim::tVector KiSim::CollisionOrderedNormal(const KiSim& a, const KiSim& b, const Vector& normal)
{
    // For two different IDs, exactly one argument order flips the normal: sims 7 and 3 give
    // -normal, 3 and 7 give normal.
    return IsSimCollisionOrderCorrect(a, b) ? -normal : normal;
}
