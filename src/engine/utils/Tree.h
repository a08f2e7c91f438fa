#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"

#include <vector>

// A parent/child node: windows, scene-graph nodes and space partitions are
// trees. The children of a node form a singly linked sibling chain; a child
// whose auto-delete flag is set is deleted with its parent, any other child is
// only detached and becomes a root.
class KcTree : public KcObject
{
    KM_DECLARE_CLASS(KcTree);

public:
    KcTree();
    // A deep copy: the children are cloned in chain order. The copy itself is
    // a root.
    KcTree(const KcTree& other);
    // Assigning links would put a node in two chains.
    KcTree& operator=(const KcTree&) = delete;
    ~KcTree() override;

    KcTree* Clone() const override;
    // After the object's own data: first child, next sibling and parent as
    // object pointers, then the auto-delete flag. An object pointer carries
    // the object's data at its first reference, so storing a root stores
    // its subtree. Links that would not make a tree (a node below itself, a
    // node in two chains or outside its parent's) are cut as they load, with
    // error_archive_read_past_end.
    void Serialise(KcArchive& archive) override;

    // Derived classes may keep their own bookkeeping here, calling the base
    // first.
    //
    // The child goes to the front of the chain. A child attached elsewhere
    // is removed from its old parent first; a null child, this node and its
    // ancestors are refused, since any of them would break the tree.
    virtual void AddChild(KcTree* child);
    // A node that is not a direct child is ignored.
    virtual void RemoveChild(KcTree* child);
    // Detaches every child; none is deleted.
    virtual void RemoveAllChildren();
    // Deletes every child whatever its auto-delete flag.
    virtual void DeleteAllChildren();
    // Leaves the current parent and becomes the first child of the new one;
    // null leaves a root.
    virtual void AttachToParent(KcTree* parent);

    // Plain accessors: they change no other link.
    KcTree* Parent() const { return m_p_parent; }
    KcTree* FirstChild() const { return m_p_first_child; }
    KcTree* NextSibling() const { return m_p_next_sibling; }
    void SetFirstChild(KcTree* node) { m_p_first_child = node; }
    void SetNextSibling(KcTree* node) { m_p_next_sibling = node; }
    void SetAutoDelete(bool auto_delete) { m_auto_delete = auto_delete; }
    // Marks a derived class keeps for itself; see SetNodeBits.
    unsigned char NodeBits() const { return m_node_bits; }

    // In chain order.
    KcList<KcTree*> GetChildList() const;
    // Direct children only.
    bool IsChild(const KcTree* node) const;
    unsigned ChildCount() const;

    // The way down to target, read upwards: target, its parent and so on,
    // ending with this node. [this] for this node; empty when target is not
    // below it.
    KcCompactArray<KcTree*> MinimalPath(KcTree* target);

    // Walks the subtree depth first.
    bool Check() const;

protected:
    // A derived class may keep a few marks beside the links: a walk over the
    // tree reads them from the cache line it loads for the links anyway.
    // Neither copied nor archived. The windows tell themselves from other
    // nodes by theirs, so they are the only family that sets any.
    void SetNodeBits(unsigned char bits) { m_node_bits = bits; }

private:
    enum class eRelease
    {
        detach,
        delete_all,
        delete_auto  // only the children whose auto-delete flag is set
    };

    // Empties the chain; every child loses its links to this node first.
    void ReleaseChildren(eRelease release);
    // Clones other's children in chain order as this node's.
    void CopyChildren(const KcTree& other);
    // Makes the links of freshly loaded nodes a tree again.
    static void RepairLinks(const std::vector<KcTree*>& nodes);
    static bool CutParentCycles(const std::vector<KcTree*>& nodes);
    // True for this node and its ancestors.
    bool IsInBranch(const KcTree* node) const;

    bool m_auto_delete;
    unsigned char m_node_bits = 0;
    KcTree* m_p_first_child;
    KcTree* m_p_next_sibling;
    KcTree* m_p_parent;
};
