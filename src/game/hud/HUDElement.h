#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcFont;
class qcHUD;
class KiSound;
class qiSim;
class qcShip;
struct qcContact;

// A piece of the head-up display, filed by the HUD by the kind of its base
// and drawn when its visibility mask shares a bit with the HUD's mode.
// Its statics are the drawing kit every element shares: palette, sprite
// atlas, fonts, textures, localised type and status texts, audio cues and
// the rules that turn game data into HUD vocabulary. The HUD loads the
// shared resources when it is made and releases them when it goes.
class qiHUDElement : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(qiHUDElement);

public:
    enum eAudioCue : unsigned
    {
        AC_ValidInput,
        AC_InvalidInput,
        AC_TargetChanged,
        AC_MissileWarning,
        AC_Klaxon,
        AC_Ping,
        AC_Count
    };

    // Texels; the hot spot is the sprite point placed at the drawing
    // position. Texture coordinates are the atlas rectangle over 256.
    struct sSprite
    {
        float m_width;
        float m_height;
        float m_hot_x;
        float m_hot_y;
        float m_left;
        float m_top;
        float m_right;
        float m_bottom;
        int m_texture;
    };

    struct sSegmentStyle
    {
        int m_segment_sprite;
        int m_end_sprite;
        float m_pitch;
        float m_height;
        float m_end_width;
    };

    struct sFont
    {
        KcFont* m_p_font;
        // The glyph "M" plus the font's adjustment.
        float m_cell_width;
        float m_line_height;
    };

    static constexpr int sprite_count = 93;
    // Sprites that several elements draw.
    static constexpr int sprite_sub_target = 3;
    static constexpr int sprite_waypoint = 47;
    static constexpr int sprite_unknown = 49;
    static constexpr int sprite_lagrange = 60;
    static constexpr int font_count = 3;
    static constexpr int texture_count = 4;
    static constexpr int type_count = 32;
    static constexpr int status_count = 8;
    static constexpr int random_count = 1024;
    static constexpr int segment_style_count = 4;
    static constexpr int level_count = 3;
    // The distance given for a target in another world.
    static constexpr double out_of_system_range = 3.4028234663852886e38;

    static const KcColour hud_colour;
    static const KcColour amber;
    static const KcColour yellow;
    static const KcColour red;
    static const KcColour blue;
    static const KcColour light_blue;

    // Tables indexed by data: an index outside a table gives its entry 0.
    static const sSprite& Sprite(int sprite);
    static const sSegmentStyle& SegmentStyle(int style);
    static float LevelAlpha(int level);
    static const sFont& Font(int font);
    static const KcGraphicsEngine::sTexture& Texture(int texture);
    static const KcString& ShortTypeText(unsigned type);
    static const KcString& LongTypeText(unsigned type);
    // The text key of a sim type's long name; the score table names kills by it.
    static const char* LongTypeKey(unsigned type);
    // The status texts that the kit's rules and the elements name.
    enum eStatus : unsigned
    {
        // The radar's count of contacts: one, several, none.
        S_Contact = 0,
        S_Contacts = 1,
        S_NoContacts = 2,
        S_UnknownContact = 3,
        // Beside a target in another system, in place of its range.
        S_OutOfSystemRange = 4,
        // A distance to another world.
        S_OutOfSystem = 5,
        // A ship system that is not working, and one that is destroyed.
        S_Offline = 6,
        S_Destroyed = 7
    };
    static const KcString& StatusText(unsigned status);
    static float RandomValue(unsigned index) { return m_random[index % random_count]; }
    // The colour of a contact's feeling class, 0 hate to 4 love.
    static const KcColour& DispositionColour(unsigned disposition);
    // The colour of the 3-D line kit; black until the line kit first runs.
    static KcColour m_line_colour_3d;

    qiHUDElement() = default;
    qiHUDElement(const qiHUDElement&) = delete;
    qiHUDElement& operator=(const qiHUDElement&) = delete;

    virtual void Render() = 0;
    // The HUD's word after a frame in which it did not draw the element:
    // hidden by the mode, behind an open panel, or no ship to draw for.
    virtual void NotRendered() {}
    // The HUD marks what it draws in a frame and takes the marks at its end.
    void MarkRendered() { m_rendered = true; }
    bool TakeRendered()
    {
        const bool rendered = m_rendered;
        m_rendered = false;
        return rendered;
    }

    // 1 flying the own ship, 2 by remote link.
    unsigned VisibilityMask() const { return m_visibility_mask; }
    qcHUD* Owner() const { return m_p_owner; }
    void SetOwner(qcHUD* owner) { m_p_owner = owner; }
    // Set by the HUD in a frame the target or sub-target changed, and never
    // cleared by it: an element that wants one event clears them itself.
    bool TargetChanged() const { return m_target_changed; }
    bool SubTargetChanged() const { return m_sub_target_changed; }
    void SetTargetChanged(bool target, bool sub_target)
    {
        m_target_changed = target;
        m_sub_target_changed = sub_target;
    }

    static void LoadStatics();
    static void ReleaseStatics();
    // The first column of the key's localised text.
    static KcString Localised(const KcString& key);
    // The engine's current colour and alpha.
    static void SetColour(const KcColour& colour, float alpha);
    // text[i] = the localised text of key[i].
    static void LocaliseTable(unsigned count, const char* const* keys, KcString* texts);
    static KcString UpperCaseName(const KcObject& object);
    // The first live element of the class of that name (that class itself,
    // not one derived from it), or null.
    static qiHUDElement* FirstInstance(const KcString& class_name);
    // Given the localised name the held one was made from, the name is made
    // again only when that text changed (a record filled each frame).
    static void ContactInfo(const qcContact& contact, const qiSim* sim, KcString& name, KcString& type,
                            KcString& faction, KcColour& colour, bool& unknown, KcString* name_source = nullptr);
    // The sprite of the sim's map icon, 0 for none.
    static int ContactIcon(const qiSim& sim);
    static KcString FormatDistance(double metres);
    static KcColour HealthColour(float fraction);
    // The ship the player pilot flies; null for none.
    static qcShip* PlayerShip();
    static double GameSeconds();
    // Waypoints and Lagrange points: places, not things.
    static bool IsPlace(int type);
    // The value's share of the maximum; whole without a maximum.
    static float Fraction(float value, float maximum);
    static void PlayAudioCue(eAudioCue cue, float pitch, float volume);
    static void PlayAudioCue(eAudioCue cue) { PlayAudioCue(cue, 1, 1); }
    static void LoopAudioCue(eAudioCue cue, bool loop);
    static int CueLoopCount(eAudioCue cue) { return cue < AC_Count ? m_cue_loops[cue] : 0; }
    static KiSound* CueSound(eAudioCue cue) { return cue < AC_Count ? m_p_cues[cue] : nullptr; }

    // The drawing primitives (HUDPrimitives.cpp): 2-D in viewport pixels at
    // depth 0.1, in the engine's current colour, alphas scaled by its global
    // alpha unless a primitive says otherwise.

    // Horizontal alignment codes of the kit; vertical ones for text.
    enum eAlignment : int
    {
        A_Left = 0,
        A_Right = 1,
        A_Centre = 2
    };
    enum eVerticalAlignment : int
    {
        VA_Top = 0,
        VA_Bottom = 1,
        VA_Middle = 2
    };

    // A segmented gauge, set up by its owner.
    struct sGauge
    {
        float m_x;
        float m_y;
        float m_length;
        int m_style;
        bool m_tab;
        int m_icon;
        bool m_highlighted;
        KcColour m_colour;
        float m_threshold;
        // The alarm is for values below the threshold instead of above.
        bool m_alarm_below;
    };

    // Sprites go into a triangle batch of one kit texture that the caller
    // begins here and ends (KcGraphicsEngine::End). The bars, boxes, tabs,
    // labels and gauges draw into the same batch; those that need another
    // primitive draw it between and begin the batch again.
    static void BeginSprites(bool use_texture_alpha, int texture);
    // flip: bit 1 mirrors horizontally, bit 2 vertically.
    static void DrawSprite(float x, float y, int sprite, unsigned flip, float angle);
    // flags: 1 and 8 backgrounds, 2 a spinning ring, 4 a pulse.
    static void DrawIcon(float x, float y, int sprite, unsigned flags, unsigned flip, float angle);
    static void DrawCorners(float x, float y, int sprite, float angle);
    static void DrawCrosshair(float x, float y, float angle, float spread, bool alternate);
    static void DrawBar(float x, float y, float width, bool highlighted, int end_sprite, int middle_sprite);
    // A width of -1 is measured from the text.
    static void DrawLabelTab(float x, float y, const KcString& text, int icon, const KcColour& colour, int alignment,
                             bool highlighted, float width);
    static void DrawLabel(float x, float y, const KcString& text, int icon, const KcColour& colour, int alignment,
                          bool highlighted);
    static void DrawBox(float x, float y, float width, float height, bool highlighted);
    static void DrawSegmentBar(float x, float y, float length, float fraction, int style, bool capped);
    static void DrawVerticalSegmentBar(float x, float y, float height, float fraction);

    // marker_kind: 0 none, 1 the upper marker, 2 the lower, else both.
    static void DrawGauge(const sGauge& gauge, float value, int marker_kind, float marker_value);
    // The pieces a gauge is drawn from, for owners that fill it themselves.
    static void DrawGaugeFrame(const sGauge& gauge);
    static void DrawGaugeMarkers(const sGauge& gauge, int kind, float value);
    static void DrawGaugeSegment(const sGauge& gauge, int index, float alpha);
    static void DrawGaugeCap(const sGauge& gauge);

    // Text in a kit font: font 0 measures as fixed cells, the others as the
    // font lays them out.
    static void MeasureText(int font, const KcString& text, float& width, float& height);
    // level: 0 dim, 1 normal, 2 bright.
    static void DrawText(int font, int level, float x, float y, const KcString& text, int alignment,
                         int vertical_alignment);
    // The text from its top left at (x, y), only what lies between the two
    // clip columns, at a brightness level; the x where the text ends, 0 when
    // the clip is empty.
    static float DrawTextClipped(int font, int level, float x, float y, float clip_left, float clip_right,
                                 const KcString& text);

    // Depth-cued lines between viewport points with view depths, fading and
    // thinning from the near to the far cue distance.
    static void Begin3DLines(float near_cue, float far_cue, float alpha_min, float alpha_max, float width_min,
                             float width_max, bool thin_only);
    static void SetColour3D(const KcColour& colour);
    // start and end: viewport x, y and view depth; the factors scale the
    // depth cue at either end.
    static void Line3D(const float* start, const float* end, float start_factor, float end_factor);
    static void Line3D(const KcGenericVector<float>& start, const KcGenericVector<float>& end, float start_factor,
                       float end_factor)
    {
        const float s[3] = {start.x, start.y, start.z}, e[3] = {end.x, end.y, end.z};
        Line3D(s, e, start_factor, end_factor);
    }
    static void End3DLines();

    static void DrawScanLines(float x0, float y0, float x1, float y1, float strength);
    static void DrawPanelBackdrop(float fade);
    // intensities: the nine cells of the 3 x 3 grid, row by row.
    static void DrawHitFlash(float x0, float y0, float x1, float y1, const float* intensities);
    static void DrawScreenFrame();

protected:
    void SetVisibilityMask(unsigned mask) { m_visibility_mask = mask; }

private:
    unsigned m_visibility_mask = 1;
    qcHUD* m_p_owner = nullptr;
    bool m_target_changed = true;
    bool m_sub_target_changed = true;
    bool m_rendered = false;

    static sFont m_fonts[font_count];
    static KcGraphicsEngine::sTexture m_textures[texture_count];
    static KcString m_short_type_text[type_count];
    static KcString m_long_type_text[type_count];
    static KcString m_status_text[status_count];
    static KiSound* m_p_cues[AC_Count];
    static int m_cue_loops[AC_Count];
    static float m_random[random_count];
};
