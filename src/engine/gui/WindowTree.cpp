// A window as a node of the window tree: adding, removing and reordering children, building a
// tree, and the window manager and ultimate parent every window of a tree shares.

#include "engine/gui/Window.h"

#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowManager.h"
#include "engine/utils/Debug.h"

void KcWindow::AddChild(KcTree* child)
{
    KcTree::AddChild(child);
    KcWindow* window = KcWindow::Cast(child);
    // Manager and avatar are only touched once the tree really has the child under this window.
    if (!window || window->Parent() != this) {
        return;
    }
    if (window->m_p_manager != m_p_manager) {
        window->SetWindowManager(m_p_manager);
    }
    // The avatars form a parallel tree, linked only where both windows have one.
    if (m_p_avatar && window->m_p_avatar) {
        m_p_avatar->AddChild(window->m_p_avatar);
    }
}

void KcWindow::RemoveChild(KcTree* child)
{
    KcWindow* window = KcWindow::Cast(child);
    if (!window) {
        return;
    }
    KcTree::RemoveChild(child);
    if (m_p_avatar && window->m_p_avatar) {
        m_p_avatar->RemoveChild(window->m_p_avatar);
    }
}

void KcWindow::RemoveAllChildren()
{
    KcTree::RemoveAllChildren();
    if (m_p_avatar) {
        m_p_avatar->RemoveAllChildren();
    }
}

void KcWindow::DeleteAllChildren()
{
    // The avatars are unlinked while the child windows still exist; after the delete below they
    // could no longer be relied on.
    if (m_p_avatar) {
        m_p_avatar->RemoveAllChildren();
    }
    KcTree::DeleteAllChildren();
}

// Moves the window from its old parent to the new one. A null parent, or one that is not a window,
// leaves it detached.
void KcWindow::AttachToParent(KcTree* parent)
{
    KcWindow* window = KcWindow::Cast(parent);
    if (Parent()) {
        Parent()->RemoveChild(this);
    }
    // Only cleared here; SetParent calls UpdateUltimateParent afterwards to work it out for the
    // whole subtree.
    m_p_ultimate_parent = nullptr;
    if (!window) {
        return;
    }
    // Done before AddChild, whose own manager check then finds nothing to change.
    if (window->m_p_manager != m_p_manager) {
        SetWindowManager(window->m_p_manager);
    }
    window->AddChild(this);
}

bool KcWindow::SetParent(KcWindow* parent)
{
    if (Parent() == parent) {
        return true;
    }
    AttachToParent(parent);
    UpdateUltimateParent();
    return true;
}

// Works from the top down, because each window copies its parent's answer. With A over B over C, A
// has null, B takes A itself, and C takes A from B. The parent's value must therefore be right
// before this is called.
void KcWindow::UpdateUltimateParent()
{
    KcWindow* parent = ParentWindow();
    m_p_ultimate_parent = parent ? (parent->m_p_ultimate_parent ? parent->m_p_ultimate_parent : parent) : nullptr;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = KcWindow::Cast(child)) {
            window->UpdateUltimateParent();
        }
    }
}

// Goes down the whole subtree, so its windows never disagree about their manager.
void KcWindow::SetWindowManager(KcWindowManager* manager)
{
    m_p_manager = manager;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = KcWindow::Cast(child)) {
            window->SetWindowManager(manager);
        }
    }
}

bool KcWindow::BringToFront()
{
    KcTree* parent = Parent();
    if (!parent || parent->FirstChild() == this) {
        return true;
    }
    if (!parent->IsChild(this)) {
        KDebugSignalError(error_window_not_a_child);
        return false;
    }
    // Calls the KcTree versions directly, so the window is only reordered: its manager and the
    // avatar tree are left alone.
    parent->KcTree::RemoveChild(this);
    parent->KcTree::AddChild(this);
    return true;
}

// The base version builds nothing and reports failure.
bool KcWindow::Build(const KcString&)
{
    return false;
}
