#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/Rect.h"

class KcGraphicsEngine;
class KcString;
class KiTextureImage;

// A textured screen rectangle: part of a texture page drawn with its handle
// at a position, tinted, faded and blended normally or additively. Copies
// share the texture, each holding a reference.
class KcSprite
{
public:
    KcSprite() = default;
    KcSprite(const KcSprite& other);
    KcSprite& operator=(const KcSprite& other);
    virtual ~KcSprite();

    // Loads the page through the graphics device and takes its size; an
    // empty name changes nothing, a page the device cannot give leaves no
    // texture and the size as it was.
    void SetTexturePage(const KcString& name);
    // The size stays.
    void SetTexture(KiTextureImage* texture);
    void SetPageArea(const KcRect<float>& area) { m_page_area = area; }
    void SetTint(const KcColour& tint) { m_tint = tint; }
    // 0 opaque, 1 invisible.
    void SetTransparency(float transparency) { m_transparency = transparency; }
    void SetAdditive(bool additive) { m_additive = additive; }
    void SetFilter(bool filter) { m_filter = filter; }
    void SetPos(float x, float y, float z)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    void SetWidth(float width) { m_width = width; }
    void SetHeight(float height) { m_height = height; }
    // The handle's offset from the rectangle's top left.
    void SetHandle(float x, float y);

    float X() const { return m_x; }
    float Y() const { return m_y; }
    float Z() const { return m_z; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float XHandle() const { return m_x_handle; }
    float YHandle() const { return m_y_handle; }
    const KcRect<float>& PageArea() const { return m_page_area; }
    const KcColour& Tint() const { return m_tint; }
    float Transparency() const { return m_transparency; }
    bool Additive() const { return m_additive; }
    bool Filter() const { return m_filter; }
    KiTextureImage* Texture() const { return m_p_texture; }

    // Sets blending, alpha, colour, filter and depth state for the sprite and
    // leaves them set; draws nothing, and changes nothing, without a texture.
    void Render(KcGraphicsEngine& engine) const;
    // On the shared engine.
    void Render() const;

private:
    KcRect<float> m_page_area{0, 0, 1, 1};
    KcColour m_tint = KcColour::White();
    float m_transparency = 0.0f;
    bool m_additive = false;
    float m_x = 0, m_y = 0, m_z = 0.5f;
    float m_width = 0, m_height = 0;
    float m_x_handle = 0, m_y_handle = 0;
    KiTextureImage* m_p_texture = nullptr;
    bool m_filter = false;
};
