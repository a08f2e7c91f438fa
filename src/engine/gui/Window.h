#pragma once

#include "engine/utils/Rect.h"
#include "engine/utils/String.h"
#include "engine/utils/Tree.h"

class KcFont;
class KcWindowManager;
class KcWindowAvatar;
class KiNodeSound;

// The logic half of every GUI element: a node in a tree of windows with its
// own scrollable canvas, focus and selection state, a font, script functions
// that override its input handling, and the class-wide interface sound cues.
// How it looks is its avatar's business.
//
// Coordinates: the canvas is the whole scrollable content with its top-left
// at (0, 0); the view area is the part shown (its top-left is the scroll
// position, its size the window's size); children lie in the client area and
// are placed from its top-left corner.
//
// Aligned to a cache line so that what every tick reads of a window (its
// class marks, its links and whether it scrolls) shares the line of its
// virtual table pointer.
class alignas(64) KcWindow : public KcTree
{
    KM_DECLARE_CLASS(KcWindow);

public:
    enum eSound
    {
        S_FirstFocus = 0,
        S_FocusMoved = 1,
        S_Select = 2,
        S_Refused = 3,
        S_Cue4,
        S_Cue5,
        S_Cue6,
        S_Cue7,
        S_Cue8,
        S_Cue9,
        S_Count
    };

    KcWindow();
    explicit KcWindow(KcWindowManager* manager);
    // Copies the layout and focus settings, not the title, the override
    // names, the selection or the scroll in progress; the copy has no avatar
    // and joins the same parent.
    KcWindow(const KcWindow& other);
    // Every field, the links of the tree excepted.
    KcWindow& operator=(const KcWindow& other);
    ~KcWindow() override;

    KcWindow* Clone() const override;
    // None of the window's own fields is archived.
    void Serialise(KcArchive& archive) override;

    void AddChild(KcTree* child) override;
    void RemoveChild(KcTree* child) override;
    void RemoveAllChildren() override;
    void DeleteAllChildren() override;
    // A parent that is not a window counts as none.
    void AttachToParent(KcTree* parent) override;

    virtual void SetWindowManager(KcWindowManager* manager);
    virtual bool SetCanvas(const KcRect<int>& rect);
    virtual bool SetViewArea(const KcRect<int>& rect);
    virtual bool SetClientArea(const KcRect<int>& rect);
    // Keeps the old offset where the window would stick out of its parent.
    virtual bool SetOffsetIntoParent(const KcPoint<int>& offset);
    virtual void SetFont(const KcString& request);
    // Smooth scrolling of this window and its subtree; once per tick.
    virtual void Update();
    // Input handlers: true when the message was handled.
    virtual bool OnControlFocusLeft();
    virtual bool OnControlFocusUp();
    virtual bool OnControlFocusRight();
    virtual bool OnControlFocusDown();
    virtual bool OnControlFocusSelect();
    virtual bool OnControlFocusCancel();
    virtual bool OnLeftMouseDown();
    virtual bool OnLeftMouseUp();
    virtual bool OnLeftMouseDownHeld();
    virtual void OnGainedFocus();
    virtual void OnLostFocus();

    // Accessors.
    KcWindowManager* WindowManager() const { return m_p_manager; }
    KcWindow* UltimateParent() const { return m_p_ultimate_parent; }
    KcWindow* ParentWindow() const { return Cast(Parent()); }
    // The node as a window, or null when it is none.
    static KcWindow* Cast(KcTree* node)
    {
        return node && (node->NodeBits() & node_window) ? static_cast<KcWindow*>(node) : nullptr;
    }
    const KcRect<int>& ViewArea() const { return m_view_area; }
    const KcRect<int>& ClientArea() const { return m_client_area; }
    const KcRect<int>& Canvas() const { return m_canvas; }
    const KcPoint<int>& OffsetIntoParent() const { return m_offset; }
    const KcPoint<int>& DesiredViewOffset() const { return m_desired_view_offset; }
    bool Visible() const { return m_visible; }
    const KcString& HelpString() const { return m_help; }
    unsigned Font() const { return m_font; }
    const KcString& FontRequest() const { return m_font_request; }
    // The font itself, or null when the window has none.
    KcFont* FontResource() const;
    // Its ascent plus descent; 0 without a font.
    int LineHeight() const;
    const KcString& Title() const { return m_title; }
    bool Selected() const { return m_selected; }
    bool Focused() const { return m_focused; }
    bool LockingFocus() const { return m_locking_focus; }
    bool AcceptFocus() const { return m_accept_focus; }
    bool BeepOnGainFocus() const { return m_beep_on_gain_focus; }
    // Bit 0: focused; bit 1: selected.
    int State() const { return (m_focused ? 1 : 0) | (m_selected ? 2 : 0); }

    // Geometry.
    KcPoint<int> ViewOffset() const { return {m_view_area.left, m_view_area.top}; }
    KcRect<int> ViewAreaAtOrigin() const;
    KcRect<int> ClientAreaAtOrigin() const;
    // The window's footprint in its parent's client coordinates.
    KcRect<int> ViewAreaInParent() const;
    bool SetViewOffset(const KcPoint<int>& offset);
    // Only the vertical part is clamped to the canvas.
    void SetDesiredViewOffset(const KcPoint<int>& offset);
    // Scrolls so that the canvas point is centred, then asks every ancestor.
    void FocusViewAreaOnPoint(const KcPoint<int>& point);
    // The window's top-left corner on the screen.
    KcPoint<int> GetDrawingOffset() const;
    bool Set(KcWindow* parent, const KcRect<int>& rect);
    // Puts the offset into the parent at (0, 0) without asking the parent.
    void ResetOffset() { m_offset = {0, 0}; }
    // The deepest window accepting focus under the point (in the parent's
    // client coordinates), this window's later siblings included; the
    // point in that window's canvas goes to out.
    KcWindow* GetWindowContaining(const KcPoint<int>& point, KcPoint<int>* out = nullptr);

    // Tree.
    bool SetParent(KcWindow* parent);
    void UpdateUltimateParent();
    // First among its siblings: drawn last and hit first.
    bool BringToFront();
    virtual bool Build(const KcString& description);

    // Avatar, made by the manager's factory on first request.
    KcWindowAvatar* Avatar();
    void AttachAvatar(KcWindowAvatar* avatar);
    void DetachAvatar();
    void ReplaceAvatar(const KcString& style);

    void MakeVisible() { m_visible = true; }
    void MakeInvisible() { m_visible = false; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetSelected(bool selected) { m_selected = selected; }
    // The window and its subtree, and a static parent.
    void Select() { SelectTree(true); }
    void Deselect() { SelectTree(false); }
    void SetHelpString(const KcString& text) { m_help = text; }
    void SetTitle(const KcString& text) { m_title = text; }

    // Focus.
    void SetAcceptFocus(bool accept) { m_accept_focus = accept; }
    void SetFocused(bool focused) { m_focused = focused; }
    void SetBeepOnGainFocus(bool beep) { m_beep_on_gain_focus = beep; }
    void SetPreviousControlFocus(unsigned id) { m_previous_control_focus = id; }
    void SetNextControlFocus(unsigned id) { m_next_control_focus = id; }
    unsigned PreviousControlFocusID() const { return m_previous_control_focus; }
    unsigned NextControlFocusID() const { return m_next_control_focus; }
    KcWindow* PreviousControlFocus() const { return FindWindow(m_previous_control_focus); }
    KcWindow* NextControlFocus() const { return FindWindow(m_next_control_focus); }
    bool FocusedRecursive() const;
    // It or an ancestor is the manager's active window.
    bool Active() const;
    void LockFocus();
    void UnlockFocus();
    bool OnOfferedFocus();

    void SetInputOverrideFunctions(const KcString& left, const KcString& up, const KcString& right,
                                   const KcString& down, const KcString& select, const KcString& cancel,
                                   const KcString& mouse_down, const KcString& mouse_up,
                                   const KcString& mouse_down_held);
    const KcString& ControlFocusLeftFunction() const { return m_overrides[0]; }
    const KcString& ControlFocusUpFunction() const { return m_overrides[1]; }
    const KcString& ControlFocusRightFunction() const { return m_overrides[2]; }
    const KcString& ControlFocusDownFunction() const { return m_overrides[3]; }
    const KcString& ControlFocusSelectFunction() const { return m_overrides[4]; }
    const KcString& ControlFocusCancelFunction() const { return m_overrides[5]; }
    const KcString& OnLeftMouseDownFunction() const { return m_overrides[6]; }
    const KcString& OnLeftMouseUpFunction() const { return m_overrides[7]; }
    const KcString& OnLeftMouseDownHeldFunction() const { return m_overrides[8]; }

    // Sound cues, shared by every window.
    static void RegisterSound(const KcString& request, int cue);
    static void UnregisterSounds();
    // False, queueing nothing, when the cue has no sound.
    static bool QueueSound(int cue);
    static bool PlaySound(int cue, bool loop);
    static bool StopSound(int cue);
    static void PlayQueuedSoundCue();
    static KcString SoundURL(int cue);
    static int QueuedSoundCue() { return m_queued_sound_cue; }

    static float m_smooth_scroll_speed;

    // The resource named by the request with one reference taken on it; 0
    // when it cannot be loaded. Release gives the reference back if the
    // object still lives.
    static unsigned AcquireFont(const KcString& request);
    static void ReleaseFont(unsigned id);

    // Calls a script function with no arguments.
    static bool CallScriptFunction(const KcString& name);
    // The window with the object id, or null when there is none.
    static KcWindow* FindWindow(unsigned id);

protected:
    void SetPixelAcceleration(float acceleration) { m_pixel_acceleration = acceleration; }
    void SetLockingFocus(bool locking) { m_locking_focus = locking; }
    void UpdateViewOffset();
    // Whether the mouse pointer lies over this window; out gets the position
    // in this window's canvas.
    bool CursorInCanvas(KcPoint<int>& out);
    // Whether the window under the mouse pointer is this one.
    bool UnderPointer();
    // The window under the mouse pointer, hit from the root; out gets the
    // pointer in that window's canvas. Null when there is none.
    KcWindow* WindowUnderPointer(KcPoint<int>* out = nullptr);
    // Hands the message to the parent's override or handler.
    bool PassToParent(int message);

    KcWindow* RootWindow() { return m_p_ultimate_parent ? m_p_ultimate_parent : this; }

private:
    // The node marks of a window: set from the first statement of its
    // constructor to the last of its destructor, the span in which its
    // dynamic class is a window class.
    enum eNodeBits : unsigned char
    {
        node_window = 1,
        // The view offset differs from the desired one or a velocity is left.
        node_scrolling = 2
    };
    // Recomputes node_scrolling; every write of the view area, the desired
    // view offset or the scroll velocity ends with it.
    void NoteScroll();

    bool PassDirection(int message);
    // Moves the focus to the target when there is one, else passes the
    // direction on.
    bool FocusOrPassDirection(KcWindow* target, int message);
    bool OfferFocusToChildren();
    void SelectTree(bool selected);
    static bool FindPointInWindowCanvas(KcWindow* first, const KcWindow* target, const KcPoint<int>& point,
                                        KcPoint<int>& out);
    static bool ValidCue(int cue) { return cue >= 0 && cue < S_Count; }

    KcWindowManager* m_p_manager = nullptr;
    // What hit tests and drawing read of every window, on the line after
    // the links.
    KcWindowAvatar* m_p_avatar = nullptr;
    KcPoint<int> m_offset;
    KcRect<int> m_view_area;
    KcRect<int> m_client_area;
    KcWindow* m_p_ultimate_parent;
    KcRect<int> m_canvas;
    KcPoint<int> m_desired_view_offset;
    float m_scroll_velocity = 0.0f;
    float m_pixel_acceleration = 0.0f;
    bool m_visible = true;
    KcString m_help;
    unsigned m_font = 0;
    KcString m_font_request;
    KcString m_title;
    bool m_selected = false;
    bool m_locking_focus = false;
    bool m_focused = false;
    unsigned m_previous_control_focus = 0;
    unsigned m_next_control_focus = 0;
    bool m_accept_focus = false;
    bool m_beep_on_gain_focus = false;
    KcString m_overrides[9];

    static int m_queued_sound_cue;
    static KcString m_sound_urls[S_Count];
    static KiNodeSound* m_sounds[S_Count];
};

// Module 0xD: the window toolkit.
enum eWindowError : unsigned
{
    error_window_not_a_child = 0xD0002,
    error_window_combo_box_too_narrow = 0xD0016,
    error_window_drop_down_no_room = 0xD0017,
    error_window_no_parent = 0xD001A,
    error_window_border_placement = 0xD001B,
    error_window_scrollbar_placement = 0xD001C,
    error_window_no_avatar = 0xD001D,
};
