#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Pool.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/String.h"
#include "engine/utils/Tree.h"
#include "engine/utils/Vector.h"

#include <cstddef>
#include <new>

class KcGraphicsEngine;
class KcSceneGraph;

// Node kinds made in numbers come from a pool of their own size; a derived
// class of another size comes from the heap. Null when there is no room, so
// a failed allocation yields a null node.
template<class T>
class KtNodePool
{
public:
    static void* Allocate(std::size_t size) noexcept
    {
        return size == sizeof(T) ? Pool().Allocate() : ::operator new(size, std::nothrow);
    }
    static void Deallocate(void* block, std::size_t size)
    {
        if (!block) {
            return;
        }
        if (size == sizeof(T)) {
            Pool().Deallocate(block);
        } else {
            ::operator delete(block);
        }
    }

private:
    // Never destroyed: a pooled node may outlive any static destructor order.
    static KcPool& Pool()
    {
        static KcPool* pool = new KcPool(sizeof(T));
        return *pool;
    }
};

// In the body of a pooled node class.
#define KM_POOLED_NODE(cls)                                                                                            \
    static void* operator new(std::size_t size) noexcept                                                               \
    {                                                                                                                  \
        return KtNodePool<cls>::Allocate(size);                                                                        \
    }                                                                                                                  \
    static void operator delete(void* block, std::size_t size)                                                         \
    {                                                                                                                  \
        KtNodePool<cls>::Deallocate(block, size);                                                                      \
    }

// The base of every scene-graph node: a tree node with a local transform
// relative to its parent, lazily cached world values, named float channels
// that descendants read, and the render passes the scene graph drives.
class KiSceneNode : public KcTree
{
    KM_DECLARE_ABSTRACT_CLASS(KiSceneNode);

public:
    typedef KcGenericVector<float> tVector;
    typedef KcGenericMatrix3x3<float> tMatrix;
    typedef KcGenericMatrix4x4<float> tMatrix4;
    typedef KcGenericUnitQuaternion<float> tQuaternion;
    typedef KcMap<KcString, float> tChannels;

    // Stale marks of the cached world values.
    enum eFlags : unsigned
    {
        flag_world_radius = 2,
        flag_world_position = 4,
        flag_world_orientation = 8,
        flag_world_scale = 16,
        flags_all = 0x7F,
        flags_transform = 0x3C
    };

    KiSceneNode();
    // Children are cloned in order; the channel table is copied; every
    // cached world value of the copy is stale.
    KiSceneNode(const KiSceneNode& other);
    KiSceneNode& operator=(const KiSceneNode&) = delete;
    ~KiSceneNode() override;

    // A deep copy of the node and its subtree; each concrete node makes its own.
    KiSceneNode* Clone() const override = 0;
    void Serialise(KcArchive& archive) override;

    // The passes of a frame. Each goes down one call level per tree level:
    // the avatar loader keeps trees within its depth bound.
    virtual void Prepare();
    virtual void Build(KcSceneGraph& graph);
    virtual void Render(KcGraphicsEngine& engine);
    virtual void PostRender();
    virtual void OnHide();

    // A node from the INI object template, or null when the template yields
    // nothing or no scene node (which is destroyed).
    static KiSceneNode* Create(const KcString& url);
    // By "template", else by "class" with the whole map applied as properties.
    static KiSceneNode* Create(const KcObject::PropertyValues& properties);

    // Plain stores: the caches are not marked stale.
    void SetPosition(const tVector& position) { m_position = position; }
    void SetOrientation(const tMatrix& orientation) { m_orientation = orientation; }
    void SetOrientation(const tQuaternion& orientation) { m_orientation.SetRotation(orientation); }
    void SetScale(const tVector& scale) { m_scale = scale; }
    void SetVelocity(const tVector& velocity) { m_velocity = velocity; }
    void SetRadius(float radius) { m_radius = radius; }
    // The display lists of opaque and of translucent geometry.
    static constexpr unsigned opaque_list = 11;
    static constexpr unsigned translucent_list = 12;

    // 0 to 63: the display list the node queues itself on.
    void SetRenderPosition(unsigned position) { m_render_position = position; }
    void SetTransform(const tVector& position, const tMatrix& orientation);
    void SetTransform(const tVector& position, const tQuaternion& orientation);
    void SetTransform(const tVector& position, const tMatrix& orientation, const tVector& scale);
    void SetTransform(const tVector& position, const tQuaternion& orientation, const tVector& scale);

    const tVector& Position() const { return m_position; }
    const tMatrix& Orientation() const { return m_orientation; }
    const tVector& Scale() const { return m_scale; }
    const tVector& Velocity() const { return m_velocity; }
    float Radius() const { return m_radius; }
    unsigned RenderPosition() const { return m_render_position; }
    KiSceneNode* ParentNode() const { return static_cast<KiSceneNode*>(Parent()); }
    KiSceneNode* FirstChildNode() const { return static_cast<KiSceneNode*>(FirstChild()); }
    KiSceneNode* NextSiblingNode() const { return static_cast<KiSceneNode*>(NextSibling()); }

    void MarkTransformDirty() { m_flags |= flags_transform; }

    // Composed through the parents, recomputed on every call.
    void FindWorldPosition(tVector& out) const;
    void FindWorldOrientation(tMatrix& out) const;
    void FindWorldScale(tVector& out) const;
    void FindWorldTransform(tMatrix4& out) const;
    void FindWorldVelocity(tVector& out) const;
    void FindWorldRadius(float& out) const;
    void FindSubtreeWorldRadius(float& out) const;

    // Cached until the next Prepare pass or MarkTransformDirty.
    const tVector& WorldPosition();
    const tMatrix& WorldOrientation();
    const tVector& WorldScale();
    float WorldRadius();
    tMatrix4 WorldTransform() const;
    tVector WorldVelocity() const;

    void AddChannel(const KcString& name, float value);
    void RemoveChannel(const KcString& name);
    // Ignored by a node that has no channel table.
    void SetChannelValue(const KcString& name, float value);
    // This node's channel, else the nearest ancestor's, else 0.
    float ChannelValue(const KcMapKey<KcString>& name) const;

    // Against the engine's view frustum and, while enabled, its user clip
    // plane: the node's sphere, or the sphere around its whole subtree.
    bool IsVisible();
    bool IsSubtreeVisible();

    // This node, its later siblings and their subtrees, then its children.
    KiSceneNode* FindChild(const KcString& name) const;
    KiSceneNode* FindChildByClass(unsigned class_id);

protected:
    // A sphere of the radius at the world position; a radius of 0 or below
    // tests the point. A sphere that reaches the kept side of the user plane
    // counts as visible.
    bool DoIsVisible(float radius);
    void SetFlags(unsigned bits) { m_flags |= bits; }
    unsigned Flags() const { return m_flags; }
    // The node's own state without the tree links: what an owner that keeps
    // a node by value copies.
    void CopyNodeState(const KiSceneNode& other);

private:
    // The node's own transform as a 4×4 matrix with scale in its rows.
    tMatrix4 LocalMatrix() const;
    void CopyChannels(const tChannels* channels);

    unsigned m_render_position;
    unsigned m_flags;
    tVector m_position;
    tMatrix m_orientation;
    tVector m_scale;
    tVector m_velocity;
    tVector m_world_position;
    tMatrix m_world_orientation;
    tVector m_world_scale;
    float m_radius;
    float m_world_radius;
    tChannels* m_p_channels;
};

// The plain group node, allocated from a pool of its class.
class KcSceneNode : public KiSceneNode
{
    KM_DECLARE_CLASS(KcSceneNode);

public:
    KcSceneNode();
    KcSceneNode(const KcSceneNode& other);
    ~KcSceneNode() override;

    KcSceneNode* Clone() const override;
    void Serialise(KcArchive& archive) override;

    // Assigns the node's own state (transform, channels), not its links.
    void CopyState(const KcSceneNode& other) { CopyNodeState(other); }

    KM_POOLED_NODE(KcSceneNode)
};
