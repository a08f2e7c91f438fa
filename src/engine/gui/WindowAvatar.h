#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Rect.h"

class KcWindow;

// The presentation half of a window: a scene node that points back at its
// window and knows which part of it is visible, in the window's own
// coordinates ((0, 0) is its top-left corner). Drawn in 2D by the window
// manager, not by the scene graph's passes. The window owns it; in the avatar
// tree it is a child of its parent window's avatar that is never deleted
// with it.
class KcWindowAvatar : public KcSceneNode
{
    KM_DECLARE_CLASS(KcWindowAvatar);

public:
    explicit KcWindowAvatar(KcWindow* window = nullptr);
    // Shows the same window; the visible rectangle starts empty.
    KcWindowAvatar(const KcWindowAvatar& other);

    KcWindowAvatar* Clone() const override;

    KcWindow* Window() const { return m_p_window; }
    void SetVisibleRect(const KcRect<int>& rect) { m_visible_rect = rect; }
    const KcRect<int>& VisibleRect() const { return m_visible_rect; }

    // The base draws only the children.
    virtual void Draw();

    // Takes the old avatar's place among its parent's children; the old
    // avatar itself is left as it was, for the caller to delete.
    void OustAvatar(const KcWindowAvatar* old);

protected:
    // The window's children, clipped to the visible rectangle, the child
    // added last on top.
    void DrawChildren();

private:
    KcWindow* m_p_window;
    KcRect<int> m_visible_rect;
};

// Makes the avatars of windows: the look of the toolkit.
class KiWindowAvatarFactory : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiWindowAvatarFactory);

public:
    // A new avatar for the window, or null.
    virtual KcWindowAvatar* CreateAvatar(KcWindow* window, const KcString& style) = 0;
};

// The engine's factory: the avatar is chosen by the window's exact class; a
// class derived from a known one gets none (0xD001D). Each window class's
// source registers its avatar class (KM_REGISTER_WINDOW_AVATAR), so the
// factory names none of the controls.
class KcWindowAvatarFactory : public KiWindowAvatarFactory
{
    KM_DECLARE_CLASS(KcWindowAvatarFactory);

public:
    typedef KcWindowAvatar* (*AvatarMaker)(KcWindow* window);

    // Registers at static-initialisation time.
    class cRegistrar
    {
    public:
        cRegistrar(unsigned (*window_class_id)(), AvatarMaker make);
    };

    KcWindowAvatar* CreateAvatar(KcWindow* window, const KcString& style) override;
};

// The common shape of the controls' avatar classes.
#define KM_DECLARE_WINDOW_AVATAR(cls)                                                                                  \
    KM_DECLARE_CLASS(cls);                                                                                             \
    explicit cls(KcWindow* window = nullptr) : KcWindowAvatar(window) {}                                               \
    cls(const cls& other) = default;                                                                                   \
    cls* Clone() const override                                                                                        \
    {                                                                                                                  \
        return new cls(*this);                                                                                         \
    }

template<class Avatar>
KcWindowAvatar* KMakeWindowAvatar(KcWindow* window)
{
    return new Avatar(window);
}

// Windows of exactly that class get avatars of that class from the engine's
// factory.
#define KM_REGISTER_WINDOW_AVATAR(window_class, avatar_class)                                                          \
    static const KcWindowAvatarFactory::cRegistrar window_class##_avatar_registrar(&window_class::StaticClassID,       \
                                                                                   &KMakeWindowAvatar<avatar_class>)
