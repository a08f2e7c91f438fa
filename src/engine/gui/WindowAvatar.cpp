#include "engine/gui/WindowAvatar.h"

#include "engine/gui/Geometry.h"
#include "engine/gui/Window.h"
#include "engine/utils/Debug.h"

#include <vector>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcWindowAvatar, KcSceneNode);
KM_DEFINE_ABSTRACT_CLASS(KiWindowAvatarFactory, KcObject);
KM_DEFINE_CLASS(KcWindowAvatarFactory, KiWindowAvatarFactory);

KcWindowAvatar::KcWindowAvatar(KcWindow* window) : m_p_window(window) {}

KcWindowAvatar::KcWindowAvatar(const KcWindowAvatar& other) : KcSceneNode(other), m_p_window(other.m_p_window) {}

KcWindowAvatar* KcWindowAvatar::Clone() const
{
    return new KcWindowAvatar(*this);
}

void KcWindowAvatar::Draw()
{
    DrawChildren();
}

namespace
{
// The children of the windows being drawn, shared by the nested draws: each
// draw reads its own stretch by index and leaves the vector as it found it.
// Drawing happens on one thread.
std::vector<KcWindow*> g_drawing;
}  // namespace

void KcWindowAvatar::DrawChildren()
{
    if (!m_p_window) {
        return;
    }
    const KcPoint<int> shift = m_p_window->ViewOffset() - TopLeft(m_p_window->ClientArea());
    const KcRect<int> visible = Offset(m_visible_rect, shift);
    const std::size_t first = g_drawing.size();
    for (KcTree* child = m_p_window->FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = KcWindow::Cast(child)) {
            g_drawing.push_back(window);
        }
    }
    for (std::size_t i = g_drawing.size(); i-- > first;) {
        KcWindow* child = g_drawing[i];
        const KcPoint<int> offset = child->OffsetIntoParent();
        const KcRect<int> clipped = Intersection(child->ViewAreaInParent(), visible);
        const KcRect<int> rect = Offset(clipped, {-offset.x, -offset.y});
        // A window left without an avatar is not drawn.
        KcWindowAvatar* avatar = child->Avatar();
        if (!avatar) {
            continue;
        }
        avatar->SetVisibleRect(rect);
        if (!IsEmpty(rect) && child->Visible()) {
            avatar->Draw();
        }
    }
    g_drawing.resize(first);
}

void KcWindowAvatar::OustAvatar(const KcWindowAvatar* old)
{
    KcTree* parent = old ? old->Parent() : nullptr;
    if (!parent || old == this) {
        if (Parent()) {
            Parent()->RemoveChild(this);
        }
        return;
    }
    // Joined at the front, then moved into the old avatar's link.
    parent->KcTree::AddChild(this);
    parent->SetFirstChild(NextSibling());
    if (parent->FirstChild() == old) {
        parent->SetFirstChild(this);
    } else {
        KcTree* previous = parent->FirstChild();
        while (previous->NextSibling() != old) {
            previous = previous->NextSibling();
        }
        previous->SetNextSibling(this);
    }
    SetNextSibling(old->NextSibling());
}

namespace
{
struct sAvatarKind
{
    unsigned (*m_p_class_id)();
    KcWindowAvatarFactory::AvatarMaker m_p_make;
};

// Filled by the registrars before anything can ask, read only after.
std::vector<sAvatarKind>& AvatarKinds()
{
    static std::vector<sAvatarKind> kinds;
    return kinds;
}
}  // namespace

KM_REGISTER_WINDOW_AVATAR(KcWindow, KcWindowAvatar);

KcWindowAvatarFactory::cRegistrar::cRegistrar(unsigned (*window_class_id)(), AvatarMaker make)
{
    AvatarKinds().push_back(sAvatarKind{window_class_id, make});
}

KcWindowAvatar* KcWindowAvatarFactory::CreateAvatar(KcWindow* window, const KcString&)
{
    if (window) {
        for (const sAvatarKind& kind : AvatarKinds()) {
            if (window->ClassID() == kind.m_p_class_id()) {
                return kind.m_p_make(window);
            }
        }
    }
    KDebugSignalError(error_window_no_avatar);
    return nullptr;
}
