/*
 * Builds subsims from object templates, holds their pose in the sim's frame and moves an optional
 * avatar node along with it. Without a cache, Create loads the template each time through
 * DoCreate; after CreateCache it clones a prototype kept in a static map under the normalised url.
 * DoCreate lets Instantiate choose the class from the template and then calls the virtual Load for
 * properties, modifiers and avatar. A new subsim belongs to no sim until SetSim is called, and
 * until then its world pose is simply its own pose.
 */
#include "engine/world/Subsim.h"

#include "engine/render/AvatarLoader.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"

KM_DEFINE_CLASS(KcSubsim, KcObject);

// Null means that caching is off. The map owns its prototypes.
KcMap<KcString, const KcSubsim*>* KcSubsim::m_p_prototypes = nullptr;

namespace
{
KcNestedStatisticTimer& SubsimLoadTimer()
{
    // Built on the first call rather than at program start, so the statistic registry is only
    // asked for when a load is timed.
    static KcNestedStatisticTimer timer("Subsim load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}
}  // namespace

KcSubsim::KcSubsim(KiSim*)
    : m_p_sim(nullptr), m_p_avatar(nullptr), m_avatar_not_loaded(false), m_position(KZero), m_orientation(1, 0, 0, 0)
{}

KcSubsim::KcSubsim(const KcSubsim& other)
    : KcObject(other), m_p_sim(nullptr), m_p_avatar(nullptr), m_avatar_not_loaded(other.m_avatar_not_loaded),
      m_position(other.m_position), m_orientation(other.m_orientation), m_template_name(other.m_template_name)
{
    // The pose is already copied by the initialisers, so AttachAvatar places the clone correctly.
    if (other.m_p_avatar && KiSim::LoadAvatars()) {
        AttachAvatar(other.m_p_avatar->Clone());
    }
}

// The object id, the sim and the avatar stay the target's own: sharing them
// would leave two subsims registered under one id and owning one avatar.
KcSubsim& KcSubsim::operator=(const KcSubsim& other)
{
    KcObject::operator=(other);
    m_avatar_not_loaded = other.m_avatar_not_loaded;
    m_position = other.m_position;
    m_orientation = other.m_orientation;
    m_template_name = other.m_template_name;
    // The target keeps its own avatar, which must now move to the copied pose.
    PlaceAvatar();
    return *this;
}

KcSubsim::~KcSubsim()
{
    // An avatar still attached is owned by the subsim and dies with it; one given up through
    // DetachAvatar is no longer reachable here.
    if (m_p_avatar) {
        m_p_avatar->SetAutoDelete(true);
        delete m_p_avatar;
    }
}

void KcSubsim::Serialise(KcArchive& archive)
{
    KcObject::Serialise(archive);
    // The order of these values is their layout in the archive, with w first in the quaternion.
    archive << m_position.x << m_position.y << m_position.z;
    archive << m_orientation.w << m_orientation.x << m_orientation.y << m_orientation.z;
    archive << m_p_sim;
}

// A derived class needs its own override, or Create would turn its cached prototype into a plain
// KcSubsim.
KcObject* KcSubsim::Clone() const
{
    return new KcSubsim(*this);
}

void KcSubsim::OnMessage(KcPtr<KmBase> message)
{
    KcObject::OnMessage(message);
}

void KcSubsim::CreateCache()
{
    // A second call keeps the existing map and its prototypes.
    if (!m_p_prototypes) {
        m_p_prototypes = new KcMap<KcString, const KcSubsim*>(17);
    }
}

void KcSubsim::DestroyCache()
{
    if (!m_p_prototypes) {
        return;
    }
    // The prototypes go before the map that lists them. Resetting the pointer afterwards sends
    // Create back to loading directly.
    KcMapIterator<KcString, const KcSubsim*> it(*m_p_prototypes);
    for (it.First(); !it.IsDone(); it.Next()) {
        delete it.Current();
    }
    delete m_p_prototypes;
    m_p_prototypes = nullptr;
}

KcSubsim* KcSubsim::Create(const KcString& url)
{
    if (!m_p_prototypes) {
        return DoCreate(url);
    }
    // The prototype stays in the cache; the caller gets a clone, which has no sim yet.
    const KcSubsim* prototype = Prototype(url);
    return prototype ? static_cast<KcSubsim*>(prototype->Clone()) : nullptr;
}

const KcSubsim* KcSubsim::Prototype(const KcString& url)
{
    KcString normalised;
    // Normalising first lets different spellings of one request share a single prototype.
    if (!m_p_prototypes || !KcResourceManager::NormaliseRequest(url, normalised)) {
        return nullptr;
    }
    const KcSubsim* prototype = nullptr;
    if (!m_p_prototypes->Find(normalised, prototype)) {
        return Preload(normalised);
    }
    if (prototype->m_avatar_not_loaded && KiSim::LoadAvatars()) {
        // Loaded while avatars were off: load it again, now with its avatar.
        m_p_prototypes->Remove(normalised);
        // The entry must be gone before Preload runs, since Preload returns whatever it finds and
        // would hand back the deleted object. Pointers obtained earlier for this url end here too.
        delete prototype;
        return Preload(normalised);
    }
    return prototype;
}

const KcSubsim* KcSubsim::Preload(const KcString& url)
{
    KcString normalised;
    if (!m_p_prototypes || !KcResourceManager::NormaliseRequest(url, normalised)) {
        return nullptr;
    }
    const KcSubsim* prototype = nullptr;
    if (m_p_prototypes->Find(normalised, prototype)) {
        return prototype;
    }
    prototype = DoCreate(normalised);
    // Failures are not stored, so a later request tries the template again.
    if (prototype) {
        (*m_p_prototypes)[normalised] = prototype;
    }
    return prototype;
}

KcSubsim* KcSubsim::DoCreate(const KcString& url)
{
    KcNestedTimerScope timing(SubsimLoadTimer());
    KcINIFile ini;
    bool found = false;
    if (!KLoadObjectTemplate(url, ini, found)) {
        // A template that was found but could not be loaded returns null without this error.
        if (!found) {
            KDebugSignalError(error_subsim_template_not_found);
        }
        return nullptr;
    }
    KcSubsim* subsim = Instantiate(ini);
    if (!subsim) {
        return nullptr;
    }
    // Set before Load so that overrides can already read TemplateName.
    subsim->m_template_name = url;
    if (!subsim->Load(ini)) {
        delete subsim;
        KDebugSignalError(error_subsim_load_failed);
        return nullptr;
    }
    return subsim;
}

KcSubsim* KcSubsim::Instantiate(const KcINIFile& ini)
{
    KcRegistry& registry = KcRegistry::Instance();
    const unsigned class_id = registry.IDFromName(ini.String("Class", "name", KcString()));
    // Id 0 counts as no class. The ancestry check refuses a template that names a class outside
    // the subsim family before anything is created.
    if (class_id == 0 || !registry.IsDerivedFrom(class_id, StaticClassID())) {
        KDebugSignalError(error_subsim_class_invalid);
        return nullptr;
    }
    KcObject* object = registry.CreateInstance(class_id);
    KcSubsim* subsim = dynamic_cast<KcSubsim*>(object);
    // This covers both a failed creation and an object of the wrong type; deleting null does
    // nothing.
    if (!subsim) {
        delete object;
        KDebugSignalError(error_subsim_not_created);
    }
    return subsim;
}

// The base version always succeeds, so only an override can make DoCreate discard the subsim.
bool KcSubsim::Load(const KcINIFile& ini)
{
    ReadProperties(ini, "Properties");
    KApplyModifierTemplates(*this, ini);
    LoadAvatar(ini);
    return true;
}

// A modifier whose template cannot be read is skipped.
// A subsim still loads when its avatar does not.
void KcSubsim::LoadAvatar(const KcINIFile& ini)
{
    const KcString name = ini.String("Avatar", "name", KcString());
    if (name.IsEmpty()) {
        return;
    }
    if (!KiSim::LoadAvatars()) {
        // Prototype looks at this flag and reloads the template once avatars are on. A template
        // without an avatar name returns earlier and never sets it.
        m_avatar_not_loaded = true;
        return;
    }
    KcAvatarLoader loader;
    KiSceneNode* node = loader.Load(name, false, false, true);
    if (node) {
        AttachAvatar(node);
    }
}

void KcSubsim::DebugRender()
{
    const KiSceneNode* sim_avatar = m_p_sim ? m_p_sim->Avatar() : nullptr;
    if (!sim_avatar) {
        return;
    }
    KcGenericMatrix4x4<float> local;
    local.Set(m_position, KcGenericMatrix3x3<float>(m_orientation));
    KiSceneNode::tVector avatar_position;
    KiSceneNode::tMatrix avatar_orientation;
    sim_avatar->FindWorldPosition(avatar_position);
    sim_avatar->FindWorldOrientation(avatar_orientation);
    KcGenericMatrix4x4<float> avatar;
    avatar.Set(avatar_position, avatar_orientation);

    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // The subsim's pose applies first and the avatar's world pose second, so the axes follow the
    // avatar as it is placed in the scene.
    engine.SetTransform(local * avatar);
    // A sim of radius 8 gets axes 2 units long, coloured red for x, green for y and blue for z.
    const float s = m_p_sim->Radius() * 0.25f;
    const tVector axes[] = {tVector(s, 0, 0), tVector(0, s, 0), tVector(0, 0, s)};
    for (unsigned i = 0; i < 3; ++i) {
        engine.SetColour(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
        engine.Begin(KcGraphicsEngine::PT_LineList);
        engine.AddVertex(0, 0, 0);
        engine.AddVertex(axes[i]);
        engine.End();
    }
}

void KcSubsim::SetSim(KiSim* sim)
{
    if (sim == m_p_sim) {
        return;
    }
    if (sim) {
        // Stored before the hook runs, so OnAttach can already use Sim().
        m_p_sim = sim;
        OnAttach(sim);
        return;
    }
    // The sim is cleared only after the hook, so OnDetach can still reach it through Sim().
    OnDetach(m_p_sim);
    m_p_sim = nullptr;
}

void KcSubsim::AttachAvatar(KiSceneNode* node)
{
    // The previous avatar is released first, and the subsim then takes ownership of the new node.
    DetachAvatar();
    m_p_avatar = node;
    PlaceAvatar();
}

void KcSubsim::DetachAvatar()
{
    if (m_p_avatar) {
        m_p_avatar->SetAutoDelete(true);
        m_p_avatar = nullptr;
    }
}

void KcSubsim::PlaceAvatar()
{
    if (m_p_avatar) {
        m_p_avatar->SetPosition(m_position);
        m_p_avatar->SetOrientation(m_orientation);
        // Any scale the node came with is replaced by 1.
        m_p_avatar->SetScale(tVector(1, 1, 1));
    }
}

void KcSubsim::SetPosition(const tVector& position)
{
    m_position = position;
    PlaceAvatar();
}

void KcSubsim::SetOrientation(const tQuaternion& orientation)
{
    m_orientation = orientation;
    PlaceAvatar();
}

KcSubsim::tPosition KcSubsim::WorldPosition() const
{
    // With no sim the local position is returned as it is, only widened to double.
    if (!m_p_sim) {
        tPosition position;
        KMathChangePrecision(m_position, position);
        return position;
    }
    tVector offset = m_position;
    // The offset is turned in single precision and then added to the sim's double position. For an
    // unrotated sim at (100, 0, 0), an offset of (0, 0, 5) gives (100, 0, 5).
    offset *= m_p_sim->OrientationMatrix();
    tPosition position;
    KPositionAdd(m_p_sim->Position(), offset, position);
    return position;
}

KcSubsim::tQuaternion KcSubsim::WorldOrientation() const
{
    // The sim's rotation stands on the left; quaternion products depend on order, so the factors
    // cannot be swapped.
    return m_p_sim ? m_p_sim->Orientation() * m_orientation : m_orientation;
}

// Both hooks are empty here, so an override has no base work to preserve.
void KcSubsim::OnAttach(KiSim*) {}

void KcSubsim::OnDetach(KiSim*) {}
