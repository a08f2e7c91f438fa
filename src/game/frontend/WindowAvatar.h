#pragma once

#include "engine/gui/WindowAvatar.h"
#include "engine/render/KeptVertices.h"
#include "engine/utils/Colour.h"

class KiTextureImage;

// The game's window look: every element is a textured quad from the GUI
// sheet, laid onto its screen rectangle in one of four orientations, and a
// run of elements is one triangle list. Texture areas (texels, canvases) have
// exclusive right and bottom edges, GUI areas (screen pixels) inclusive ones.
class qcWindowAvatar : public KcWindowAvatar
{
    KM_DECLARE_CLASS(qcWindowAvatar);

public:
    // How a texture area is laid onto its rectangle; other values draw
    // nothing.
    enum eDesiredOrientation : int
    {
        DO_AsOnSheet = 0,
        DO_QuarterClockwise = 1,
        DO_HalfTurn = 2,
        DO_QuarterAnticlockwise = 3
    };

    explicit qcWindowAvatar(KcWindow* window = nullptr);
    qcWindowAvatar(const qcWindowAvatar& other);
    ~qcWindowAvatar() override;
    qcWindowAvatar& operator=(const qcWindowAvatar&) = delete;

    qcWindowAvatar* Clone() const override;

    static KcColour BrightOrange();
    static KcColour Orange();
    static KcColour DimmedOrange();

    // One triangle list for a run of elements, additive by alpha, unculled
    // and without depth, in white at the global alpha.
    static void BeginElementDrawing(KcGraphicsEngine& engine);
    static void EndElementDrawing(KcGraphicsEngine& engine);

    static void DrawElement(KcGraphicsEngine& engine, KiTextureImage* texture, const KcRect<int>& gui_area,
                            const KcRect<float>& texture_area, const eDesiredOrientation& orientation);
    // The part of the GUI area inside the clip, with the matching share of
    // the texture area, moved by the offset.
    static void DrawClippedElement(KcGraphicsEngine& engine, const KcRect<int>& gui_area, const KcRect<int>& clip,
                                   const KcPoint<int>& offset, KiTextureImage* texture,
                                   const KcRect<float>& texture_area, const eDesiredOrientation& orientation);
    // Three pieces across a texture area: the ends keep their widths, the
    // middle stretches over the gap. Pieces are integer texture areas.
    static void DrawHorizontalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area,
                                               const KcRect<int>& clip, const KcPoint<int>& offset,
                                               KiTextureImage* texture, const KcRect<int>& left,
                                               const eDesiredOrientation& left_orientation, const KcRect<int>& middle,
                                               const eDesiredOrientation& middle_orientation, const KcRect<int>& right,
                                               const eDesiredOrientation& right_orientation);
    // The right end is the left end turned half a turn.
    static void DrawSymmetricHorizontalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area,
                                                        const KcRect<int>& clip, const KcPoint<int>& offset,
                                                        KiTextureImage* texture, const KcRect<int>& end,
                                                        const eDesiredOrientation& end_orientation,
                                                        const KcRect<int>& middle,
                                                        const eDesiredOrientation& middle_orientation);
    static void DrawVerticalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area, const KcRect<int>& clip,
                                             const KcPoint<int>& offset, KiTextureImage* texture,
                                             const KcRect<int>& top, const eDesiredOrientation& top_orientation,
                                             const KcRect<int>& middle, const eDesiredOrientation& middle_orientation,
                                             const KcRect<int>& bottom, const eDesiredOrientation& bottom_orientation);
    static void DrawSymmetricVerticalSegmentedElement(KcGraphicsEngine& engine, const KcRect<int>& area,
                                                      const KcRect<int>& clip, const KcPoint<int>& offset,
                                                      KiTextureImage* texture, const KcRect<int>& end,
                                                      const eDesiredOrientation& end_orientation,
                                                      const KcRect<int>& middle,
                                                      const eDesiredOrientation& middle_orientation);
    // A frame of the given thickness laid out from (0, 0) to the area's right
    // and bottom, in its own triangle list.
    static void DrawBorder(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                           const int& thickness, KiTextureImage* texture, const KcRect<float>& corner,
                           const KcRect<float>& straight);
    // What a border's vertices are made from, its colour and alpha with them.
    struct sBorderInputs
    {
        const KiTextureImage* m_p_texture;
        KcRect<int> m_area, m_clip;
        KcPoint<int> m_offset;
        int m_thickness;
        KcRect<float> m_corner, m_straight;
        float m_texel[2];
        float m_r, m_g, m_b, m_alpha;
        // So that the inputs have no padding to compare.
        int m_unused;
    };
    static_assert(sizeof(sBorderInputs) == sizeof(void*) + 26 * sizeof(int));
    typedef KcKeptVertices<sBorderInputs> tKeptBorder;
    // The same, its vertices kept in kept and copied from there while the
    // inputs stay the same.
    static void DrawBorder(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                           const int& thickness, KiTextureImage* texture, const KcRect<float>& corner,
                           const KcRect<float>& straight, tKeptBorder& kept);
    // The frame split by a horizontal divider whose bottom is split pixels
    // from the top.
    static void DrawSplitterWindow(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                                   const int& thickness, const int& split, KiTextureImage* texture,
                                   const KcRect<float>& corner, const KcRect<float>& straight,
                                   const KcRect<float>& t_piece, const KcRect<float>& crossbar);

    // Texels to texture coordinates; all zero without a texture.
    static KcRect<float> IntToFloatTextureAreas(const KiTextureImage* texture, const KcRect<int>& area);
    static void TextureAreaToGUIArea(KcRect<int>& area);
    static void GUIAreaToTextureArea(KcRect<int>& area);
    // The size the area takes on screen once turned.
    static int TextureWidth(const KcRect<int>& area, const eDesiredOrientation& orientation);
    static int TextureHeight(const KcRect<int>& area, const eDesiredOrientation& orientation);

    // Texels on the GUI sheet, and their texture coordinates once a sheet is
    // loaded.
    static const KcRect<int> m_scrollbar_end_neutral_int;
    static const KcRect<int> m_scrollbar_end_focused_int;
    static const KcRect<int> m_scrollbar_end_selected_int;
    static const KcRect<int> m_scrollbar_body_neutral_int;
    static const KcRect<int> m_scrollbar_body_focused_int;
    static const KcRect<int> m_scrollbar_body_selected_int;
    static const KcRect<int> m_scrollbar_bubble_neutral_int;
    static const KcRect<int> m_scrollbar_bubble_focused_int;
    static const KcRect<int> m_scrollbar_bubble_selected_int;
    static const KcRect<int> m_fancy_scrollbar_end_int;
    static const KcRect<int> m_fancy_scrollbar_body_int;
    static const KcRect<int> m_fancy_scrollbar_bubble_int;
    static const KcRect<int> m_fancy_border_corner_int;
    static const KcRect<int> m_fancy_border_straight_int;
    static const KcRect<int> m_fancy_splitter_T_piece_int;
    static const KcRect<int> m_fancy_splitter_crossbar_int;
    static KcRect<float> m_scrollbar_end_neutral;
    static KcRect<float> m_scrollbar_end_focused;
    static KcRect<float> m_scrollbar_end_selected;
    static KcRect<float> m_scrollbar_body_neutral;
    static KcRect<float> m_scrollbar_body_focused;
    static KcRect<float> m_scrollbar_body_selected;
    static KcRect<float> m_scrollbar_bubble_neutral;
    static KcRect<float> m_scrollbar_bubble_focused;
    static KcRect<float> m_scrollbar_bubble_selected;
    static KcRect<float> m_fancy_scrollbar_end;
    static KcRect<float> m_fancy_scrollbar_body;
    static KcRect<float> m_fancy_scrollbar_bubble;
    static KcRect<float> m_fancy_border_corner;
    static KcRect<float> m_fancy_border_straight;
    static KcRect<float> m_fancy_splitter_T_piece;
    static KcRect<float> m_fancy_splitter_crossbar;

    static const char* const m_gui_texture;
    // Held while any of the game's avatars lives.
    static KiTextureImage* m_p_gui_texture;
    static unsigned m_num_instances;

    // The kept vertices of this avatar's border.
    tKeptBorder& KeptBorder() { return m_kept_border; }

private:
    static void AcquireSheet();
    static void ReleaseSheet();
    static void DrawBorder(const KcRect<int>& area, const KcRect<int>& clip, const KcPoint<int>& offset,
                           const int& thickness, KiTextureImage* texture, const KcRect<float>& corner,
                           const KcRect<float>& straight, tKeptBorder* kept);
    // Binds the texture as drawing an element does.
    static void BindElementTexture(KcGraphicsEngine& engine, KiTextureImage* texture);

    tKeptBorder m_kept_border;
};
