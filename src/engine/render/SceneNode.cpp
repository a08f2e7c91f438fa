/*
 * Implements the base node of the scene tree: local transforms, world values composed from them,
 * inherited float channels, visibility tests, searches and the passes that walk the tree. Prepare
 * marks the cached world values of a subtree stale, and the first getter call afterwards climbs
 * the parents and keeps the result. Those climbs read the parents' local values, not their caches,
 * so nodes can be asked in any order. A node owns its channel table, and copies get their own.
 */
#include "engine/render/SceneNode.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"

#include <algorithm>
#include <new>
#include <vector>

KM_DEFINE_ABSTRACT_CLASS(KiSceneNode, KcTree);
KM_DEFINE_CLASS(KcSceneNode, KiSceneNode);

namespace
{
const unsigned channel_table_buckets = 7;
const unsigned loaded_channel_table_buckets = 17;

KcStatistic& LiveNodeCount()
{
    static KcStatistic statistic("Scene graph nodes", KcStatisticRegistry::Instance().UserStatistics());
    return statistic;
}

KcGenericVector<float> ComponentProduct(const KcGenericVector<float>& a, const KcGenericVector<float>& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// A created object that is no scene node is destroyed.
KiSceneNode* AsSceneNode(KcObject* object)
{
    KiSceneNode* node = dynamic_cast<KiSceneNode*>(object);
    if (!node) {
        delete object;
    }
    return node;
}

KcString StringEntry(const KcObject::PropertyValues& properties, const KcString& key)
{
    KcString text;
    KcValue value;
    if (properties.Find(key, value)) {
        value.Assign(text);
    }
    return text;
}
}  // namespace

KiSceneNode::KiSceneNode()
    : m_render_position(0), m_flags(flags_all), m_position(KZero), m_orientation(KIdentity), m_scale(1, 1, 1),
      m_velocity(KZero), m_world_position(KZero), m_world_orientation(KIdentity), m_world_scale(1, 1, 1), m_radius(0),
      m_world_radius(0), m_p_channels(nullptr)
{
    LiveNodeCount().IncrementValue(1);
}

// The copied world values are marked stale too, since the copy may hang under a different chain of
// parents and must derive its own.
KiSceneNode::KiSceneNode(const KiSceneNode& other)
    : KcTree(other), m_render_position(other.m_render_position), m_flags(other.m_flags | flags_all),
      m_position(other.m_position), m_orientation(other.m_orientation), m_scale(other.m_scale),
      m_velocity(other.m_velocity), m_world_position(other.m_world_position),
      m_world_orientation(other.m_world_orientation), m_world_scale(other.m_world_scale), m_radius(other.m_radius),
      m_world_radius(other.m_world_radius), m_p_channels(nullptr)
{
    CopyChannels(other.m_p_channels);
    LiveNodeCount().IncrementValue(1);
}

KiSceneNode::~KiSceneNode()
{
    delete m_p_channels;
    LiveNodeCount().DecrementValue(1);
}

void KiSceneNode::CopyNodeState(const KiSceneNode& other)
{
    // Without this test a self-copy would delete the channel table and then copy from the freed
    // one.
    if (this == &other) {
        return;
    }
    // Assigning through KcObject steps over KcTree, so this node keeps its own parent, siblings
    // and children.
    KcObject::operator=(other);
    m_render_position = other.m_render_position;
    m_flags = other.m_flags | flags_all;
    m_position = other.m_position;
    m_orientation = other.m_orientation;
    m_scale = other.m_scale;
    m_velocity = other.m_velocity;
    m_radius = other.m_radius;
    CopyChannels(other.m_p_channels);
}

// Replaces the table with a private copy, or with none for a null source. The source must not be
// this node's own table, which is deleted first.
void KiSceneNode::CopyChannels(const tChannels* channels)
{
    delete m_p_channels;
    m_p_channels = channels ? new tChannels(*channels) : nullptr;
}

// One sequence serves saving and loading, so its order is the stored format: tree, position,
// orientation, scale, flags, radius, a presence byte, then the channels if there are any.
void KiSceneNode::Serialise(KcArchive& archive)
{
    KcTree::Serialise(archive);
    float* const transform[] = {&m_position.x,      &m_position.y,      &m_position.z,      &m_orientation.m00,
                                &m_orientation.m01, &m_orientation.m02, &m_orientation.m10, &m_orientation.m11,
                                &m_orientation.m12, &m_orientation.m20, &m_orientation.m21, &m_orientation.m22,
                                &m_scale.x,         &m_scale.y,         &m_scale.z};
    for (float* value : transform) {
        archive << *value;
    }
    archive << m_flags << m_radius;
    unsigned char has_channels = m_p_channels ? 1 : 0;
    archive << has_channels;
    if (archive.IsLoading()) {
        // The cached world values are not archived, so the flags just read are replaced by all
        // stale.
        m_flags = flags_all;
        if (!has_channels) {
            CopyChannels(nullptr);
            return;
        }
        if (!m_p_channels) {
            m_p_channels = new tChannels(loaded_channel_table_buckets);
        }
    }
    if (m_p_channels) {
        archive << *m_p_channels;
    }
}

// Marks the node, then its whole subtree, stale. An override that needs this frame's world values
// calls this first, as the sound nodes do.
void KiSceneNode::Prepare()
{
    m_flags |= flags_all;
    for (KiSceneNode* child = FirstChildNode(); child;) {
        // Taken before the call because a child may delete itself in Prepare, as KcSoundNode does,
        // and its sibling link would then be freed memory.
        KiSceneNode* next = child->NextSiblingNode();
        child->Prepare();
        child = next;
    }
}

void KiSceneNode::Build(KcSceneGraph& graph)
{
    for (KiSceneNode* child = FirstChildNode(); child;) {
        KiSceneNode* next = child->NextSiblingNode();
        child->Build(graph);
        child = next;
    }
}

void KiSceneNode::Render(KcGraphicsEngine&) {}

void KiSceneNode::PostRender() {}

void KiSceneNode::OnHide()
{
    for (KiSceneNode* child = FirstChildNode(); child;) {
        KiSceneNode* next = child->NextSiblingNode();
        child->OnHide();
        child = next;
    }
}

KiSceneNode* KiSceneNode::Create(const KcString& url)
{
    return AsSceneNode(KcObject::Create(url));
}

// A template entry wins outright and the other properties are then ignored. The class path applies
// the map only to a node it could create.
KiSceneNode* KiSceneNode::Create(const KcObject::PropertyValues& properties)
{
    const KcString template_url = StringEntry(properties, "template");
    if (template_url.Length() != 0) {
        return Create(template_url);
    }
    const KcString class_name = StringEntry(properties, "class");
    if (class_name.Length() == 0) {
        return nullptr;
    }
    KiSceneNode* node = AsSceneNode(KcRegistry::Instance().CreateInstance(class_name));
    if (node) {
        node->SetProperties(properties);
    }
    return node;
}

// Leaving out the scale resets it to 1 on each axis instead of keeping the earlier one.
void KiSceneNode::SetTransform(const tVector& position, const tMatrix& orientation)
{
    SetTransform(position, orientation, tVector(1, 1, 1));
}

void KiSceneNode::SetTransform(const tVector& position, const tQuaternion& orientation)
{
    SetTransform(position, orientation, tVector(1, 1, 1));
}

void KiSceneNode::SetTransform(const tVector& position, const tMatrix& orientation, const tVector& scale)
{
    m_position = position;
    m_orientation = orientation;
    m_scale = scale;
}

void KiSceneNode::SetTransform(const tVector& position, const tQuaternion& orientation, const tVector& scale)
{
    SetTransform(position, tMatrix(orientation), scale);
}

// Climbs to the root, applying each parent's scale, then rotation, then translation; another order
// would give another point. A node at (1, 0, 0) under an unrotated parent of scale 2 at (5, 0, 0)
// gives 1 * 2 + 5, so (7, 0, 0).
void KiSceneNode::FindWorldPosition(tVector& out) const
{
    out = m_position;
    for (const KiSceneNode* a = ParentNode(); a; a = a->ParentNode()) {
        out = ComponentProduct(out, a->m_scale);
        out *= a->m_orientation;
        out += a->m_position;
    }
}

void KiSceneNode::FindWorldOrientation(tMatrix& out) const
{
    out = m_orientation;
    for (const KiSceneNode* a = ParentNode(); a; a = a->ParentNode()) {
        out *= a->m_orientation;
    }
}

// Multiplies axis by axis and disregards rotation, so a parent's x scale lands on the child's own
// x axis even when the child is turned.
void KiSceneNode::FindWorldScale(tVector& out) const
{
    out = m_scale;
    for (const KiSceneNode* a = ParentNode(); a; a = a->ParentNode()) {
        out = ComponentProduct(out, a->m_scale);
    }
}

// Points are row vectors here: each rotation row carries its own axis's scale and the last row the
// translation, which matches one step of FindWorldPosition.
KiSceneNode::tMatrix4 KiSceneNode::LocalMatrix() const
{
    const tMatrix& r = m_orientation;
    const tVector& s = m_scale;
    return tMatrix4(r.m00 * s.x, r.m01 * s.x, r.m02 * s.x, 0, r.m10 * s.y, r.m11 * s.y, r.m12 * s.y, 0, r.m20 * s.z,
                    r.m21 * s.z, r.m22 * s.z, 0, m_position.x, m_position.y, m_position.z, 1);
}

void KiSceneNode::FindWorldTransform(tMatrix4& out) const
{
    out = LocalMatrix();
    for (const KiSceneNode* a = ParentNode(); a; a = a->ParentNode()) {
        out *= a->LocalMatrix();
    }
}

// Like FindWorldPosition, with velocities added instead of positions. Only linear motion is
// composed: a turning parent adds nothing for the sweep of its children.
void KiSceneNode::FindWorldVelocity(tVector& out) const
{
    out = m_velocity;
    for (const KiSceneNode* a = ParentNode(); a; a = a->ParentNode()) {
        out = ComponentProduct(out, a->m_scale);
        out *= a->m_orientation;
        out += a->m_velocity;
    }
}

// A sphere cannot stretch unevenly, so the largest axis scale is used: radius 2 with a world scale
// of (1, 3, 2) gives 6.
void KiSceneNode::FindWorldRadius(float& out) const
{
    tVector scale;
    FindWorldScale(scale);
    out = m_radius * KLargestComponent(scale);
}

// Parents are listed before their children, so read backwards every child's
// radius is complete before it reaches its parent's; no recursion, since a
// subtree may be hundreds of thousands of levels deep.
void KiSceneNode::FindSubtreeWorldRadius(float& out) const
{
    struct sEntry
    {
        const KiSceneNode* m_p_node;
        std::size_t m_parent;
        float m_radius;
    };
    std::vector<sEntry> entries{{this, 0, 0}};
    // Goes by index because push_back may move the vector; no reference into entries is held while
    // the children are added.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const KiSceneNode* node = entries[i].m_p_node;
        entries[i].m_radius = node->m_radius * KLargestComponent(node->m_scale);
        for (const KiSceneNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
            entries.push_back({child, i, 0});
        }
    }
    // The condition tests i before lowering it, so the loop ends with entry 1 and skips the root,
    // which has no parent entry.
    for (std::size_t i = entries.size(); i-- > 1;) {
        sEntry& parent = entries[entries[i].m_parent];
        const tVector& scale = parent.m_p_node->m_scale;
        // Widens the parent's sphere to hold the child's, offset included. A parent of radius 2
        // and scale 2 starts at 4; a child of radius 1 and scale 1 at (3, 0, 0) reaches 2 * 1 + 6,
        // so 8 is kept.
        parent.m_radius =
            std::max(parent.m_radius, KLargestComponent(scale) * entries[i].m_radius +
                                          ComponentProduct(scale, entries[i].m_p_node->m_position).Length());
    }
    out = entries[0].m_radius;
}

const KiSceneNode::tVector& KiSceneNode::WorldPosition()
{
    if (m_flags & flag_world_position) {
        FindWorldPosition(m_world_position);
        m_flags &= ~unsigned(flag_world_position);
    }
    return m_world_position;
}

const KiSceneNode::tMatrix& KiSceneNode::WorldOrientation()
{
    if (m_flags & flag_world_orientation) {
        FindWorldOrientation(m_world_orientation);
        m_flags &= ~unsigned(flag_world_orientation);
    }
    return m_world_orientation;
}

const KiSceneNode::tVector& KiSceneNode::WorldScale()
{
    if (m_flags & flag_world_scale) {
        FindWorldScale(m_world_scale);
        m_flags &= ~unsigned(flag_world_scale);
    }
    return m_world_scale;
}

float KiSceneNode::WorldRadius()
{
    if (m_flags & flag_world_radius) {
        FindWorldRadius(m_world_radius);
        m_flags &= ~unsigned(flag_world_radius);
    }
    return m_world_radius;
}

KiSceneNode::tMatrix4 KiSceneNode::WorldTransform() const
{
    tMatrix4 out;
    FindWorldTransform(out);
    return out;
}

KiSceneNode::tVector KiSceneNode::WorldVelocity() const
{
    tVector out;
    FindWorldVelocity(out);
    return out;
}

bool KiSceneNode::DoIsVisible(float radius)
{
    const tVector& position = WorldPosition();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    const bool outside =
        radius > 0 ? engine.OutsideViewFrustrum(position, radius) : engine.OutsideViewFrustrum(position);
    if (outside) {
        return false;
    }
    // The plane value plus the radius must reach 0: a value of -2 passes with radius 3 (sum 1) and
    // fails with radius 1 (sum -1). A disabled plane is not evaluated.
    return !engine.IsClipPlaneEnabled() || engine.ClippingPlane().Evaluate(position) + radius >= 0;
}

bool KiSceneNode::IsVisible()
{
    return DoIsVisible(WorldRadius());
}

bool KiSceneNode::IsSubtreeVisible()
{
    float radius = 0;
    FindSubtreeWorldRadius(radius);
    return DoIsVisible(radius);
}

void KiSceneNode::AddChannel(const KcString& name, float value)
{
    if (!m_p_channels) {
        m_p_channels = new tChannels(channel_table_buckets);
    }
    (*m_p_channels)[name] = value;
}

// The table stays even when its last name is removed, so SetChannelValue still stores into it and
// Serialise still writes it.
void KiSceneNode::RemoveChannel(const KcString& name)
{
    if (m_p_channels) {
        m_p_channels->Remove(name);
    }
}

void KiSceneNode::SetChannelValue(const KcString& name, float value)
{
    if (m_p_channels) {
        (*m_p_channels)[name] = value;
    }
}

float KiSceneNode::ChannelValue(const KcMapKey<KcString>& name) const
{
    for (const KiSceneNode* node = this; node; node = node->ParentNode()) {
        float value = 0;
        // A channel found with value 0 ends the search: a node holding 0 hides a parent's 1 of the
        // same name.
        if (node->m_p_channels && node->m_p_channels->Find(name, value)) {
            return value;
        }
    }
    return 0;
}

// This node, then its later siblings, then the subtrees below them from the
// last sibling back to this node; a stack of chains still to search stands
// in for recursion, so deep trees do not deepen the call stack.
KiSceneNode* KiSceneNode::FindChild(const KcString& name) const
{
    std::vector<const KiSceneNode*> chains{this};
    while (!chains.empty()) {
        const KiSceneNode* first = chains.back();
        chains.pop_back();
        for (const KiSceneNode* node = first; node; node = node->NextSiblingNode()) {
            if (node->Name() == name) {
                return const_cast<KiSceneNode*>(node);
            }
            if (node->FirstChild()) {
                chains.push_back(node->FirstChildNode());
            }
        }
    }
    return nullptr;
}

// This node, then each child's subtree in chain order.
KiSceneNode* KiSceneNode::FindChildByClass(unsigned class_id)
{
    std::vector<KiSceneNode*> work{this};
    std::vector<KiSceneNode*> children;
    while (!work.empty()) {
        KiSceneNode* node = work.back();
        work.pop_back();
        if (node->IsKindOf(class_id)) {
            return node;
        }
        children.clear();
        for (KiSceneNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
            children.push_back(child);
        }
        // Children go on in reverse so the first one is popped next: for A and B the stack ends B,
        // A, and all of A's subtree is searched before B.
        work.insert(work.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

KcSceneNode::KcSceneNode() = default;

KcSceneNode::KcSceneNode(const KcSceneNode& other) = default;

KcSceneNode::~KcSceneNode() = default;

// This class's operator new is noexcept, so when no memory is left the constructor is not run and
// the result is null.
KcSceneNode* KcSceneNode::Clone() const
{
    return new KcSceneNode(*this);
}

void KcSceneNode::Serialise(KcArchive& archive)
{
    KiSceneNode::Serialise(archive);
}
