// A window of the toolkit: a node of the window tree with a scrollable canvas, a view area and a
// client area, an avatar that draws it, focus, selection, script overrides of its input handlers
// and the class-wide sound cues. This file makes, copies and destroys windows and links them to
// their avatars; the rest of the class is in files named after its parts: WindowTree.cpp,
// WindowGeometry.cpp, WindowSelection.cpp (selection and font), WindowFocus.cpp,
// WindowInput.cpp (input handlers), WindowScrolling.cpp and WindowSounds.cpp.

#include "engine/gui/Window.h"

#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowManager.h"

KM_DEFINE_CLASS(KcWindow, KcTree);

namespace
{
// A window copy's constructor runs inside the copies of its ancestors when a
// whole tree is copied; only the outermost copy joins the original's parent,
// the others are linked by the tree's copy. Windows live on one thread.
int g_copy_depth = 0;

const KcTree& EnterCopy(const KcTree& other)
{
    ++g_copy_depth;
    return other;
}
}  // namespace

KcWindow::KcWindow() : m_p_ultimate_parent(this)
{
    NoteScroll();
}

KcWindow::KcWindow(KcWindowManager* manager) : m_p_ultimate_parent(this)
{
    NoteScroll();
    SetWindowManager(manager);
    if (manager) {
        SetFont(manager->DefaultFontRequest());
    }
}

KcWindow::KcWindow(const KcWindow& other)
    : KcTree(EnterCopy(other)), m_p_manager(other.m_p_manager), m_offset(other.m_offset),
      m_view_area(other.m_view_area), m_client_area(other.m_client_area),
      m_p_ultimate_parent(other.m_p_ultimate_parent), m_canvas(other.m_canvas),
      m_pixel_acceleration(other.m_pixel_acceleration), m_visible(other.m_visible), m_help(other.m_help),
      m_font(AcquireFont(other.m_font_request)), m_font_request(m_font ? other.m_font_request : KcString()),
      m_locking_focus(other.m_locking_focus), m_focused(other.m_focused),
      m_previous_control_focus(other.m_previous_control_focus), m_next_control_focus(other.m_next_control_focus),
      m_accept_focus(other.m_accept_focus), m_beep_on_gain_focus(other.m_beep_on_gain_focus)
{
    NoteScroll();
    SetName(other.Name());
    if (--g_copy_depth == 0 && other.ParentWindow()) {
        SetParent(other.ParentWindow());
    }
}

KcWindow& KcWindow::operator=(const KcWindow& other)
{
    if (this == &other) {
        return *this;
    }
    const unsigned font = AcquireFont(other.m_font_request);
    ReleaseFont(m_font);
    m_font = font;
    m_font_request = font ? other.m_font_request : KcString();
    m_p_manager = other.m_p_manager;
    m_p_ultimate_parent = other.m_p_ultimate_parent;
    m_view_area = other.m_view_area;
    m_client_area = other.m_client_area;
    m_canvas = other.m_canvas;
    m_offset = other.m_offset;
    m_desired_view_offset = other.m_desired_view_offset;
    m_scroll_velocity = other.m_scroll_velocity;
    m_pixel_acceleration = other.m_pixel_acceleration;
    m_visible = other.m_visible;
    m_help = other.m_help;
    SetName(other.Name());
    m_title = other.m_title;
    m_selected = other.m_selected;
    m_locking_focus = other.m_locking_focus;
    m_focused = other.m_focused;
    m_previous_control_focus = other.m_previous_control_focus;
    m_next_control_focus = other.m_next_control_focus;
    m_accept_focus = other.m_accept_focus;
    m_beep_on_gain_focus = other.m_beep_on_gain_focus;
    for (int i = 0; i < KcWindowManager::IM_Count; ++i) {
        m_overrides[i] = other.m_overrides[i];
    }
    NoteScroll();
    return *this;
}

KcWindow::~KcWindow()
{
    if (m_p_manager && m_p_manager->Focus() == this) {
        m_p_manager->SetFocus(nullptr);
    }
    if (Parent()) {
        Parent()->RemoveChild(this);
    }
    delete m_p_avatar;
    m_p_avatar = nullptr;
    if (m_p_manager && m_p_manager->ActiveWindow() == this) {
        m_p_manager->CancelActiveWindow();
    }
    ReleaseFont(m_font);
    SetNodeBits(0);
}

KcWindow* KcWindow::Clone() const
{
    return new KcWindow(*this);
}

void KcWindow::Serialise(KcArchive& archive)
{
    KcObject::Serialise(archive);
}

KcWindowAvatar* KcWindow::Avatar()
{
    if (m_p_avatar) {
        return m_p_avatar;
    }
    KiWindowAvatarFactory* factory = m_p_manager ? m_p_manager->AvatarFactory() : nullptr;
    KcWindowAvatar* avatar = factory ? factory->CreateAvatar(this, KcString()) : new KcWindowAvatar(this);
    if (!avatar) {
        return nullptr;
    }
    AttachAvatar(avatar);
    if (KcWindow* parent = ParentWindow()) {
        if (KcWindowAvatar* parent_avatar = parent->Avatar()) {
            parent_avatar->AddChild(avatar);
        }
    }
    return m_p_avatar;
}

void KcWindow::AttachAvatar(KcWindowAvatar* avatar)
{
    DetachAvatar();
    m_p_avatar = avatar;
    if (avatar) {
        avatar->SetAutoDelete(false);
    }
}

void KcWindow::DetachAvatar()
{
    if (m_p_avatar) {
        m_p_avatar->SetAutoDelete(true);
    }
    m_p_avatar = nullptr;
}

void KcWindow::ReplaceAvatar(const KcString& style)
{
    KiWindowAvatarFactory* factory = m_p_manager ? m_p_manager->AvatarFactory() : nullptr;
    KcWindowAvatar* avatar = factory ? factory->CreateAvatar(this, style) : nullptr;
    if (!avatar) {
        return;
    }
    avatar->SetAutoDelete(false);
    avatar->OustAvatar(m_p_avatar);
    delete m_p_avatar;
    m_p_avatar = avatar;
}
