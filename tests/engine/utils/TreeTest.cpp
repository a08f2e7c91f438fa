/*
 * Checks the links of KcTree nodes: parent, first child and next sibling, with new children put at
 * the front of the chain. The tests cover linking and unlinking, path search, ownership through
 * the auto-delete flag, cloning, the archive form and very deep trees. Destruction works in both
 * directions: a dying node deletes its auto-delete children and releases the rest, and it also
 * takes itself out of its parent. Nodes held by value therefore have the flag switched off before
 * they are linked under a parent. The archive tests write byte streams by hand to feed the loader
 * links that form no tree.
 */
#include "engine/utils/Tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/utils/Registry.h"
#include "support/ArchiveTesting.h"

namespace
{
// Counts its own destructions.
class TestNode : public KcTree
{
public:
    // Without a counter the node just carries a name; with one, the int must outlive the node,
    // since the destructor writes to it.
    explicit TestNode(const char* name, int* destroyed = nullptr) : m_p_destroyed(destroyed) { SetName(name); }
    // Passes the counter on, so destroying a clone counts in the same total as destroying its
    // original.
    TestNode(const TestNode& other) : KcTree(other), m_p_destroyed(other.m_p_destroyed) {}
    ~TestNode() override
    {
        if (m_p_destroyed) {
            ++*m_p_destroyed;
        }
    }
    // The subtree is copied by KcTree's copy constructor, which this reaches through the TestNode
    // one. Overriding Clone is what keeps cloned children of type TestNode.
    TestNode* Clone() const override { return new TestNode(*this); }

private:
    int* m_p_destroyed;
};

std::vector<std::string> Names(const KcList<KcTree*>& nodes)
{
    std::vector<std::string> names;
    for (auto* node = nodes.Head(); node; node = node->m_p_next) {
        names.push_back(node->m_value->Name().CString());
    }
    return names;
}

std::vector<std::string> ChildNames(const KcTree& node)
{
    return Names(node.GetChildList());
}

// Turns the path into a vector, which can be compared with an expected list in one step.
std::vector<KcTree*> Nodes(const KcCompactArray<KcTree*>& path)
{
    std::vector<KcTree*> nodes;
    for (unsigned i = 0; i < path.Count(); ++i) {
        nodes.push_back(path[i]);
    }
    return nodes;
}

// root with children a, b, c added in that order (chain c, b, a); a has the
// child g.
class TreeTest : public ::testing::Test
{
protected:
    TreeTest() : root("root"), a("a"), b("b"), c("c"), g("g")
    {
        // These nodes are members of the fixture, so a parent that deleted them would free memory
        // that was never allocated with new.
        for (TestNode* node : {&a, &b, &c, &g}) {
            node->SetAutoDelete(false);
        }
        root.AddChild(&a);
        root.AddChild(&b);
        root.AddChild(&c);
        a.AddChild(&g);
    }

    // Declared first, destroyed last: the others leave it as it goes.
    TestNode root;
    TestNode a, b, c, g;
};
}  // namespace

TEST_F(TreeTest, ChildrenArePrepended)
{
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(root.ChildCount(), 3u);
    EXPECT_EQ(root.FirstChild(), &c);
    EXPECT_EQ(c.NextSibling(), &b);
    EXPECT_EQ(b.NextSibling(), &a);
    EXPECT_EQ(a.NextSibling(), nullptr);
    for (KcTree* child : {&a, &b, &c}) {
        EXPECT_EQ(child->Parent(), &root);
        EXPECT_TRUE(root.IsChild(child));
    }
    EXPECT_FALSE(root.IsChild(&g));
    EXPECT_FALSE(root.IsChild(&root));
    EXPECT_EQ(root.Parent(), nullptr);
    EXPECT_TRUE(root.Check());
}

TEST_F(TreeTest, RemoveChildUnlinksOnlyDirectChildren)
{
    // g is a grandchild of root and not a direct child, so this call and the null one must change
    // nothing.
    root.RemoveChild(&g);
    root.RemoveChild(nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(g.Parent(), &a);

    const struct
    {
        TestNode* child;
        std::vector<std::string> left;
    } cases[] = {{&b, {"c", "a"}}, {&c, {"a"}}, {&a, {}}};
    // The rows build on each other: b leaves from the middle of the chain, c from its head, and a
    // as the sole child left.
    for (const auto& removal : cases) {
        root.RemoveChild(removal.child);
        EXPECT_EQ(ChildNames(root), removal.left) << removal.child->Name().CString();
        EXPECT_EQ(removal.child->Parent(), nullptr);
        EXPECT_EQ(removal.child->NextSibling(), nullptr);
    }
    EXPECT_EQ(root.FirstChild(), nullptr);
}

TEST_F(TreeTest, RemoveAllChildrenDetachesWithoutDeleting)
{
    // Only the one level comes apart; a keeps its own child g.
    root.RemoveAllChildren();
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(root.FirstChild(), nullptr);
    for (KcTree* child : {&a, &b, &c}) {
        EXPECT_EQ(child->Parent(), nullptr);
        EXPECT_EQ(child->NextSibling(), nullptr);
    }
    EXPECT_EQ(g.Parent(), &a);
}

TEST_F(TreeTest, AttachToParentMovesTheNodeToTheFrontOfItsNewParent)
{
    // g still hangs under a at this point, so attaching has to take it out of that chain first.
    g.AttachToParent(&root);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"g", "c", "b", "a"}));
    EXPECT_EQ(a.ChildCount(), 0u);
    EXPECT_EQ(g.Parent(), &root);

    // Again under the same parent: still one entry, at the front.
    a.AttachToParent(&root);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "g", "c", "b"}));

    // A null parent just detaches the node and leaves it as a root.
    b.AttachToParent(nullptr);
    EXPECT_EQ(b.Parent(), nullptr);
    EXPECT_EQ(b.NextSibling(), nullptr);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "g", "c"}));
}

// A child still in another chain would sit in two; a node below itself would
// make every walk endless.
TEST_F(TreeTest, LinksThatWouldBreakTheTreeAreRefusedOrRepaired)
{
    // g moves over from a; it must not stay listed under both.
    b.AddChild(&g);
    EXPECT_EQ(a.ChildCount(), 0u);
    EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"g"}));
    EXPECT_EQ(g.Parent(), &b);

    // c is already at the front, so adding it again shows no change, while adding a, the last in
    // the chain, brings it to the front.
    root.AddChild(&c);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"c", "b", "a"}));
    root.AddChild(&a);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "c", "b"}));

    // g lies below b, which lies below root, so taking root as a child would close a loop. The
    // call is refused, as are the node itself and null.
    g.AddChild(&root);
    g.AddChild(&g);
    g.AddChild(nullptr);
    EXPECT_EQ(g.ChildCount(), 0u);
    EXPECT_EQ(root.Parent(), nullptr);

    // g is b's own child. The refusal has to come before any unlinking, or b would lose its place
    // under root.
    b.AttachToParent(&g);
    b.AttachToParent(&b);
    EXPECT_EQ(b.Parent(), &root);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"g"}));
}

TEST_F(TreeTest, MinimalPathLeadsUpFromTheTarget)
{
    TestNode stranger("stranger");
    // The path starts at the target and ends at the node asked, both included. It is empty when
    // the target is not at or below that node, so asking g for root finds nothing, although root
    // is its ancestor.
    const struct
    {
        KcTree* from;
        KcTree* target;
        std::vector<KcTree*> path;
    } cases[] = {
        {&root, &g, {&g, &a, &root}},
        {&root, &b, {&b, &root}},
        {&root, &root, {&root}},
        {&root, &stranger, {}},
        {&a, &g, {&g, &a}},
        {&g, &root, {}},
        {&c, &g, {}},
        {&root, nullptr, {}},
    };
    // In this loop c is the table row and hides the fixture's node of the same name.
    for (const auto& c : cases) {
        EXPECT_EQ(Nodes(c.from->MinimalPath(c.target)), c.path)
            << c.from->Name().CString() << " to " << (c.target ? c.target->Name().CString() : "null");
    }
}

TEST(Tree, DestroyingANodeDeletesItsAutoDeleteChildrenAndFreesTheOthers)
{
    int destroyed = 0;
    // Lives outside the inner block, so it can be inspected after parent is gone.
    TestNode survivor("survivor", &destroyed);
    survivor.SetAutoDelete(false);
    {
        TestNode parent("parent");
        TestNode* owned = new TestNode("owned", &destroyed);
        owned->AddChild(new TestNode("grandchild", &destroyed));
        parent.AddChild(owned);
        parent.AddChild(&survivor);
    }
    // owned and its grandchild; survivor would have made it 3.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(survivor.Parent(), nullptr);
    EXPECT_EQ(survivor.NextSibling(), nullptr);
}

TEST(Tree, DestroyingAChildTakesItOutOfItsParent)
{
    TestNode parent("parent");
    TestNode* first = new TestNode("first");
    parent.AddChild(first);
    parent.AddChild(new TestNode("second"));
    // The child must unlink itself, or parent would delete it a second time at the end of the
    // test.
    delete first;
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"second"}));
}

TEST(Tree, DeleteAllChildrenIgnoresTheAutoDeleteFlag)
{
    int destroyed = 0;
    TestNode parent("parent");
    TestNode* kept = new TestNode("kept", &destroyed);
    kept->SetAutoDelete(false);
    parent.AddChild(kept);
    parent.AddChild(new TestNode("owned", &destroyed));
    // Unlike the destructor, this deletes kept as well, so the count reaches 2 and no separate
    // delete of kept follows.
    parent.DeleteAllChildren();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(parent.ChildCount(), 0u);
    EXPECT_EQ(parent.GetChildList().Count(), 0u);
}

TEST(Tree, CloneCopiesTheSubtreeInChainOrder)
{
    TestNode parent("parent");
    TestNode* a = new TestNode("a");
    TestNode* b = new TestNode("b");
    b->SetAutoDelete(false);
    parent.AddChild(b);
    parent.AddChild(a);
    a->AddChild(new TestNode("a1"));
    // Puts the node to be cloned under a parent, so the checks show that the copy does not inherit
    // that link.
    TestNode holder("holder");
    // parent is a local object and must not be deleted by holder, which is declared later and
    // therefore destroyed first.
    parent.SetAutoDelete(false);
    holder.AddChild(&parent);

    KcTree* copy = parent.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_EQ(copy->NextSibling(), nullptr);
    EXPECT_EQ(copy->Name(), KcString("parent"));
    EXPECT_NE(copy->ID(), parent.ID());
    // Adding b and then a made the chain a, b. Copying by prepending in chain order would have
    // reversed it.
    ASSERT_EQ(ChildNames(*copy), (std::vector<std::string>{"a", "b"}));
    KcTree* a_copy = copy->FirstChild();
    KcTree* b_copy = a_copy->NextSibling();
    EXPECT_NE(a_copy, a);
    EXPECT_NE(b_copy, b);
    EXPECT_EQ(a_copy->Parent(), copy);
    EXPECT_EQ(b_copy->Parent(), copy);
    // The children were cloned through the virtual Clone, so they keep their derived class.
    EXPECT_NE(dynamic_cast<TestNode*>(a_copy), nullptr);
    EXPECT_EQ(ChildNames(*a_copy), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(a_copy->FirstChild()->Parent(), a_copy);
    // The original keeps its own children.
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(a->ChildCount(), 1u);

    // The auto-delete flag is copied: b's copy outlives the copied parent.
    delete copy;
    EXPECT_EQ(b_copy->Parent(), nullptr);
    delete b_copy;
    // Not owned by parent because of its flag, so it is freed by hand; a and a1 go with parent.
    delete b;
}

TEST(Tree, IsARegisteredClass)
{
    // The registry hands back a KcObject made from the class name alone, and the caller has to
    // delete it.
    KcObject* object = KcRegistry::Instance().CreateInstance("KcTree");
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->ClassName(), "KcTree");
    EXPECT_EQ(object->DynamicClass(), KcTree::StaticClass());
    EXPECT_TRUE(object->IsKindOf(KcObject::StaticClass()));
    auto* tree = dynamic_cast<KcTree*>(object);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Parent(), nullptr);
    EXPECT_EQ(tree->FirstChild(), nullptr);
    EXPECT_TRUE(tree->IsProperty("name"));
    delete object;
}

// ---- archive form ----------------------------------------------------------

using namespace archive_testing;

TEST(TreeArchive, StoresLinksAsObjectPointersAfterTheName)
{
    KcTree root;
    root.SetName("r");
    KcTree* child = new KcTree();
    child->SetName("c");
    root.AddChild(child);
    KcTree* pointer = &root;
    const std::string bytes = FileBytes([&](KcArchive& archive) { archive << pointer; });
    // Each node's data follows its first mention and runs name, first child, next sibling, parent,
    // auto-delete byte. The child's record is thus nested inside the root's, ahead of the root's
    // own sibling and parent. A node already written is referred to by its index only, as the
    // child does with its parent.
    EXPECT_EQ(bytes, Bytes({0, 0, 0, 1, 0, 0, 0, 1, 0x80, 0, 0, 2, 'r', 0,  // root
                            0, 0, 0, 1, 0, 0, 0, 2, 0x80, 0, 0, 2, 'c', 0,  // its first child
                            0, 0, 0, 0, 0, 0, 0, 0,  // no child, no sibling
                            0, 0, 0, 1, 0, 0, 0, 1,  // parent: the root again
                            1,  // auto delete
                            0, 0, 0, 0, 0, 0, 0, 0,  // root: no sibling, no parent
                            1}));
}

TEST(TreeArchive, ARootBringsItsWholeSubtreeBack)
{
    TestNode root("root");
    TestNode* a = new TestNode("a");
    TestNode* b = new TestNode("b");
    b->SetAutoDelete(false);
    root.AddChild(a);
    root.AddChild(b);
    a->AddChild(new TestNode("a1"));

    KcTree* loaded = dynamic_cast<KcTree*>(LoadWithClassMap(StoreWithClassMap({&root}), 1)[0]);
    // b is not deleted by root. Freeing it before the first ASSERT means that a failed load, which
    // ends the test early, does not leak it.
    delete b;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name(), KcString("root"));
    EXPECT_EQ(loaded->Parent(), nullptr);
    // b was added last and so stands first; loading keeps that order.
    ASSERT_EQ(ChildNames(*loaded), (std::vector<std::string>{"b", "a"}));
    KcTree* b_loaded = loaded->FirstChild();
    KcTree* a_loaded = b_loaded->NextSibling();
    EXPECT_EQ(b_loaded->Parent(), loaded);
    EXPECT_EQ(a_loaded->Parent(), loaded);
    ASSERT_EQ(ChildNames(*a_loaded), (std::vector<std::string>{"a1"}));
    EXPECT_EQ(a_loaded->FirstChild()->Parent(), a_loaded);
    // Loaded nodes are of the registered class.
    EXPECT_STREQ(a_loaded->ClassName(), "KcTree");

    // b's flag came back false: it outlives the loaded root.
    delete loaded;
    EXPECT_EQ(b_loaded->Parent(), nullptr);
    delete b_loaded;
}

namespace
{
// A node's data as KcTree stores it: empty name, links, auto-delete set.
std::string NodeData(const std::string& first, const std::string& next, const std::string& parent)
{
    // The arguments are already encoded links, so a link may carry the data of the node it
    // introduces, nested to whatever depth a case needs.
    return Word(0) + first + next + parent + Bytes({1});
}

std::string Ref(unsigned index)
{
    // At the first mention of an index the node's data must follow directly; later mentions stand
    // alone.
    return Word(1) + Word(index);
}

const std::string null_link = Word(0);

// Every node of the class KcTree alive now: the loaded ones, which the
// archive does not hand out when their links were cut.
std::vector<KcTree*> LiveTrees()
{
    KcRegistry::Instance().FinishInstanceRegistration();
    std::vector<KcTree*> trees;
    KcMapIterator<unsigned, KcObject*> instances = KcTree::StaticClass()->InstanceIterator();
    for (instances.First(); !instances.IsDone(); instances.Next()) {
        trees.push_back(static_cast<KcTree*>(instances.Current()));
    }
    return trees;
}
}  // namespace

// Links that make no tree: after loading, every walk ends and every node is
// in at most one place, so all can be taken apart and deleted.
TEST(TreeArchive, LinksThatMakeNoTreeAreCut)
{
    // In the sibling loop, node 1 has first child 2, whose next sibling is 3, whose next sibling
    // is 2 again, and both name 1 as parent. In the last case node 1 claims 2 as a child, but 2
    // names no parent.
    const struct
    {
        const char* name;
        std::string objects;
    } cases[] = {
        {"own child and parent", Ref(1) + NodeData(Ref(1), null_link, Ref(1))},
        {"each other's parent", Ref(1) + NodeData(Ref(2) + NodeData(Ref(1), null_link, Ref(1)), null_link, Ref(2))},
        {"sibling loop",
         Ref(1) + NodeData(Ref(2) + NodeData(null_link, Ref(3) + NodeData(null_link, Ref(2), Ref(1)), Ref(1)),
                           null_link, null_link)},
        {"own sibling", Ref(1) + NodeData(Ref(2) + NodeData(null_link, Ref(2), Ref(1)), null_link, null_link)},
        {"child of a stranger",
         Ref(1) + NodeData(Ref(2) + NodeData(null_link, null_link, null_link), null_link, null_link)},
    };
    // These nodes stay alive throughout the loop, so a loaded node cannot share an address with
    // one of them, and whatever is not in this list came from the load.
    const std::vector<KcTree*> before = LiveTrees();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<KcObject*> loaded;
        // Each case has to signal this error and still hand back its first object.
        EXPECT_EQ(SignalledBy([&] { loaded = LoadWithClassMap(WithClassMap(c.objects, {"KcTree"}), 1); }),
                  error_archive_read_past_end);
        ASSERT_NE(loaded[0], nullptr);
        std::vector<KcTree*> trees;
        for (KcTree* tree : LiveTrees()) {
            if (std::find(before.begin(), before.end(), tree) == before.end()) {
                trees.push_back(tree);
            }
        }
        for (KcTree* tree : trees) {
            EXPECT_TRUE(tree->Check());
            // Counting also shows that the sibling chain ends. No case puts more than two nodes
            // under one parent.
            EXPECT_LE(tree->ChildCount(), 2u);
            // The links must agree in both directions: a node that names a parent is found in that
            // parent's chain.
            EXPECT_TRUE(!tree->Parent() || tree->Parent()->IsChild(tree));
        }
        // Unlink everything before deleting anything. Otherwise a deleted parent would take its
        // auto-delete children along, and the next loop would delete them again.
        for (KcTree* tree : trees) {
            tree->RemoveAllChildren();
        }
        for (KcTree* tree : trees) {
            delete tree;
        }
    }
}

// A chain of nulls in a scene can be hundreds of thousands of levels deep.
TEST(Tree, DeepChainsCopyWalkAndDeleteWithoutRecursion)
{
    // Deep enough that one stack frame per level could exhaust the call stack in copying, walking
    // or destroying.
    const unsigned depth = 300000;
    int destroyed = 0;
    // Built from the bottom up: each new parent is a root, so adding is cheap.
    auto* const bottom = new TestNode("", &destroyed);
    TestNode* root = bottom;
    for (unsigned i = 1; i < depth; ++i) {
        auto* parent = new TestNode("", &destroyed);
        parent->AddChild(root);
        root = parent;
    }
    EXPECT_TRUE(root->Check());
    // Both ends belong to the path, so its length is the number of nodes and not the number of
    // links.
    EXPECT_EQ(root->MinimalPath(bottom).Count(), depth);
    KcTree* copy = root->Clone();
    // Starts at 1 for the copied root, as the loop begins at its first child.
    unsigned copied = 1;
    for (const KcTree* node = copy->FirstChild(); node; node = node->FirstChild()) {
        // Only the bottom node has no child; elsewhere a count above 1 would mean a node was
        // copied twice.
        EXPECT_EQ(node->ChildCount(), node->FirstChild() ? 1u : 0u);
        ++copied;
    }
    EXPECT_EQ(copied, depth);
    delete copy;
    // The copies share the counter, so this many destructions means the whole copy is gone and the
    // original is untouched.
    EXPECT_EQ(destroyed, static_cast<int>(depth));
    delete root;
    EXPECT_EQ(destroyed, static_cast<int>(2 * depth));
}
