#pragma once

#include <memory>

#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"

class KcGraphicsEngine;
class KcSprite;
class KcString;

// Keeps the pointer's position, wheel and three buttons from six commands of
// the input mapper: "PointerX", "PointerY" and "PointerZ" (positions) and
// "PointerButton1" to "PointerButton3" (pressed and released).
class KcPointer : public KcObject
{
    KM_DECLARE_CLASS(KcPointer);

    KcPointer() = default;
    ~KcPointer() override;
    KcPointer(const KcPointer&) = delete;
    KcPointer& operator=(const KcPointer&) = delete;

    // Registers for all six commands, or for none: true when registered.
    bool Get();
    void Release();
    bool IsRegistered() const { return m_registered; }

    int XAxis() const { return m_x; }
    int YAxis() const { return m_y; }
    int ZAxis() const { return m_z; }
    // Bit 0: held; bit 1: changed since the last read, which clears it. So a
    // press reads 3 once, then 1; a release 2 once, then 0.
    int Button1() { return Read(m_buttons[0]); }
    int Button2() { return Read(m_buttons[1]); }
    int Button3() { return Read(m_buttons[2]); }

    void OnMessage(KcPtr<KmBase> message) override;

private:
    static int Read(int& button);

    bool m_registered = false;
    int m_x = 0, m_y = 0, m_z = 0;
    int m_buttons[3] = {0, 0, 0};
};

// A sprite drawn with its hot spot on a position in pixels; without a sprite
// nothing is drawn.
class KcCursor
{
public:
    // With the default image.
    KcCursor();
    KcCursor(const KcPoint<int>& position, const KcPoint<int>& origin);
    KcCursor(const KcCursor& other);
    KcCursor& operator=(const KcCursor& other);
    ~KcCursor();

    const KcPoint<int>& GetPoint() const { return m_position; }
    const KcPoint<int>& HotSpot() const { return m_hot_spot; }
    const KcSprite* Sprite() const { return m_p_sprite.get(); }

    // The position becomes the point less the origin.
    void Update(const KcPoint<int>& point);
    // An empty request hides the cursor.
    void Set(const KcString& texture_request, const KcPoint<int>& hot_spot);
    void SetDefault();
    void Render(KcGraphicsEngine& engine) const;

private:
    void PlaceSprite();

    KcPoint<int> m_position;
    KcPoint<int> m_origin;
    std::unique_ptr<KcSprite> m_p_sprite;
    KcPoint<int> m_hot_spot;
};

// The GUI's one mouse: a cursor that follows the pointer, drawn on top of the
// frame. The game creates it once the input scheme is loaded and destroys it
// at shutdown.
class KcMouse
{
public:
    // The instance, made when there is none; its pointer registers at once.
    static KcMouse* Create();
    static void Destroy();
    // Null when there is no mouse.
    static KcMouse* Instance() { return m_p_instance; }

    KcMouse(const KcMouse&) = delete;
    KcMouse& operator=(const KcMouse&) = delete;

    KcCursor& Cursor() { return m_cursor; }
    KcPointer& Pointer() { return m_pointer; }

    // Moves the cursor to the pointer.
    void Tick();
    // In screen pixels over the whole window; the transform, camera, clip
    // planes and viewport come back afterwards, the polygon and vertex
    // settings stay.
    void Render(KcGraphicsEngine& engine);
    void Render();

private:
    KcMouse();
    ~KcMouse() = default;

    KcCursor m_cursor;
    KcPointer m_pointer;

    static KcMouse* m_p_instance;
};
