#include "engine/utils/Tree.h"

#include "engine/utils/Archive.h"
#include "engine/utils/Set.h"

KM_DEFINE_CLASS(KcTree, KcObject);

KcTree::KcTree() : m_auto_delete(true), m_p_first_child(nullptr), m_p_next_sibling(nullptr), m_p_parent(nullptr) {}

// Appends rather than AddChild, which would reverse the order.
KcTree::KcTree(const KcTree& other)
    : KcObject(other), m_auto_delete(other.m_auto_delete), m_p_first_child(nullptr), m_p_next_sibling(nullptr),
      m_p_parent(nullptr)
{
    KcTree* last = nullptr;
    for (const KcTree* child = other.m_p_first_child; child; child = child->m_p_next_sibling) {
        KcTree* copy = child->Clone();
        if (!copy) {
            continue;
        }
        copy->m_p_parent = this;
        (last ? last->m_p_next_sibling : m_p_first_child) = copy;
        last = copy;
    }
}

KcTree::~KcTree()
{
    if (m_p_parent) {
        m_p_parent->RemoveChild(this);
    }
    ReleaseChildren(eRelease::delete_auto);
}

KcTree* KcTree::Clone() const
{
    return new KcTree(*this);
}

void KcTree::Serialise(KcArchive& archive)
{
    KcObject::Serialise(archive);
    archive << m_p_first_child << m_p_next_sibling << m_p_parent << m_auto_delete;
}

void KcTree::AddChild(KcTree* child)
{
    if (!child || IsInBranch(child)) {
        return;
    }
    if (child->m_p_parent && child->m_p_parent->IsChild(child)) {
        child->m_p_parent->RemoveChild(child);
    }
    child->m_p_next_sibling = m_p_first_child;
    m_p_first_child = child;
    child->m_p_parent = this;
}

void KcTree::RemoveChild(KcTree* child)
{
    KcTree** link = &m_p_first_child;
    while (*link && *link != child) {
        link = &(*link)->m_p_next_sibling;
    }
    if (!*link) {
        return;
    }
    *link = child->m_p_next_sibling;
    child->m_p_parent = nullptr;
    child->m_p_next_sibling = nullptr;
}

void KcTree::RemoveAllChildren()
{
    ReleaseChildren(eRelease::detach);
}

void KcTree::DeleteAllChildren()
{
    ReleaseChildren(eRelease::delete_all);
}

// A node cannot hang below itself.
void KcTree::AttachToParent(KcTree* parent)
{
    if (parent && parent->IsInBranch(this)) {
        return;
    }
    if (m_p_parent) {
        m_p_parent->RemoveChild(this);
    }
    m_p_parent = parent;
    if (parent) {
        parent->AddChild(this);
    }
}

KcList<KcTree*> KcTree::GetChildList() const
{
    KcList<KcTree*> children;
    for (KcTree* child = m_p_first_child; child; child = child->m_p_next_sibling) {
        children.AddTail(child);
    }
    return children;
}

bool KcTree::IsChild(const KcTree* node) const
{
    for (const KcTree* child = m_p_first_child; child; child = child->m_p_next_sibling) {
        if (child == node) {
            return true;
        }
    }
    return false;
}

unsigned KcTree::ChildCount() const
{
    unsigned count = 0;
    for (const KcTree* child = m_p_first_child; child; child = child->m_p_next_sibling) {
        ++count;
    }
    return count;
}

// Breadth first, one generation per pass, so the first sighting of target is
// the nearest; the set keeps a damaged tree from being searched forever.
KcCompactArray<KcTree*> KcTree::MinimalPath(KcTree* target)
{
    KcCompactArray<KcTree*> path;
    if (target == this) {
        path.Add(this);
        return path;
    }
    KcCompactArray<KcTree*> work;
    KcSet<const KcTree*> seen;
    work.Add(this);
    seen.Add(this);
    bool found = false;
    for (unsigned pass_start = 0; pass_start < work.Count() && !found;) {
        const unsigned pass_end = work.Count();
        for (unsigned i = pass_start; i < pass_end && !found; ++i) {
            for (KcTree* child = work[i]->m_p_first_child; child && !found; child = child->m_p_next_sibling) {
                found = child == target;
                if (!found && !seen.Contains(child)) {
                    seen.Add(child);
                    work.Add(child);
                }
            }
        }
        pass_start = pass_end;
    }
    if (found) {
        for (KcTree* node = target; node && node != this; node = node->m_p_parent) {
            path.Add(node);
        }
        path.Add(this);
    }
    return path;
}

bool KcTree::Check() const
{
    for (const KcTree* child = m_p_first_child; child; child = child->m_p_next_sibling) {
        child->Check();
    }
    return true;
}

// Each child is unlinked before it is deleted, so its destructor does not
// call back into this chain.
void KcTree::ReleaseChildren(eRelease release)
{
    while (KcTree* child = m_p_first_child) {
        m_p_first_child = child->m_p_next_sibling;
        child->m_p_parent = nullptr;
        child->m_p_next_sibling = nullptr;
        if (release == eRelease::delete_all || (release == eRelease::delete_auto && child->m_auto_delete)) {
            delete child;
        }
    }
}

bool KcTree::IsInBranch(const KcTree* node) const
{
    for (const KcTree* branch = this; branch; branch = branch->m_p_parent) {
        if (branch == node) {
            return true;
        }
    }
    return false;
}
