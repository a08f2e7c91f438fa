#include "engine/world/Sim.h"

#include <algorithm>

#include "engine/render/AvatarLoader.h"
#include "engine/render/Scene.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Set.h"
#include "engine/utils/Statistic.h"
#include "engine/world/Collider.h"
#include "engine/world/Group.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/SimNetwork.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"

KM_DEFINE_ABSTRACT_CLASS(KiSim, KcObject);
KM_BEGIN_PROPERTIES(KiSim)
KM_PROPERTY(KiSim, m_position, "position", KtDoubleVector, KcClass::property_readable),
    KM_PROPERTY(KiSim, m_velocity, "velocity", KtVector, KcClass::property_readable),
    KM_PROPERTY(KiSim, m_angular_velocity, "angular_velocity", KtVector, KcClass::property_readable),
    KM_RW_PROPERTY(KiSim, m_mass, "mass", KtFloat), KM_RW_PROPERTY(KiSim, m_radius, "radius", KtFloat),
    KM_PROPERTY(KiSim, m_remote_id, "remote_id", KtOID, KcClass::property_readable),
    KM_PROPERTY(KiSim, m_template_name, "template_name", KtString, KcClass::property_readable),
    KM_STATIC_PROPERTY(KiSim::m_most_child_depth, "most_child_depth", KtInt) KM_END_PROPERTIES(KiSim, KcObject);

bool KiSim::m_load_avatars = true;
int KiSim::m_most_child_depth = 256;
KcMap<KcString, const KiSim*>* KiSim::m_p_prototypes = nullptr;

namespace
{
const KiSim::tVector zero_vector(0, 0, 0);
const KiSim::tQuaternion identity_quaternion(1, 0, 0, 0);

KcNestedStatisticTimer& CreationTimer()
{
    static KcNestedStatisticTimer timer("Sim creation", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcNestedStatisticTimer& PreloadTimer()
{
    static KcNestedStatisticTimer timer("Sim preloads", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

KcNestedStatisticTimer& SimLoadTimer()
{
    static KcNestedStatisticTimer timer("Sim load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

bool IsHostingServer()
{
    return KiSimNetwork::Instance().IsServerSession();
}

// The INI of a resource, false when it cannot be found or read.
bool LoadINI(const KcString& url, KcINIFile& ini)
{
    bool found = false;
    if (KLoadObjectTemplate(url, ini, found))
        return true;
    if (!found)
        KDebugSignalError(error_sim_template_not_found);
    return false;
}

bool Normalise(const KcString& url, KcString& normalised)
{
    if (KcResourceManager::NormaliseRequest(url, normalised))
        return true;
    KDebugSignalError(error_resource_bad_request);
    return false;
}

// The pose of a scene null at time 0; false when the scene has no such null.
bool NullPose(const KcScene& scene, const KcString& name, KiSim::tVector& position, KiSim::tQuaternion& orientation)
{
    const KcScene::sNull* element = scene.FindElement(name);
    if (!element)
        return false;
    KiSim::tVector scale;
    element->m_motion.GetFrame(0, position, orientation, scale);
    return true;
}

// The templates whose sims are being loaded now. A template that lists
// itself as a child, directly or through others, would otherwise load without
// end; the inner request fails instead, so that child is skipped.
KcSet<KcString>& TemplatesLoading()
{
    static KcSet<KcString> urls;
    return urls;
}

// Each template loading inside another takes stack: a chain of thousands
// would overflow it.
bool IsTooDeep()
{
    return TemplatesLoading().Count() >= static_cast<unsigned>(std::max(KiSim::m_most_child_depth, 1));
}

class KcTemplateLoadScope
{
public:
    explicit KcTemplateLoadScope(const KcString& url) : m_url(url) { TemplatesLoading().Add(m_url); }
    ~KcTemplateLoadScope() { TemplatesLoading().Remove(m_url); }
    KcTemplateLoadScope(const KcTemplateLoadScope&) = delete;
    KcTemplateLoadScope& operator=(const KcTemplateLoadScope&) = delete;

private:
    const KcString& m_url;
};

// A sim that nothing else holds (one whose load failed, a prototype): its
// whole tree goes with it, weakly parented children included, so that nothing
// is left behind in no world.
void DeleteTree(KiSim* sim)
{
    while (sim->ChildCount() != 0) {
        KiSim* child = sim->Children()[0];
        sim->DetachChild(child);
        DeleteTree(child);
    }
    delete sim;
}

template<class T>
void SerialiseVector(KcArchive& archive, KcGenericVector<T>& v)
{
    archive << v.x << v.y << v.z;
}

void SerialiseMatrix(KcArchive& archive, KiSim::tMatrix& m)
{
    archive << m.m00 << m.m01 << m.m02 << m.m10 << m.m11 << m.m12 << m.m20 << m.m21 << m.m22;
}
}  // namespace

// ---- Construction and destruction ----

KiSim::KiSim()
{
    m_flags = sim_transmit | sim_update;
    if (IsHostingServer())
        m_flags |= sim_networked;
    InstanceCount().IncrementValue(1);
}

// The clone takes the source's body; its place, attachments and network
// identity start afresh.
KiSim::KiSim(const KiSim& other) : KcObject(other), KsSimState(static_cast<const KsSimBody&>(other))
{
    CloneAttachments(other);
    InstanceCount().IncrementValue(1);
}

// Attaching the cloned children adds their mass and inertia to this sim,
// whose copied values already hold them; the source's totals are put back so
// that a clone weighs what its source weighs.
void KiSim::CloneAttachments(const KiSim& other)
{
    if (other.m_p_avatar && LoadAvatars())
        AttachAvatar(other.m_p_avatar->Clone());
    if (other.m_p_collider)
        AttachCollider(other.m_p_collider->Clone());
    for (unsigned i = 0; i < other.m_subsims.Count(); ++i) {
        KcSubsim* subsim = static_cast<KcSubsim*>(other.m_subsims[i]->Clone());
        if (subsim)
            AddSubsim(subsim);
    }
    for (unsigned i = 0; i < other.m_children.Count(); ++i) {
        const KiSim* source = other.m_children[i];
        KiSim* child = dynamic_cast<KiSim*>(source->Clone());
        if (child)
            AttachChild(child, source->m_child_position, source->m_child_orientation);
    }
    KsSimMass::operator=(other);
}

// The target keeps its own place (world, group, parent, offset) and its own
// attachments and children: taking the source's would make two sims own them.
KiSim& KiSim::operator=(const KiSim& other)
{
    if (this == &other)
        return *this;
    KcObject::operator=(other);
    ++s_motion_epoch;
    KsSimState::operator=(other);
    return *this;
}

KiSim::~KiSim()
{
    // Whenever a client exists, not only during its session: a client that
    // outlives its session must not keep a deleted proxy.
    KiSimNetwork::Instance().RemoveFromProxyTable(*this);
    DeleteSubsims();
    DetachFromParent();
    if (IsSimFlagSet(sim_culled))
        DestroyAllChildren();
    else
        DetachAllChildren();
    if (m_p_group)
        m_p_group->RemoveSim(this);
    if (m_p_world)
        m_p_world->RemoveSim(this);
    delete m_p_avatar;
    delete m_p_collider;
    InstanceCount().DecrementValue(1);
}

void KiSim::DeleteSubsims()
{
    for (unsigned i = 0; i < m_subsims.Count(); ++i) {
        m_subsims[i]->SetSim(nullptr);
        delete m_subsims[i];
    }
    m_subsims.Clear(true);
}

KcStatistic& KiSim::InstanceCount()
{
    static KcStatistic statistic("Sim instance count", KcStatisticRegistry::Instance().UserStatistics());
    return statistic;
}

// ---- Creation from templates ----

void KiSim::CreateCache()
{
    if (!m_p_prototypes)
        m_p_prototypes = new KcMap<KcString, const KiSim*>(17);
}

void KiSim::DestroyCache()
{
    if (!m_p_prototypes)
        return;
    KcMapIterator<KcString, const KiSim*> it(*m_p_prototypes);
    for (it.First(); !it.IsDone(); it.Next())
        DeleteTree(const_cast<KiSim*>(it.Current()));
    m_p_prototypes->RemoveAll();
    delete m_p_prototypes;
    m_p_prototypes = nullptr;
}

KiSim* KiSim::Create(const KcString& url)
{
    KcNestedTimerScope timed(CreationTimer());
    if (!m_p_prototypes)
        return DoCreate(url);
    const KiSim* prototype = Prototype(url);
    if (!prototype)
        return nullptr;
    return dynamic_cast<KiSim*>(prototype->Clone());
}

const KiSim* KiSim::Prototype(const KcString& url)
{
    KcString normalised;
    if (!m_p_prototypes || !Normalise(url, normalised))
        return nullptr;
    const KiSim* prototype = nullptr;
    if (!m_p_prototypes->Find(normalised, prototype))
        return Preload(normalised);
    if (prototype->IsSimFlagSet(sim_avatar_not_loaded) && LoadAvatars()) {
        DeleteTree(const_cast<KiSim*>(prototype));
        m_p_prototypes->Remove(normalised);
        return Preload(normalised);
    }
    return prototype;
}

const KiSim* KiSim::Preload(const KcString& url)
{
    KcNestedTimerScope timed(PreloadTimer());
    KcString normalised;
    if (!m_p_prototypes || !Normalise(url, normalised))
        return nullptr;
    const KiSim* prototype = nullptr;
    if (m_p_prototypes->Find(normalised, prototype))
        return prototype;
    KiSim* sim = DoCreate(normalised);
    if (sim)
        (*m_p_prototypes)[normalised] = sim;
    return sim;
}

KiSim* KiSim::DoCreate(const KcString& url)
{
    KTrace(5, "Trying to create sim from template \"%s\"\n", static_cast<const char*>(url));
    KcNestedTimerScope timed(SimLoadTimer());
    if (TemplatesLoading().Contains(url) || IsTooDeep()) {
        KDebugSignalError(error_sim_load_failed);
        return nullptr;
    }
    KcTemplateLoadScope loading(url);
    KcINIFile ini;
    if (!LoadINI(url, ini))
        return nullptr;
    KcRegistry& registry = KcRegistry::Instance();
    const unsigned class_id = registry.IDFromName(ini.String("Class", "name", ""));
    if (class_id == 0 || !registry.IsDerivedFrom(class_id, StaticClassID())) {
        KDebugSignalError(error_sim_class_invalid);
        return nullptr;
    }
    KcObject* object = registry.CreateInstance(class_id);
    KiSim* sim = dynamic_cast<KiSim*>(object);
    if (!sim) {
        delete object;
        KDebugSignalError(error_sim_not_created);
        return nullptr;
    }
    sim->m_template_name = url;
    if (!sim->Load(ini)) {
        DeleteTree(sim);
        KDebugSignalError(error_sim_load_failed);
        return nullptr;
    }
    KTrace(5, "Successfully created sim from template \"%s\"\n", static_cast<const char*>(url));
    return sim;
}

void KiSim::SetAvatarLoading(bool load)
{
    m_load_avatars = load;
}

bool KiSim::LoadAvatars()
{
    return m_load_avatars && !IsHostingServer();
}

// ---- Loading ----

bool KiSim::Load(const KcINIFile& ini)
{
    ReadProperties(ini, "Properties");
    KApplyModifierTemplates(*this, ini);
    SetMass(m_mass);
    SetMomentOfInertia(m_moment_of_inertia);
    SetRadius(m_radius);
    KcScene scene;
    if (!LoadSetupScene(ini, scene) || !LoadAvatar(ini) || !LoadChildren(ini, scene))
        return false;
    LoadSubsims(ini, scene);
    return true;
}

// A modifier template that cannot be found or read is skipped.
bool KiSim::LoadSetupScene(const KcINIFile& ini, KcScene& scene)
{
    m_setup_scene_name = ini.String("SetupScene", "name", "");
    return m_setup_scene_name.IsEmpty() || scene.Load(m_setup_scene_name);
}

bool KiSim::LoadAvatar(const KcINIFile& ini)
{
    const KcString name = ini.String("Avatar", "name", "");
    if (name.IsEmpty())
        return true;
    if (!LoadAvatars()) {
        SetSimFlag(sim_avatar_not_loaded);
        return true;
    }
    KcAvatarLoader loader;
    KiSceneNode* node = loader.Load(name, false, false, true);
    if (!node)
        return false;
    AttachAvatar(node);
    return true;
}

bool KiSim::LoadChildren(const KcINIFile& ini, const KcScene& scene)
{
    for (unsigned i = 0;; ++i) {
        const KcString url = ini.NumberedString("Children", "template", i, "");
        if (url.IsEmpty())
            return true;
        KiSim* child = Create(url);
        if (!child)
            continue;
        tVector position = zero_vector;
        tQuaternion orientation = identity_quaternion;
        const KcString null_name = ini.NumberedString("Children", "null", i, "");
        if (!null_name.IsEmpty() && !NullPose(scene, null_name, position, orientation)) {
            DeleteTree(child);
            return false;
        }
        AttachChild(child, position, orientation);
    }
}

void KiSim::LoadSubsims(const KcINIFile& ini, const KcScene& scene)
{
    for (unsigned i = 0;; ++i) {
        const KcString url = ini.NumberedString("Subsims", "template", i, "");
        if (url.IsEmpty())
            return;
        KcSubsim* subsim = KcSubsim::Create(url);
        if (!subsim)
            continue;
        PlaceSubsimAtNull(subsim, scene, ini.NumberedString("Subsims", "null", i, ""));
        AddSubsim(subsim);
    }
}

// ---- Lifetime ----

void KiSim::Destroy()
{
    if (m_net_role == net_role_local) {
        SetSimFlag(sim_destroyed);
        return;
    }
    KiSimNetwork& network = KiSimNetwork::Instance();
    if (IsHostingServer()) {
        network.OnSimDestruction(KiSimNetwork::side_server, *this);
        SetSimFlag(sim_destroyed);
        return;
    }
    if (IsSimFlagSet(sim_destruction_confirmed) || !network.OnSimDestruction(KiSimNetwork::side_client, *this))
        SetSimFlag(sim_destroyed);
}

void KiSim::SetSimFlag(unsigned bits)
{
    if ((bits & sim_hidden) && !(m_flags & sim_hidden) && m_p_avatar)
        m_p_avatar->OnHide();
    m_flags |= bits;
}

// ---- Archive form ----

void KiSim::Serialise(KcArchive& archive)
{
    KcObject::Serialise(archive);
    ++s_motion_epoch;
    archive << m_mass << m_radius;
    SerialiseMatrix(archive, m_moment_of_inertia);
    SerialiseVector(archive, m_position);
    archive << m_orientation.w << m_orientation.x << m_orientation.y << m_orientation.z;
    SerialiseVector(archive, m_velocity);
    SerialiseVector(archive, m_angular_velocity);
    archive << m_flags;
    SerialiseAttachments(archive);
    unsigned mask = m_collision_mask;
    unsigned role = m_net_role;
    archive << mask << role << m_remote_id << m_remote_time;
    if (archive.IsStoring())
        return;
    m_collision_mask = static_cast<eCollisionMask>(mask);
    m_net_role = static_cast<eNetRole>(role);
    SetMass(m_mass);
    SetMomentOfInertia(m_moment_of_inertia);
    SetRadius(m_radius);
    m_orientation_matrix.SetRotation(m_orientation);
    SetVelocity(m_velocity);
    SetAngularVelocity(m_angular_velocity);
}

// The world is stored but never taken from an archive: only a world sets it.
// A loaded attachment replaces the current one; one that loads as null (as
// with the engine's own archives) leaves the current one in place, so that
// no attachment is lost or left dangling.
void KiSim::SerialiseAttachments(KcArchive& archive)
{
    KcObject* world = m_p_world;
    KcObject* avatar = m_p_avatar;
    KcObject* collider = m_p_collider;
    archive << world << avatar << collider;
    unsigned count = m_subsims.Count();
    archive << count;
    if (archive.IsStoring()) {
        for (unsigned i = 0; i < count; ++i) {
            KcObject* subsim = m_subsims[i];
            archive << subsim;
        }
        return;
    }
    if (KiSceneNode* node = dynamic_cast<KiSceneNode*>(avatar)) {
        KiSceneNode* old = m_p_avatar;
        DetachAvatar();
        delete old;
        AttachAvatar(node);
    }
    if (KiCollider* loaded = dynamic_cast<KiCollider*>(collider)) {
        delete m_p_collider;
        m_p_collider = nullptr;
        AttachCollider(loaded);
    }
    // A stored subsim is never null: a null means the archive cannot load
    // objects, and the count it came with cannot be trusted.
    for (unsigned i = 0; i < count; ++i) {
        KcObject* object = nullptr;
        archive << object;
        KcSubsim* subsim = dynamic_cast<KcSubsim*>(object);
        if (!subsim)
            break;
        PutSubsim(i, subsim);
    }
}

// At an index up to the count: replaces the subsim there or appends.
void KiSim::PutSubsim(unsigned index, KcSubsim* subsim)
{
    if (index >= m_subsims.Count()) {
        AddSubsim(subsim);
        return;
    }
    KcSubsim* old = m_subsims[index];
    OnDetachSubsim(*old);
    delete old;
    m_subsims[index] = subsim;
    subsim->SetSim(this);
    OnAttachSubsim(*subsim);
}

// ---- Base behaviour of the virtual operations ----

void KiSim::ThinkTraversal(float dt)
{
    Think(dt);
    for (unsigned i = 0; i < m_children.Count(); ++i)
        m_children[i]->ThinkTraversal(dt);
}

void KiSim::SimulateTraversal(float dt)
{
    Simulate(dt);
    for (unsigned i = 0; i < m_children.Count(); ++i)
        m_children[i]->SimulateTraversal(dt);
}

void KiSim::Think(float) {}
void KiSim::OnMovingOutOfRange() {}
void KiSim::OnOutOfRange() {}
void KiSim::OnMovingIntoRange() {}

bool KiSim::IsWeaklyParented() const
{
    return false;
}

void KiSim::OnBecomeInteresting()
{
    if (m_p_world && !IsSimFlagSet(sim_keep_position))
        m_p_world->MakeSimPositionSafe(*this);
}

void KiSim::OnBecomeUninteresting() {}
