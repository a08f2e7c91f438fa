#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Flags.h"
#include "engine/utils/Map.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Object.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcArchive;
class KcBitArchive;
class KcGroup;
class KcINIFile;
class KcScene;
class KcStatistic;
class KcSubsim;
class KcWorld;
class KiCollider;
class KiSceneNode;
class KiSimMemento;

// Module 0xC: sim creation and the sim tree.
enum eSimError : unsigned
{
    error_sim_template_not_found = 0xC0001,
    error_sim_class_invalid = 0xC0002,
    error_sim_not_created = 0xC0003,
    error_sim_load_failed = 0xC0004,
    error_sim_not_a_child = 0xC00C9
};

// A sim's copyable state, apart from its place (world, group, parent, offset)
// and what it owns (avatar, collider, subsims, children). Grouped in three
// nested layers by who copies what, so that each copy is one assignment and
// a field added to a layer is copied with it. KiSim derives from the
// outermost; its property table reaches these members through it.

// The totals that attaching children adds to: a clone takes them back from
// its source once its cloned children are attached.
struct KsSimMass
{
protected:
    KsSimMass() = default;
    KsSimMass(const KsSimMass&) = default;
    KsSimMass& operator=(const KsSimMass&) = default;

    float m_mass = 0;
    float m_mass_inverse = 0;
    float m_bounds_radius = 0;
    KcGenericMatrix3x3<float> m_moment_of_inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    KcGenericMatrix3x3<float> m_inverse_moment_of_inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    KcGenericVector<float> m_momentum{0, 0, 0};
    KcGenericVector<float> m_angular_momentum{0, 0, 0};
};

// Everything a clone takes from its source.
struct KsSimBody : KsSimMass
{
    enum eNetRole : unsigned
    {
        net_role_local = 0,
        // This client's own sim, sent to the server.
        net_role_client_owned = 1,
        net_role_proxy = 2,
        net_role_server_sim = 4,
        net_role_client_copy = 8
    };

    // Two sims whose masks share a bit never collide.
    enum eCollisionMask : unsigned
    {
        collision_mask_none = 0
    };

protected:
    KsSimBody() = default;
    KsSimBody(const KsSimBody&) = default;
    KsSimBody& operator=(const KsSimBody&) = default;

    float m_radius = 0;
    KcGenericVector<double> m_position{0, 0, 0};
    KcGenericUnitQuaternion<float> m_orientation{1, 0, 0, 0};
    KcGenericVector<float> m_velocity{0, 0, 0};
    KcGenericVector<float> m_angular_velocity{0, 0, 0};
    KcGenericMatrix3x3<float> m_world_inverse_moment_of_inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    KcGenericMatrix3x3<float> m_orientation_matrix{KIdentity};
    unsigned m_flags = 0;
    eCollisionMask m_collision_mask = collision_mask_none;
    eNetRole m_net_role = net_role_local;
    KcString m_template_name;
    KcString m_setup_scene_name;
};

// Everything an assignment takes; a clone starts these afresh.
struct KsSimState : KsSimBody
{
protected:
    KsSimState() = default;
    explicit KsSimState(const KsSimBody& body) : KsSimBody(body) {}
    KsSimState(const KsSimState&) = default;
    KsSimState& operator=(const KsSimState&) = default;

    KcGenericVector<float> m_force{0, 0, 0};
    KcGenericVector<float> m_torque{0, 0, 0};
    unsigned m_remote_id = 0;
    float m_remote_time = 0;
    unsigned char m_update_packet_count = 0;
};

// The abstract base of everything that exists in a world: a rigid body with
// flags, a network role, an optional parent and children, subsims, an avatar,
// a collider and a group. Sims are made from object templates, optionally
// through a cache of prototypes that are cloned.
class KiSim : public KcObject, public KsSimState
{
    KM_DECLARE_ABSTRACT_CLASS(KiSim);
    KM_DECLARE_PROPERTIES()

    typedef KcGenericVector<float> tVector;
    typedef KcGenericVector<double> tPosition;
    typedef KcGenericUnitQuaternion<float> tQuaternion;
    typedef KcGenericMatrix3x3<float> tMatrix;
    typedef KcCompactArray<KcSubsim*> tSubsimArray;
    typedef KcCompactArray<KiSim*> tChildArray;
    typedef KcCompactArrayIterator<KcSubsim*> tSubsimIterator;

    // Bits of the flag word read or written by the engine.
    enum eSimFlag : unsigned
    {
        sim_destroyed = 0x1,
        sim_hidden = 0x2,
        sim_out_of_range = 0x4,
        sim_interesting = 0x8,
        sim_networked = 0x10,
        sim_always_interesting = 0x20,
        sim_non_cullable = 0x40,
        sim_culled = 0x80,
        sim_transmit = 0x100,
        sim_collided = 0x200,
        sim_update = 0x400,
        sim_respawn = 0x1000,
        sim_always_mobile = 0x2000,
        sim_destruction_confirmed = 0x4000,
        sim_never_out_of_range = 0x8000,
        sim_avatar_not_loaded = 0x10000,
        sim_no_collision = 0x20000,
        sim_keep_position = 0x40000
    };

    // eNetRole and eCollisionMask come with the state, KsSimBody.

    ~KiSim() override;

    // ---- Creation from templates (Sim.cpp) ----
    static void CreateCache();
    static void DestroyCache();
    // Owned by the caller; null on failure, with the error code recorded.
    static KiSim* Create(const KcString& url);
    static const KiSim* Prototype(const KcString& url);
    static const KiSim* Preload(const KcString& url);
    static void SetAvatarLoading(bool load);
    // The switch as set, for a caller that sets it for a while.
    static bool AvatarLoading() { return m_load_avatars; }
    // False on a machine hosting a server session, whatever the switch says.
    static bool LoadAvatars();
    // The number of live sims.
    static KcStatistic& InstanceCount();
    // Changes whenever any sim's position or bounds radius is written, so a
    // pass can tell in one comparison whether its snapshot of them still holds.
    static unsigned MotionEpoch() { return s_motion_epoch; }
    // The most templates loading inside one another through their children
    // (the setting "most_child_depth"); a template deeper still is refused.
    static int m_most_child_depth;

    // ---- Lifetime and archive form (Sim.cpp) ----
    virtual void Destroy();
    virtual bool Load(const KcINIFile& ini);
    void Serialise(KcArchive& archive) override;

    // ---- Per-tick traversal and notifications (Sim.cpp) ----
    virtual void ThinkTraversal(float dt);
    virtual void SimulateTraversal(float dt);
    virtual void Think(float dt);
    virtual void OnMovingOutOfRange();
    virtual void OnOutOfRange();
    virtual void OnMovingIntoRange();
    virtual bool IsWeaklyParented() const;

    // ---- Physics (SimPhysics.cpp) ----
    virtual void Simulate(float dt);
    virtual void SetMass(float mass);
    virtual void SetMomentOfInertia(const tMatrix& inertia);
    virtual KcFlags OnCollider(KcFlags request) const;
    virtual bool CanCollide() const;
    virtual void OnBecomeCollidee();
    virtual void OnPotentialCollision(const KiSim& other, const tVector& offset);
    virtual bool CanCollideWith(const KiSim& other) const;
    virtual bool IsCollidingWith(const KiSim& other, tPosition& point, tVector& normal) const;
    virtual bool ProcessContact(KiSim& other, const tPosition& point, const tVector& normal);
    virtual void OnCollision(KiSim& other, const tPosition& point, const tVector& normal);
    virtual void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal);

    // ---- Network packets and mementos (SimPacket.cpp) ----
    // Sims answer the multiplayer messages that carry their packets.
    void OnMessage(KcPtr<KmBase> message) override;
    virtual KiSimMemento* CreateMemento() const;
    virtual void UpdateMemento(KiSimMemento& memento) const;
    virtual void RecallMemento(const KiSimMemento& memento);
    virtual void WriteCreatePacket(KcBitArchive& archive);
    virtual void ReadCreatePacket(KcBitArchive& archive);
    virtual unsigned WriteUpdatePacket(KcBitArchive& archive, KiSimMemento& sent, bool& complete) const;
    virtual void ReadUpdatePacket(KcBitArchive& archive, float time);
    virtual void WriteCollisionPacket(KcBitArchive& archive, KiSimMemento& memento);
    virtual void ReadCollisionPacket(KcBitArchive& archive);

protected:
    // Sim.cpp.
    virtual void OnBecomeInteresting();
    virtual void OnBecomeUninteresting();
    // SimPhysics.cpp.
    virtual void Integrate(float dt);
    // SimHierarchy.cpp.
    virtual void OnAttachSubsim(KcSubsim& subsim);
    virtual void OnDetachSubsim(KcSubsim& subsim);
    virtual void OnAttachChild(KiSim* child);
    virtual void OnDetachChild(KiSim* child);
    virtual void OnAttachToParent(KiSim* parent);
    virtual void OnDetachFromParent(KiSim* parent);
    // SimPacket.cpp.
    virtual bool IsCompletePacketNeeded(bool requested);
    // An update packet's motion blocks and its time, read whole before any
    // of it is applied; a block the packet lacks holds the sim's value.
    struct sUpdateMotion
    {
        tVector m_velocity;
        tVector m_angular_velocity;
        tPosition m_position;
        tQuaternion m_orientation;
        float m_time;
        bool m_has_velocity;
        bool m_has_angular_velocity;
        bool m_has_position;
        bool m_has_orientation;
    };
    // False when a value is no number: the packet is dropped whole.
    bool ReadUpdateMotion(KcBitArchive& archive, float time, sUpdateMotion& motion) const;
    void ApplyUpdateMotion(const sUpdateMotion& motion);

public:
    // ---- Flags, roles, identity (Sim.cpp) ----
    // Hiding a sim tells its avatar.
    void SetSimFlag(unsigned bits);
    void ClearSimFlag(unsigned bits) { m_flags &= ~bits; }
    bool IsSimFlagSet(unsigned bits) const { return (m_flags & bits) == bits; }
    bool IsAnySimFlagSet(unsigned bits) const { return (m_flags & bits) != 0; }
    eNetRole NetRole() const { return m_net_role; }
    void SetNetRole(eNetRole role) { m_net_role = role; }
    unsigned RemoteID() const { return m_remote_id; }
    void SetRemoteID(unsigned id) { m_remote_id = id; }
    float RemoteTime() const { return m_remote_time; }
    void SetRemoteTime(float time) { m_remote_time = time; }
    eCollisionMask CollisionMask() const { return m_collision_mask; }
    void SetCollisionMask(eCollisionMask mask) { m_collision_mask = mask; }
    const KcString& TemplateName() const { return m_template_name; }
    void SetTemplateName(const KcString& name) { m_template_name = name; }
    KcWorld* World() const { return m_p_world; }

    // ---- State accessors ----
    float Mass() const { return m_mass; }
    float MassInverse() const { return m_mass_inverse; }
    float Radius() const { return m_radius; }
    float BoundsRadius() const { return m_bounds_radius; }
    const tPosition& Position() const { return m_position; }
    // Asks for the memory a collision pass reads first: the bounds, the
    // position and the parent.
    void Prefetch() const
    {
        __builtin_prefetch(&m_bounds_radius);
        __builtin_prefetch(&m_position);
        __builtin_prefetch(&m_p_parent);
    }
    const tQuaternion& Orientation() const { return m_orientation; }
    const tVector& Velocity() const { return m_velocity; }
    const tVector& AngularVelocity() const { return m_angular_velocity; }
    const tMatrix& OrientationMatrix() const { return m_orientation_matrix; }
    const tMatrix& MomentOfInertia() const { return m_moment_of_inertia; }
    KiSceneNode* Avatar() const { return m_p_avatar; }
    KiCollider* Collider() const { return m_p_collider; }
    KcGroup* Group() const { return m_p_group; }
    KiSim* Parent() const { return m_p_parent; }
    const tChildArray& Children() const { return m_children; }
    unsigned ChildCount() const { return m_children.Count(); }
    const tVector& ChildPosition() const { return m_child_position; }
    const tQuaternion& ChildOrientation() const { return m_child_orientation; }
    tSubsimArray& SubsimArray() { return m_subsims; }
    tSubsimIterator Subsims() { return tSubsimIterator(m_subsims); }

    // ---- State setters and queries (SimPhysics.cpp) ----
    void SetRadius(float radius);
    void SetPosition(const tPosition& position);
    void SetOrientation(const tQuaternion& orientation);
    void SetVelocity(const tVector& velocity);
    void SetAngularVelocity(const tVector& angular_velocity);
    // Force and torque in the sim's own frame.
    void ApplyForce(const tVector& force);
    void ApplyForce(const tVector& force, const tVector& point);
    void ApplyTorque(const tVector& torque);
    float DistanceBetween(const KiSim* other) const;
    float DistanceBetweenCentres(const KiSim* other) const;
    static bool IsSimCollisionOrderCorrect(const KiSim& a, const KiSim& b);
    static tVector CollisionOrderedNormal(const KiSim& a, const KiSim& b, const tVector& normal);

    // ---- Tree (SimHierarchy.cpp) ----
    void AttachChild(KiSim* child, const tVector& position, const tQuaternion& orientation);
    void DetachChild(KiSim* child);
    void DetachFromParent();
    void DetachAllChildren();
    void DestroyAllChildren();
    bool IsChild(KiSim* sim) const;
    KiSim* Root();
    bool IsAncestor(KiSim* sim) const;

    // ---- Subsims (SimHierarchy.cpp) ----
    void AddSubsim(KcSubsim* subsim);
    void AddSubsimAtSubsim(const KcSubsim* existing, KcSubsim* subsim);
    void RemoveSubsim(KcSubsim* subsim);
    void RemoveSubsim(tSubsimIterator& it);
    bool IsSubsim(KcSubsim* subsim) const;
    tSubsimIterator Subsim(const KcString& name);
    tSubsimIterator Subsim(unsigned class_id);
    bool SetSubsim(unsigned index, const KcString& template_url, const KcString& null_name);
    void PlaceSubsimAtNull(KcSubsim* subsim, const KcScene& scene, const KcString& null_name) const;

    // ---- Avatar and collider (SimHierarchy.cpp) ----
    virtual void UpdateAvatar();
    void AttachAvatar(KiSceneNode* node);
    void DetachAvatar();
    void ReloadAvatar();
    // The collider must not be null.
    void AttachCollider(KiCollider* collider);
    void DetachCollider();

protected:
    KiSim();
    KiSim(const KiSim& other);
    // Plain fields only; the target keeps its own attachments and tree.
    KiSim& operator=(const KiSim& other);

    void SetChildOrientation(const tQuaternion& orientation);
    void UpdatePacketCount();

    // The place and the attachments; the state is in the bases.
    KcGroup* m_p_group = nullptr;
    KcWorld* m_p_world = nullptr;
    KiCollider* m_p_collider = nullptr;
    KiSceneNode* m_p_avatar = nullptr;
    tSubsimArray m_subsims;
    tChildArray m_children;
    KiSim* m_p_parent = nullptr;
    tVector m_child_position{0, 0, 0};
    tQuaternion m_child_orientation{1, 0, 0, 0};

    static bool m_load_avatars;
    static KcMap<KcString, const KiSim*>* m_p_prototypes;

private:
    static inline unsigned s_motion_epoch = 0;

    friend class KcWorld;
    friend class KcGroup;

    // Only the world that adds or removes the sim, and the group that lists it.
    void SetWorld(KcWorld* world) { m_p_world = world; }
    void SetGroup(KcGroup* group) { m_p_group = group; }

    static KiSim* DoCreate(const KcString& url);
    bool LoadSetupScene(const KcINIFile& ini, KcScene& scene);
    bool LoadAvatar(const KcINIFile& ini);
    bool LoadChildren(const KcINIFile& ini, const KcScene& scene);
    void LoadSubsims(const KcINIFile& ini, const KcScene& scene);
    void DeleteSubsims();
    void SerialiseAttachments(KcArchive& archive);
    void PutSubsim(unsigned index, KcSubsim* subsim);
    void CloneAttachments(const KiSim& other);
    void DoReloadAvatar();
    void MoveIntoWorld(KiSim& child) const;
    void LeaveOwnTree(KiSim& child);
    void BecomeRootOfTree(KiSim& child);

    // Mass, inertia and bounds of the tree.
    void AddMass(float mass);
    void SubtractMass(float mass);
    void AddMomentOfInertia(const tVector& offset, const tMatrix& inertia);
    void SubtractMomentOfInertia(const tVector& offset, const tMatrix& inertia);
    void UpdateBoundsRadius();
    void UpdateChild(KiSim* child);

    // Whether the sim was weakly parented when attached: a child deleted while
    // attached is detached by the base destructor, where the derived answer
    // of IsWeaklyParented is no longer there to ask.
    bool m_attached_weakly = false;
};
