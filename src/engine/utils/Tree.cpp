#include "engine/utils/Tree.h"

#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Set.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

KM_DEFINE_CLASS(KcTree, KcObject);

// Deleting or copying a node reaches its children through their own
// destructors and copy constructors, one call level per tree level, and a
// chain of nulls in a scene may be hundreds of thousands of levels deep. So
// the outermost call of each keeps a work list on this thread, and the calls
// it causes only add to it.
namespace
{
thread_local std::vector<KcTree*>* t_p_doomed = nullptr;

struct sPendingCopy
{
    KcTree* m_p_copy;
    const KcTree* m_p_original;
};
thread_local std::vector<sPendingCopy>* t_p_pending_copies = nullptr;

// The nodes whose links the outermost tree load on this thread has read.
thread_local std::vector<KcTree*>* t_p_loaded = nullptr;
}  // namespace

KcTree::KcTree() : m_auto_delete(true), m_p_first_child(nullptr), m_p_next_sibling(nullptr), m_p_parent(nullptr) {}

// The whole subtree is copied before the outermost copy constructor returns.
KcTree::KcTree(const KcTree& other)
    : KcObject(other), m_auto_delete(other.m_auto_delete), m_p_first_child(nullptr), m_p_next_sibling(nullptr),
      m_p_parent(nullptr)
{
    if (t_p_pending_copies) {
        t_p_pending_copies->push_back({this, &other});
        return;
    }
    std::vector<sPendingCopy> pending;
    t_p_pending_copies = &pending;
    CopyChildren(other);
    while (!pending.empty()) {
        const sPendingCopy next = pending.back();
        pending.pop_back();
        next.m_p_copy->CopyChildren(*next.m_p_original);
    }
    t_p_pending_copies = nullptr;
}

// Appends rather than AddChild, which would reverse the order.
void KcTree::CopyChildren(const KcTree& other)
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

// Links load as the archive holds them, and an archive can hold anything, a
// node below itself among them. Nodes loaded inside the outermost tree load
// can only link to each other and to nodes loaded before, which were repaired
// then; so once that load has read its links, all of them can be repaired.
void KcTree::Serialise(KcArchive& archive)
{
    KcObject::Serialise(archive);
    std::vector<KcTree*> loaded;
    const bool outermost = archive.IsLoading() && !t_p_loaded;
    if (outermost) {
        t_p_loaded = &loaded;
    }
    if (archive.IsLoading()) {
        t_p_loaded->push_back(this);
    }
    archive << m_p_first_child << m_p_next_sibling << m_p_parent << m_auto_delete;
    if (outermost) {
        t_p_loaded = nullptr;
        RepairLinks(loaded);
    }
}

// Keeps every node once in the chain of the parent it names, in chain order,
// and no node below itself: a link that breaks this is cut, leaving its
// target a root, and the load is reported as failed.
void KcTree::RepairLinks(const std::vector<KcTree*>& nodes)
{
    bool repaired = false;
    std::unordered_set<const KcTree*> chained;
    for (KcTree* node : nodes) {
        KcTree* first = node->m_p_first_child;
        if (first && (first->m_p_parent != node || !chained.insert(first).second)) {
            node->m_p_first_child = nullptr;
            repaired = true;
        }
        for (KcTree* child = node->m_p_first_child; child; child = child->m_p_next_sibling) {
            KcTree* next = child->m_p_next_sibling;
            if (next && (next->m_p_parent != node || !chained.insert(next).second)) {
                child->m_p_next_sibling = nullptr;
                repaired = true;
            }
        }
    }
    for (KcTree* node : nodes) {
        if (!chained.count(node) && (node->m_p_parent || node->m_p_next_sibling)) {
            node->m_p_parent = nullptr;
            node->m_p_next_sibling = nullptr;
            repaired = true;
        }
    }
    repaired |= CutParentCycles(nodes);
    if (repaired) {
        KDebugSignalError(error_archive_read_past_end);
    }
}

// Walks up from each node; a walk that comes back to a node of its own path
// has found a cycle, cut where it closed. Every node is walked over once.
bool KcTree::CutParentCycles(const std::vector<KcTree*>& nodes)
{
    bool cut = false;
    std::unordered_map<const KcTree*, std::size_t> walked;  // node -> the walk that reached it
    for (std::size_t walk = 0; walk < nodes.size(); ++walk) {
        for (KcTree* node = nodes[walk]; node && walked.emplace(node, walk).second;) {
            KcTree* parent = node->m_p_parent;
            auto seen = parent ? walked.find(parent) : walked.end();
            if (seen != walked.end() && seen->second == walk) {
                parent->RemoveChild(node);
                cut = true;
                break;
            }
            node = parent;
        }
    }
    return cut;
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
    std::vector<const KcTree*> work{this};
    while (!work.empty()) {
        const KcTree* node = work.back();
        work.pop_back();
        for (const KcTree* child = node->m_p_first_child; child; child = child->m_p_next_sibling) {
            work.push_back(child);
        }
    }
    return true;
}

// Each child is unlinked before it is deleted, so its destructor does not
// call back into this chain. The children go to the outermost release's
// list, so the whole subtree is gone before that release returns.
void KcTree::ReleaseChildren(eRelease release)
{
    std::vector<KcTree*> doomed;
    const bool outermost = !t_p_doomed;
    if (outermost) {
        t_p_doomed = &doomed;
    }
    while (KcTree* child = m_p_first_child) {
        m_p_first_child = child->m_p_next_sibling;
        child->m_p_parent = nullptr;
        child->m_p_next_sibling = nullptr;
        if (release == eRelease::delete_all || (release == eRelease::delete_auto && child->m_auto_delete)) {
            t_p_doomed->push_back(child);
        }
    }
    if (!outermost) {
        return;
    }
    while (!doomed.empty()) {
        KcTree* node = doomed.back();
        doomed.pop_back();
        delete node;
    }
    t_p_doomed = nullptr;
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
