#pragma once

#include "engine/render/SceneNode.h"
#include "engine/render/Sprite.h"
#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"

#include <memory>

class KcWindow;
class KcWindowFrameSim;
class KcWindowManager;

// Draws a frame's background and its dimming; the window manager calls Draw
// directly before drawing the frame's windows.
class KcWindowFrameAvatar : public KcSceneNode
{
    KM_DECLARE_CLASS(KcWindowFrameAvatar);

public:
    explicit KcWindowFrameAvatar(KcWindowFrameSim* frame = nullptr) : m_p_frame(frame) {}
    KcWindowFrameAvatar(const KcWindowFrameAvatar& other) = default;

    KcWindowFrameAvatar* Clone() const override { return new KcWindowFrameAvatar(*this); }

    // Leaves the render state it sets.
    void Draw();

private:
    KcWindowFrameSim* m_p_frame;
};

// The top of one tree of windows on the screen: a rectangle, an invisible root
// window covering it, an optional background image and an optional dimming of
// its area. The frame owns its root window and so every window below it.
class KcWindowFrameSim : public KcObject
{
    KM_DECLARE_CLASS(KcWindowFrameSim);

public:
    // Not made active: the form made by name.
    KcWindowFrameSim();
    // The root window covers the rectangle and becomes the active window.
    KcWindowFrameSim(KcWindowManager* manager, const KcRect<int>& rect);
    // An empty frame whose root window builds itself from the description.
    KcWindowFrameSim(KcWindowManager* manager, const KcString& unused, const KcString& description);
    KcWindowFrameSim(const KcWindowFrameSim& other);
    KcWindowFrameSim& operator=(const KcWindowFrameSim&) = delete;
    ~KcWindowFrameSim() override;

    KcWindowFrameSim* Clone() const override { return new KcWindowFrameSim(*this); }

    KcWindowFrameAvatar* WindowFrameAvatar() const { return m_p_avatar; }
    KcWindow* TopWindow() const { return m_p_top_window; }
    const KcRect<int>& Size() const { return m_size; }
    unsigned Width() const { return static_cast<unsigned>(m_size.right - m_size.left); }
    unsigned Height() const { return static_cast<unsigned>(m_size.bottom - m_size.top); }
    bool Dim() const { return m_dim; }
    // The background image, drawn over the frame's size.
    KcSprite* Sprite() const { return m_p_sprite.get(); }

    // Nothing changes when the image cannot be loaded.
    void SetBackgroundImage(const KcString& request, bool dim);
    // Places the avatar in 3D so that frame pixel (x, y) lies at
    // corner + x * X + y * Y, X and Y spanning the frame to right and down.
    void SetPlacement(const KcGenericVector<float>& corner, const KcGenericVector<float>& right,
                      const KcGenericVector<float>& down);

private:
    void MakeRoot(KcWindowManager* manager);

    KcWindowFrameAvatar* m_p_avatar;
    KcWindow* m_p_top_window = nullptr;
    KcRect<int> m_size;
    KcWindowManager* m_p_manager = nullptr;
    std::unique_ptr<KcSprite> m_p_sprite;
    bool m_dim = false;
};
