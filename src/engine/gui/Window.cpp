#include "engine/gui/Window.h"

#include "engine/app/SoundDevice.h"
#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowManager.h"
#include "engine/gui/WindowPointer.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeTime.h"

#include <cmath>
#include <vector>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(KcWindow, KcTree);

float KcWindow::m_smooth_scroll_speed = 250.0f;
int KcWindow::m_queued_sound_cue = -1;
KcString KcWindow::m_sound_urls[S_Count];
KiSound* KcWindow::m_sounds[S_Count] = {};

namespace
{
KcWindow* AsWindow(KcTree* node)
{
    return KcWindow::Cast(node);
}

// Without counting the whole chain: every focus change asks it.
bool HasOneChild(const KcTree& node)
{
    return node.FirstChild() && !node.FirstChild()->NextSibling();
}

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

// ---- tree ----

void KcWindow::AddChild(KcTree* child)
{
    KcTree::AddChild(child);
    KcWindow* window = AsWindow(child);
    if (!window || window->Parent() != this) {
        return;
    }
    if (window->m_p_manager != m_p_manager) {
        window->SetWindowManager(m_p_manager);
    }
    if (m_p_avatar && window->m_p_avatar) {
        m_p_avatar->AddChild(window->m_p_avatar);
    }
}

void KcWindow::RemoveChild(KcTree* child)
{
    KcWindow* window = AsWindow(child);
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
    if (m_p_avatar) {
        m_p_avatar->RemoveAllChildren();
    }
    KcTree::DeleteAllChildren();
}

void KcWindow::AttachToParent(KcTree* parent)
{
    KcWindow* window = AsWindow(parent);
    if (Parent()) {
        Parent()->RemoveChild(this);
    }
    m_p_ultimate_parent = nullptr;
    if (!window) {
        return;
    }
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

void KcWindow::UpdateUltimateParent()
{
    KcWindow* parent = ParentWindow();
    m_p_ultimate_parent = parent ? (parent->m_p_ultimate_parent ? parent->m_p_ultimate_parent : parent) : nullptr;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = AsWindow(child)) {
            window->UpdateUltimateParent();
        }
    }
}

void KcWindow::SetWindowManager(KcWindowManager* manager)
{
    m_p_manager = manager;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = AsWindow(child)) {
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
    parent->KcTree::RemoveChild(this);
    parent->KcTree::AddChild(this);
    return true;
}

bool KcWindow::Build(const KcString&)
{
    return false;
}

// ---- geometry ----

KcRect<int> KcWindow::ViewAreaAtOrigin() const
{
    return {0, 0, m_view_area.Width(), Height(m_view_area)};
}

KcRect<int> KcWindow::ClientAreaAtOrigin() const
{
    return {0, 0, m_client_area.Width(), Height(m_client_area)};
}

KcRect<int> KcWindow::ViewAreaInParent() const
{
    return Parent() ? Offset(ViewAreaAtOrigin(), m_offset) : ViewAreaAtOrigin();
}

bool KcWindow::SetCanvas(const KcRect<int>& rect)
{
    KcRect<int> canvas{0, 0, rect.Width(), Height(rect)};
    for (const KcRect<int>* inner : {&m_view_area, &m_client_area}) {
        if (!Contains(canvas, *inner)) {
            canvas.right = std::max(canvas.right, inner->right);
            canvas.bottom = std::max(canvas.bottom, inner->bottom);
        }
    }
    m_canvas = canvas;
    return true;
}

bool KcWindow::SetViewArea(const KcRect<int>& rect)
{
    KcRect<int> view = rect;
    const KcWindow* parent = ParentWindow();
    const KcRect<int> footprint{m_offset.x, m_offset.y, m_offset.x + rect.Width(), m_offset.y + Height(rect)};
    if (parent && !Contains(parent->ClientAreaAtOrigin(), footprint)) {
        const KcRect<int> limit = parent->ClientAreaAtOrigin();
        view = {std::max(view.left, 0), std::max(view.top, 0), std::min(view.right, limit.right),
                std::min(view.bottom, limit.bottom)};
    }
    m_view_area = view;
    m_desired_view_offset = TopLeft(view);
    NoteScroll();
    if (!Contains(m_canvas, view)) {
        return SetCanvas({0, 0, view.right, view.bottom});
    }
    return true;
}

bool KcWindow::SetClientArea(const KcRect<int>& rect)
{
    if (!Contains(m_canvas, rect)) {
        m_canvas = {0, 0, rect.right, rect.bottom};
    }
    m_client_area = rect;
    return true;
}

bool KcWindow::SetOffsetIntoParent(const KcPoint<int>& offset)
{
    const KcWindow* parent = ParentWindow();
    if (!parent) {
        KDebugSignalError(error_window_no_parent);
        return false;
    }
    if (Contains(parent->ClientAreaAtOrigin(), Offset(ViewAreaAtOrigin(), offset))) {
        m_offset = offset;
    }
    return true;
}

bool KcWindow::SetViewOffset(const KcPoint<int>& offset)
{
    return SetViewArea(Offset(ViewAreaAtOrigin(), offset));
}

void KcWindow::SetDesiredViewOffset(const KcPoint<int>& offset)
{
    int y = offset.y;
    if (y < 0) {
        y = 0;
    } else if (y + Height(m_view_area) > m_canvas.bottom) {
        y = m_canvas.bottom - Height(m_view_area);
    }
    m_desired_view_offset = {offset.x, y};
    NoteScroll();
}

namespace
{
// The view of the given size centred on p, kept within [0, end) where it can be.
void CentreSpan(int p, int size, int end, int& low, int& high)
{
    low = p - size / 2;
    if (low < 0) {
        low = 0;
    } else if (low + size > end) {
        low = end - size;
    }
    high = low + size;
}
}  // namespace

void KcWindow::FocusViewAreaOnPoint(const KcPoint<int>& point)
{
    if (!(m_canvas == m_view_area)) {
        KcRect<int> view;
        CentreSpan(point.x, m_view_area.Width(), m_canvas.right, view.left, view.right);
        CentreSpan(point.y, Height(m_view_area), m_canvas.bottom, view.top, view.bottom);
        SetViewArea(view);
    }
    if (KcWindow* parent = ParentWindow()) {
        parent->FocusViewAreaOnPoint(point - ViewOffset() + m_offset + TopLeft(parent->m_client_area));
    }
}

KcPoint<int> KcWindow::GetDrawingOffset() const
{
    KcPoint<int> offset;
    const KcWindow* window = this;
    for (const KcWindow* parent = ParentWindow(); parent; window = parent, parent = parent->ParentWindow()) {
        offset = offset + TopLeft(parent->m_client_area) + window->m_offset - parent->ViewOffset();
    }
    return offset;
}

bool KcWindow::Set(KcWindow* parent, const KcRect<int>& rect)
{
    if (!SetParent(parent)) {
        return false;
    }
    if (parent) {
        if (!SetOffsetIntoParent(TopLeft(rect))) {
            return false;
        }
    } else {
        m_offset = {0, 0};
    }
    if (!SetViewArea({0, 0, rect.Width(), Height(rect)})) {
        return false;
    }
    return ClassID() != StaticClassID() || SetClientArea(rect);
}

KcWindow* KcWindow::GetWindowContaining(const KcPoint<int>& point, KcPoint<int>* out)
{
    for (KcWindow* window = this; window; window = AsWindow(window->NextSibling())) {
        if (!Contains(window->ViewAreaInParent(), point)) {
            continue;
        }
        const KcPoint<int> canvas = point + window->ViewOffset() - window->m_offset;
        KcWindow* first = AsWindow(window->FirstChild());
        if (first && Contains(window->m_client_area, canvas)) {
            if (KcWindow* hit = first->GetWindowContaining(canvas - TopLeft(window->m_client_area), out)) {
                return hit;
            }
        }
        if (out) {
            *out = canvas;
        }
        return window->m_accept_focus ? window : nullptr;
    }
    return nullptr;
}

bool KcWindow::FindPointInWindowCanvas(KcWindow* first, const KcWindow* target, const KcPoint<int>& point,
                                       KcPoint<int>& out)
{
    for (KcWindow* window = first; window; window = AsWindow(window->NextSibling())) {
        if (!Contains(window->ViewAreaInParent(), point)) {
            continue;
        }
        const KcPoint<int> canvas = point + window->ViewOffset() - window->m_offset;
        if (window == target) {
            out = canvas;
            return true;
        }
        KcWindow* child = AsWindow(window->FirstChild());
        if (child && FindPointInWindowCanvas(child, target, canvas - TopLeft(window->m_client_area), out)) {
            return true;
        }
    }
    return false;
}

bool KcWindow::CursorInCanvas(KcPoint<int>& out)
{
    const KiWindowPointer* pointer = KiWindowPointer::Instance();
    return pointer && FindPointInWindowCanvas(RootWindow(), this, pointer->Position(), out);
}

bool KcWindow::UnderPointer()
{
    return WindowUnderPointer() == this;
}

KcWindow* KcWindow::WindowUnderPointer(KcPoint<int>* out)
{
    const KiWindowPointer* pointer = KiWindowPointer::Instance();
    return pointer ? RootWindow()->GetWindowContaining(pointer->Position(), out) : nullptr;
}

// ---- avatar ----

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

// ---- selection, font ----

void KcWindow::SelectTree(bool selected)
{
    std::vector<KcWindow*> pending{this};
    while (!pending.empty()) {
        KcWindow* window = pending.back();
        pending.pop_back();
        window->m_selected = selected;
        for (KcTree* child = window->FirstChild(); child; child = child->NextSibling()) {
            if (KcWindow* child_window = AsWindow(child)) {
                pending.push_back(child_window);
            }
        }
    }
    KcWindow* parent = ParentWindow();
    if (parent && parent->ClassID() == KcStaticWindow::StaticClassID()) {
        parent->m_selected = selected;
    }
}

unsigned KcWindow::AcquireFont(const KcString& request)
{
    if (request.IsEmpty()) {
        return 0;
    }
    KiResource* font = KcResourceManager::Instance().Load(request);
    if (!font) {
        return 0;
    }
    font->IncRef();
    return font->ID();
}

void KcWindow::ReleaseFont(unsigned id)
{
    if (!id) {
        return;
    }
    KcObject* object = KcRegistry::Instance().FindInstance(id);
    if (object && object->IsKindOf(KiResource::StaticClass())) {
        static_cast<KiResource*>(object)->Release();
    }
}

KcFont* KcWindow::FontResource() const
{
    return m_font ? dynamic_cast<KcFont*>(KcRegistry::Instance().FindInstance(m_font)) : nullptr;
}

int KcWindow::LineHeight() const
{
    const KcFont* font = FontResource();
    return font ? static_cast<int>(font->FontHeight()) : 0;
}

void KcWindow::SetFont(const KcString& request)
{
    const unsigned font = AcquireFont(request);
    if (!font) {
        return;
    }
    ReleaseFont(m_font);
    m_font = font;
    m_font_request = request;
}

// ---- focus ----

KcWindow* KcWindow::FindWindow(unsigned id)
{
    return id ? AsWindow(dynamic_cast<KcTree*>(KcRegistry::Instance().FindInstance(id))) : nullptr;
}

bool KcWindow::FocusedRecursive() const
{
    if (m_focused) {
        return true;
    }
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        const KcWindow* window = AsWindow(child);
        if (window && window->FocusedRecursive()) {
            return true;
        }
    }
    return false;
}

bool KcWindow::Active() const
{
    const KcWindow* active = m_p_manager ? m_p_manager->ActiveWindow() : nullptr;
    if (!active) {
        return false;
    }
    for (const KcWindow* window = this; window; window = window->ParentWindow()) {
        if (window == active) {
            return true;
        }
    }
    return false;
}

void KcWindow::LockFocus()
{
    if (m_p_manager) {
        m_p_manager->SetFocus(this);
    }
    m_locking_focus = true;
}

void KcWindow::UnlockFocus()
{
    const bool was_locking = m_locking_focus;
    m_locking_focus = false;
    if (was_locking && m_p_manager) {
        m_p_manager->UpdateFocusedWindow();
    }
}

bool KcWindow::OnOfferedFocus()
{
    if (m_accept_focus) {
        if (m_p_manager) {
            m_p_manager->SetFocus(this);
        }
        return true;
    }
    return OfferFocusToChildren();
}

// In the order the children were added: the end of the chain first.
bool KcWindow::OfferFocusToChildren()
{
    std::vector<KcWindow*> children;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = AsWindow(child)) {
            children.push_back(window);
        }
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->OnOfferedFocus()) {
            return true;
        }
    }
    return false;
}

void KcWindow::SetInputOverrideFunctions(const KcString& left, const KcString& up, const KcString& right,
                                         const KcString& down, const KcString& select, const KcString& cancel,
                                         const KcString& mouse_down, const KcString& mouse_up,
                                         const KcString& mouse_down_held)
{
    const KcString* names[] = {&left, &up, &right, &down, &select, &cancel, &mouse_down, &mouse_up, &mouse_down_held};
    for (int i = 0; i < KcWindowManager::IM_Count; ++i) {
        m_overrides[i] = *names[i];
    }
}

// ---- input handlers ----

bool KcWindow::CallScriptFunction(const KcString& name)
{
    KcArgs args;
    return KcScriptEngine::Instance().CallFunction(name, args);
}

bool KcWindow::PassToParent(int message)
{
    KcWindow* parent = ParentWindow();
    return parent ? KcWindowManager::DeliverInputMessage(*parent, message) : true;
}

bool KcWindow::PassDirection(int message)
{
    if (!ParentWindow()) {
        QueueSound(S_Refused);
        return true;
    }
    return PassToParent(message);
}

bool KcWindow::OnControlFocusLeft()
{
    return PassDirection(KcWindowManager::IM_ControlFocusLeft);
}

bool KcWindow::OnControlFocusRight()
{
    return PassDirection(KcWindowManager::IM_ControlFocusRight);
}

bool KcWindow::FocusOrPassDirection(KcWindow* target, int message)
{
    if (target && m_p_manager) {
        m_p_manager->SetFocus(target);
        return true;
    }
    return PassDirection(message);
}

bool KcWindow::OnControlFocusUp()
{
    KcWindow* previous = PreviousControlFocus();
    const bool moved = FocusOrPassDirection(previous, KcWindowManager::IM_ControlFocusUp);
    if (previous && m_p_manager) {
        if (auto* list_box = KcListBox::Cast(previous)) {
            list_box->SetFocusedEntry(static_cast<int>(list_box->NumEntries()) - 1);
        }
    }
    return moved;
}

bool KcWindow::OnControlFocusDown()
{
    return FocusOrPassDirection(NextControlFocus(), KcWindowManager::IM_ControlFocusDown);
}

bool KcWindow::OnControlFocusSelect()
{
    if (KcListBox::Cast(ParentWindow())) {
        PassToParent(KcWindowManager::IM_ControlFocusSelect);
        return true;
    }
    if (OfferFocusToChildren()) {
        QueueSound(S_Refused);
        return true;
    }
    if (ParentWindow()) {
        PassToParent(KcWindowManager::IM_ControlFocusSelect);
    } else {
        QueueSound(S_Refused);
    }
    return true;
}

bool KcWindow::OnControlFocusCancel()
{
    for (KcWindow* ancestor = ParentWindow(); ancestor; ancestor = ancestor->ParentWindow()) {
        if (ancestor->m_accept_focus && !KcListBox::Cast(ancestor)) {
            if (m_p_manager) {
                m_p_manager->SetFocus(ancestor);
            }
            return true;
        }
    }
    if (m_p_manager) {
        m_p_manager->CallControlFocusCancelFunction();
    }
    return true;
}

bool KcWindow::OnLeftMouseDown()
{
    return PassToParent(KcWindowManager::IM_LeftMouseDown);
}

bool KcWindow::OnLeftMouseUp()
{
    return PassToParent(KcWindowManager::IM_LeftMouseUp);
}

bool KcWindow::OnLeftMouseDownHeld()
{
    return PassToParent(KcWindowManager::IM_LeftMouseDownHeld);
}

void KcWindow::OnGainedFocus()
{
    if (m_focused) {
        return;
    }
    m_focused = true;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        KcWindow* window = AsWindow(child);
        if (window && !window->m_focused) {
            window->OnGainedFocus();
        }
    }
    KcWindow* parent = ParentWindow();
    if (parent && KcWindowManager::InputMode() == KcWindowManager::IM_Control) {
        const KcRect<int> footprint = ViewAreaInParent();
        const KcPoint<int> centre{(footprint.left + footprint.right) / 2, (footprint.top + footprint.bottom) / 2};
        parent->FocusViewAreaOnPoint(centre + TopLeft(parent->m_client_area));
    }
    if (m_beep_on_gain_focus) {
        QueueSound(S_FocusMoved);
    }
    KcListBox* list_box = nullptr;
    int entry = -1;
    if (KcListBox::IsWindowInListBox(this, list_box, entry)) {
        list_box->SetFocusedEntry(entry);
    }
    if (parent && HasOneChild(*parent)) {
        parent->OnGainedFocus();
    }
}

void KcWindow::OnLostFocus()
{
    if (!m_focused) {
        return;
    }
    UnlockFocus();
    m_focused = false;
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        KcWindow* window = AsWindow(child);
        if (window && window->m_focused) {
            window->OnLostFocus();
        }
    }
    KcListBox* list_box = nullptr;
    int entry = -1;
    if (KcListBox::IsWindowInListBox(this, list_box, entry)) {
        list_box->SetFocusedEntry(-1);
    }
    if (KcWindow* parent = ParentWindow()) {
        parent->OnLostFocus();
    }
}

// ---- scrolling ----

void KcWindow::NoteScroll()
{
    const bool scrolling = !(ViewOffset() == m_desired_view_offset) || m_scroll_velocity != 0.0f;
    SetNodeBits(scrolling ? node_window | node_scrolling : node_window);
}

void KcWindow::Update()
{
    // Most windows are still: only a scroll in progress, or a velocity left
    // from the last one, needs the full step.
    if (NodeBits() & node_scrolling) {
        UpdateViewOffset();
    }
    for (KcTree* child = FirstChild(); child; child = child->NextSibling()) {
        if (KcWindow* window = AsWindow(child)) {
            window->Update();
        }
    }
}

namespace
{
int Clamp(int distance, int step)
{
    return std::abs(distance) > step ? (distance < 0 ? -step : step) : distance;
}

float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}
}  // namespace

void KcWindow::UpdateViewOffset()
{
    const KcPoint<int> view = ViewOffset();
    const KcPoint<int> desired = m_desired_view_offset;
    if (view == desired) {
        m_scroll_velocity = 0.0f;
        NoteScroll();
        return;
    }
    const float dt = KnTimeWin32::AppDeltaTimeSeconds();
    const int step = static_cast<int>(dt * m_smooth_scroll_speed);
    const int ex = Clamp(desired.x - view.x, step);
    int ey = desired.y - view.y;
    int vertical_step = step;
    if (std::fabs(m_pixel_acceleration) >= 0.000001f) {
        const float v = m_scroll_velocity;
        const float a = std::copysign(std::fabs(m_pixel_acceleration), static_cast<float>(ey));
        const float target = std::copysign(
            std::sqrt(std::max(0.0, (double(ey) * a * -0.4 - double(v) * v) * a / (a * -2.0))), static_cast<float>(ey));
        float dv = target - v;
        if (dv / a < 0.0f) {
            dv = -v;
        }
        const float acceleration = std::fabs(m_pixel_acceleration);
        const float velocity =
            dt > 0.0f && std::fabs(dv) / dt > acceleration ? v + Sign(dv) * acceleration * dt : target;
        m_scroll_velocity = velocity;
        vertical_step = std::max(1, static_cast<int>(std::fabs(dt * velocity)));
    }
    ey = Clamp(ey, vertical_step);
    SetViewOffset({view.x + ex, view.y + ey});
    SetDesiredViewOffset(desired);
}

// ---- sound cues ----

void KcWindow::RegisterSound(const KcString& request, int cue)
{
    if (!ValidCue(cue)) {
        return;
    }
    delete m_sounds[cue];
    m_sounds[cue] = nullptr;
    if (KiSoundDevice* device = KiSoundDevice::Instance()) {
        m_sounds[cue] = device->CreateSound(0, request, 0);
        m_sound_urls[cue] = request;
    }
}

void KcWindow::UnregisterSounds()
{
    for (KiSound*& sound : m_sounds) {
        delete sound;
        sound = nullptr;
    }
}

bool KcWindow::QueueSound(int cue)
{
    if (!ValidCue(cue) || !m_sounds[cue]) {
        return false;
    }
    m_queued_sound_cue = cue;
    return true;
}

bool KcWindow::PlaySound(int cue, bool loop)
{
    if (!ValidCue(cue) || !m_sounds[cue]) {
        return false;
    }
    KiSound* sound = m_sounds[cue];
    if (sound->IsPlaying()) {
        sound->Stop();
    }
    sound->Play(loop ? 1 : 0);
    m_queued_sound_cue = -1;
    return true;
}

bool KcWindow::StopSound(int cue)
{
    if (ValidCue(cue) && m_sounds[cue] && m_sounds[cue]->IsPlaying()) {
        m_sounds[cue]->Stop();
    }
    return true;
}

void KcWindow::PlayQueuedSoundCue()
{
    const int cue = m_queued_sound_cue;
    m_queued_sound_cue = -1;
    if (ValidCue(cue) && m_sounds[cue]) {
        PlaySound(cue, false);
    }
}

KcString KcWindow::SoundURL(int cue)
{
    return ValidCue(cue) ? m_sound_urls[cue] : KcString();
}
