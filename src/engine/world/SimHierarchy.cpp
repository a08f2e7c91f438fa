/*
 * Links a sim to child sims, subsims, a scene node and a collider. Attaching a child first brings
 * it into this sim's world and rearranges the trees so that no cycle forms, then records the link
 * on both sides, and only then calls the hooks. The attach and detach hooks keep the parent's
 * mass, inertia and bounds in step with its children, so they need the child's stored pose to be
 * valid when they run. Tree queries follow the parent pointers alone.
 */
#include "engine/world/Sim.h"

#include "engine/render/Scene.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/world/Collider.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"

namespace
{
// The place of b in a's frame: the offset and relative orientation that
// attaching b to a needs for b to stay where it is in the world.
void RelativePose(const KiSim& a, const KiSim& b, KiSim::tVector& offset, KiSim::tQuaternion& orientation)
{
    // The difference comes out in world axes. The transpose of a rotation matrix is its inverse,
    // so multiplying by it turns the offset into a's axes: with b 3 units along a's own x axis the
    // result is (3, 0, 0) however a is turned.
    KPositionSubtract(b.Position(), a.Position(), offset);
    KiSim::tMatrix transpose = a.OrientationMatrix();
    transpose.Transpose();
    offset *= transpose;
    orientation = a.Orientation().Inverse() * b.Orientation();
}
}  // namespace

// ---- Tree ----

void KiSim::AttachChild(KiSim* child, const tVector& position, const tQuaternion& orientation)
{
    // A sim cannot be its own child.
    if (!child || child == this) {
        KDebugSignalError(error_sim_not_a_child);
        return;
    }
    // A sim that is already a child keeps its old offset and orientation; the new ones are
    // ignored.
    if (child->m_p_parent == this)
        return;
    MoveIntoWorld(*child);
    // Equal roots mean one shared tree. A child that is the root of another tree needs neither
    // branch, since its whole subtree comes along with it.
    if (child->Root() == Root())
        LeaveOwnTree(*child);
    else if (child->m_p_parent)
        BecomeRootOfTree(*child);
    m_children.Add(child);
    child->m_p_parent = this;
    // Recorded at attaching, so that OnDetachChild makes the same choice as OnAttachChild even if
    // IsWeaklyParented answers differently by then.
    child->m_attached_weakly = child->IsWeaklyParented();
    child->m_child_position = position;
    child->m_child_orientation = orientation;
    UpdateChild(child);
    OnAttachChild(child);
    child->OnAttachToParent(this);
}

// The add depends on the child's world being null once it has left the old one. When this sim has
// no world, the child is only taken out of its own.
void KiSim::MoveIntoWorld(KiSim& child) const
{
    if (child.m_p_world && child.m_p_world != m_p_world)
        child.m_p_world->RemoveSim(&child);
    if (m_p_world && !child.m_p_world)
        m_p_world->AddSim(&child);
}

// The child shares this sim's tree. When it is an ancestor of this sim, this
// sim takes its place in the tree first, so that no cycle forms; when it is
// the root, this sim leaves the tree and the old root will hang below it.
void KiSim::LeaveOwnTree(KiSim& child)
{
    if (!IsAncestor(&child)) {
        child.DetachFromParent();
        return;
    }
    // Read before detaching, which clears it. With R above C above S, S.AttachChild(C) unhooks C
    // from R and S from C, puts S below R here, and the caller then hangs C below S.
    KiSim* former_parent = child.m_p_parent;
    if (former_parent)
        former_parent->DetachChild(&child);
    DetachFromParent();
    if (!former_parent)
        return;
    tVector offset;
    tQuaternion relative;
    RelativePose(*former_parent, *this, offset, relative);
    // This nested call rearranges nothing more: this sim has no parent now and the former parent
    // is in another tree.
    former_parent->AttachChild(this, offset, relative);
}

// The child lives lower in another tree: it becomes that tree's root, with
// the former root hanging below it where it stands, before it moves here.
void KiSim::BecomeRootOfTree(KiSim& child)
{
    // Found before detaching, after which the child would be its own root. With A above B above C,
    // moving C gives C above A above B, and the caller then attaches C with all of it.
    KiSim* root = child.Root();
    child.DetachFromParent();
    tVector offset;
    tQuaternion relative;
    RelativePose(child, *root, offset, relative);
    child.AttachChild(root, offset, relative);
}

void KiSim::DetachChild(KiSim* child)
{
    if (!IsChild(child)) {
        KDebugSignalError(error_sim_not_a_child);
        return;
    }
    m_children.Remove(child);
    child->m_p_parent = nullptr;
    OnDetachChild(child);
    child->OnDetachFromParent(this);
    // Cleared last, because OnDetachChild needs the old offset to take the child's inertia off
    // again.
    child->m_child_position = tVector(0, 0, 0);
}

void KiSim::DetachFromParent()
{
    if (m_p_parent)
        m_p_parent->DetachChild(this);
}

void KiSim::DetachAllChildren()
{
    // Taking the first entry and asking for the count anew each time leaves no stale index if a
    // hook changes the list.
    while (m_children.Count() != 0) {
        KiSim* child = m_children[0];
        m_children.RemoveAt(0);
        child->m_p_parent = nullptr;
        OnDetachChild(child);
        child->OnDetachFromParent(this);
    }
    m_children.Clear(true);
}

void KiSim::DestroyAllChildren()
{
    while (m_children.Count() != 0) {
        KiSim* child = m_children[0];
        UpdateChild(child);
        m_children.RemoveAt(0);
        child->m_p_parent = nullptr;
        child->OnDetachFromParent(this);
        OnDetachChild(child);
        // Weakly parented children survive without a parent. The others are deleted only after
        // both hooks, since OnDetachChild still reads the child's mass and inertia.
        if (!child->IsWeaklyParented()) {
            child->SetSimFlag(sim_culled);
            delete child;
        }
    }
    m_children.Clear(true);
}

bool KiSim::IsChild(KiSim* sim) const
{
    return sim && sim->m_p_parent == this;
}

// A sim without a parent is its own root, so the result is never null. The walk ends because
// AttachChild lets no cycle form.
KiSim* KiSim::Root()
{
    KiSim* root = this;
    while (root->m_p_parent)
        root = root->m_p_parent;
    return root;
}

// A sim does not count as its own ancestor, and null is nobody's.
bool KiSim::IsAncestor(KiSim* sim) const
{
    for (const KiSim* ancestor = m_p_parent; sim && ancestor; ancestor = ancestor->m_p_parent) {
        if (ancestor == sim)
            return true;
    }
    return false;
}

void KiSim::OnAttachChild(KiSim* child)
{
    if (child->m_attached_weakly)
        return;
    UpdateBoundsRadius();
    AddMass(child->m_mass);
    AddMomentOfInertia(child->m_child_position, child->m_moment_of_inertia);
}

void KiSim::OnDetachChild(KiSim* child)
{
    if (!child->m_attached_weakly) {
        // The child has already left the list here, so the radius is worked out from the remaining
        // children.
        UpdateBoundsRadius();
        AddMass(-child->m_mass);
        SubtractMomentOfInertia(child->m_child_position, child->m_moment_of_inertia);
    }
    SetVelocity(m_velocity);
    SetAngularVelocity(m_angular_velocity);
}

void KiSim::OnAttachToParent(KiSim*) {}
void KiSim::OnDetachFromParent(KiSim*) {}

// ---- Subsims ----

void KiSim::AddSubsim(KcSubsim* subsim)
{
    // Membership is judged by the subsim's own sim pointer, so adding one twice changes nothing.
    if (!subsim || IsSubsim(subsim))
        return;
    m_subsims.Add(subsim);
    subsim->SetSim(this);
    OnAttachSubsim(*subsim);
}

void KiSim::AddSubsimAtSubsim(const KcSubsim* existing, KcSubsim* subsim)
{
    if (!existing || existing->Sim() != this)
        return;
    AddSubsim(subsim);
    // AddSubsim accepts null quietly, hence the second check. Only the position is taken over, not
    // the orientation.
    if (subsim)
        subsim->SetPosition(existing->Position());
}

void KiSim::RemoveSubsim(KcSubsim* subsim)
{
    if (!subsim)
        return;
    m_subsims.Remove(subsim);
    OnDetachSubsim(*subsim);
}

void KiSim::RemoveSubsim(tSubsimIterator& it)
{
    m_subsims.RemoveAt(it.Index());
}

bool KiSim::IsSubsim(KcSubsim* subsim) const
{
    return subsim && subsim->Sim() == this;
}

// Yields the first match, or an iterator that is done when there is none; callers must test IsDone
// before using it.
KiSim::tSubsimIterator KiSim::Subsim(const KcString& name)
{
    tSubsimIterator it(m_subsims);
    while (!it.IsDone() && it.Current()->Name() != name)
        it.Next();
    return it;
}

KiSim::tSubsimIterator KiSim::Subsim(unsigned class_id)
{
    KcRegistry& registry = KcRegistry::Instance();
    tSubsimIterator it(m_subsims);
    for (; !it.IsDone(); it.Next()) {
        const unsigned id = it.Current()->ClassID();
        // An equal id matches even when the registry does not know the class; derived classes
        // match only for a registered one.
        if (id == class_id || (registry.IsClass(class_id) && registry.IsDerivedFrom(id, class_id)))
            break;
    }
    return it;
}

bool KiSim::SetSubsim(unsigned index, const KcString& template_url, const KcString& null_name)
{
    // One past the end is allowed: with 3 subsims, index 3 passes and 4 fails. Checking first
    // avoids creating a subsim that has no place.
    if (index > m_subsims.Count())
        return false;
    KcSubsim* subsim = KcSubsim::Create(template_url);
    if (!subsim)
        return false;
    if (!null_name.IsEmpty()) {
        KcScene scene;
        // A scene that fails to load is no error: the subsim still goes in, at the place it was
        // created with.
        if (!m_setup_scene_name.IsEmpty() && scene.Load(m_setup_scene_name))
            PlaceSubsimAtNull(subsim, scene, null_name);
    }
    PutSubsim(index, subsim);
    return true;
}

void KiSim::PlaceSubsimAtNull(KcSubsim* subsim, const KcScene& scene, const KcString& null_name) const
{
    if (!subsim || null_name.IsEmpty())
        return;
    const KcScene::sNull* element = scene.FindElement(null_name);
    if (!element)
        return;
    tVector position, scale;
    tQuaternion orientation;
    // The null's pose is that of frame 0; its scale is read but not applied.
    element->m_motion.GetFrame(0, position, orientation, scale);
    subsim->SetPosition(position);
    subsim->SetOrientation(orientation);
}

void KiSim::OnAttachSubsim(KcSubsim&) {}
void KiSim::OnDetachSubsim(KcSubsim&) {}

// ---- Avatar ----

void KiSim::AttachAvatar(KiSceneNode* node)
{
    // A server session shows nothing, so the node is not taken over and stays with the caller.
    if (KiSimNetwork::Instance().IsServerSession())
        return;
    DetachAvatar();
    m_p_avatar = node;
    if (node)
        node->SetAutoDelete(false);
}

void KiSim::DetachAvatar()
{
    if (!m_p_avatar)
        return;
    m_p_avatar->SetAutoDelete(true);
    m_p_avatar = nullptr;
}

void KiSim::UpdateAvatar()
{
    if (!m_p_avatar)
        return;
    // The avatar's position is relative to the graphics focus, which keeps it small enough for
    // single precision: a sim at 10000000.25 with the focus at 10000000 gives 0.25, while the
    // absolute value would round to 10000000.
    tVector position;
    if (m_p_world)
        KPositionSubtract(m_position, m_p_world->GraphicsFocus(), position);
    else
        KMathChangePrecision(m_position, position);
    m_p_avatar->SetPosition(position);
    m_p_avatar->SetOrientation(m_orientation_matrix);
    m_p_avatar->SetVelocity(m_velocity);
}

void KiSim::ReloadAvatar()
{
    DoReloadAvatar();
    for (unsigned i = 0; i < m_children.Count(); ++i)
        m_children[i]->ReloadAvatar();
}

void KiSim::DoReloadAvatar()
{
    if (!m_p_avatar)
        return;
    // Looked up before the old node goes, so an unknown template leaves the avatar as it is.
    const KiSim* prototype = Prototype(m_template_name);
    if (!prototype)
        return;
    // Kept aside because DetachAvatar clears the member and does not delete the node. If the
    // prototype has no avatar, the sim ends up without one.
    KiSceneNode* old = m_p_avatar;
    DetachAvatar();
    delete old;
    if (prototype->m_p_avatar)
        AttachAvatar(prototype->m_p_avatar->Clone());
}

// ---- Collider ----

void KiSim::AttachCollider(KiCollider* collider)
{
    if (!collider)
        return;
    // The former collider must lose its pointer to this sim before it is replaced; it is unlinked,
    // not deleted.
    DetachCollider();
    m_p_collider = collider;
    collider->SetSim(this);
}

void KiSim::DetachCollider()
{
    if (!m_p_collider)
        return;
    m_p_collider->SetSim(nullptr);
    m_p_collider = nullptr;
}
