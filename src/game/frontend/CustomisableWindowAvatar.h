#pragma once

#include "engine/gui/Font.h"
#include "engine/gui/TextLayout.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/ReferenceTracker.h"
#include "game/frontend/WindowAvatar.h"

// The avatar whose look its owner sets at run time: per window state
// (neutral, focused, selected) a colour, a three-piece background and an
// icon from the alpha map, and how the window's title is placed. Buttons,
// static windows, radio buttons and edit boxes draw with it.
class qcCustomisableWindowAvatar : public qcWindowAvatar
{
    KM_DECLARE_CLASS(qcCustomisableWindowAvatar);
    typedef KcGraphicsEngine E;

public:
    // Cells of the icon alpha map; odd values mark the chosen or occupied
    // form of each pair.
    enum eIcon
    {
        I_None = 0,
        I_Chosen = 1,
        I_NotChosen = 2,
        I_Occupied = 3,
        I_Empty = 4,
        I_Fitted = 5,
        I_NotFitted = 6,
        icon_count = 7
    };

    // One icon slot: its cell on the alpha map (texels, and texture
    // coordinates) and its top-left corner in the window's canvas.
    struct sIcon
    {
        KcRect<int> m_area{0, 0, 0, 0};
        KcRect<float> m_texture_area{0, 0, 0, 0};
        KcPoint<int> m_position{0, 0};
        bool m_shown = true;
    };

    explicit qcCustomisableWindowAvatar(KcWindow* window = nullptr);
    // The window's avatar when it is one of these; null otherwise.
    static qcCustomisableWindowAvatar* Of(KcWindow* window);
    // The window, the centring and the text offset; the rest starts empty.
    qcCustomisableWindowAvatar(const qcCustomisableWindowAvatar& other);
    ~qcCustomisableWindowAvatar() override;
    // The whole look; the window shown stays (a scene node is not assigned).
    qcCustomisableWindowAvatar& operator=(const qcCustomisableWindowAvatar& other);

    qcCustomisableWindowAvatar* Clone() const override;

    // The look of the window's state, then its children.
    void Draw() override;
    // State bit 0 focused, bit 1 selected: focus wins for the background
    // and the text, selection for the icon.
    void DrawInState(int state);

    void SetStateColours(const KcColour& neutral, const KcColour& focused, const KcColour& selected);
    const KcColour& NeutralColour() const { return m_colours[0]; }
    const KcColour& FocusedColour() const { return m_colours[1]; }
    const KcColour& SelectedColour() const { return m_colours[2]; }

    // Left, middle and right piece of the neutral, focused and selected
    // backgrounds, in texels of the texture. A texture that cannot be made
    // leaves no background and the pieces as they were.
    void SetStateTextures(const KcString& texture, const KcRect<int>& neutral_left, const KcRect<int>& neutral_middle,
                          const KcRect<int>& neutral_right, const KcRect<int>& focused_left,
                          const KcRect<int>& focused_middle, const KcRect<int>& focused_right,
                          const KcRect<int>& selected_left, const KcRect<int>& selected_middle,
                          const KcRect<int>& selected_right);
    KiTextureImage* StateTexture() const { return m_texture.Get(); }
    // Piece 0..8 in the order given to SetStateTextures.
    const KcRect<int>& StateTextureArea(unsigned piece) const { return m_texture_areas[piece < 9 ? piece : 0]; }

    // Centred, or from the left edge by left_offset pixels.
    void SetTextFormatting(bool centred, unsigned left_offset);
    bool Centred() const { return m_centred; }
    unsigned TextOffset() const { return m_text_offset; }

    // Slots 0, 1 and 2 from the three cells.
    void SetStateIcons(eIcon neutral, eIcon focused, eIcon selected);
    // Slots other than 0..2 are ignored.
    void SetAlphaMappedIcon(const sIcon& icon, unsigned slot);
    void SetAlphaMappedIcon(const KcRect<int>& area, const KcPoint<int>& position, unsigned slot);
    // False for a slot beyond 2 or one that is not shown.
    bool AlphaMappedIcon(sIcon& out, unsigned slot) const;

    static const KcString& IconTexture() { return m_icon_texture; }
    static const KcPoint<int>& IconSize() { return m_icon_size; }
    static int IconOffset() { return m_icon_offset; }

    static const KcString m_icon_texture;
    // Made by the first of these avatars, kept until exit.
    static KcPtr<KiTextureImage> m_p_alpha_map;
    static const KcPoint<int> m_icon_size;
    // Pixels from the canvas's right edge to an icon's left edge.
    static int m_icon_offset;
    // The top-left texel of each cell on the alpha map.
    static const KcPoint<int> m_icons[icon_count];

protected:
    // The cell, placed at the window's right edge less the icon offset.
    void SetAlphaMappedIcon(const eIcon& icon, unsigned slot);

private:
    static void AcquireAlphaMap();
    static inline unsigned m_alpha_map_users = 0;
    void DrawBackground(E& engine, int state);
    void DrawTitle(E& engine, int state);
    void DrawIcon(E& engine, int state);
    KcTextLayout& TitleLayout(const KcString& title, KcFont& font);

    KcRect<int> m_texture_areas[9] = {};
    KcColour m_colours[3];
    KcPtr<KiTextureImage> m_texture;
    bool m_centred = true;
    unsigned m_text_offset = 0;
    sIcon m_icons_shown[3];
    // The title as last laid out, kept until the title or the font changes;
    // the font is held so that its address cannot come back as another's.
    KcTextLayout m_title_layout;
    KcString m_laid_title;
    KcPtr<KcFont> m_p_laid_font;
};
