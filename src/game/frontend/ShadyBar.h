#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/KeptVertices.h"

#include <span>

class KcFont;
class KiSound;

// The animated band behind the front-end screens: a dark translucent strip
// with glowing edges, two layers of scrolling detail, falling columns of
// glyphs and a glow trail after the pointer; on the player base it carries a
// labelled button. Three bars exist for the life of the library; the screens
// that show them share the pictures, font and sounds: each Create is one
// holder more, each Destroy one fewer, the first holder loads them and the
// last frees them, so a screen deleted late cannot take them from another.
class qcShadyBar
{
public:
    struct sFlyby
    {
        float m_height = 0.0f;  // 0: the slot is free
        float m_x = 0.0f;
        float m_y = 0.0f;  // the top of the column
        int m_index = 0;
        float m_speed = 0.0f;  // pixels per second
    };

    static constexpr float m_speed = 1500.0f;
    static constexpr float m_fade_speed = 2.0f;
    static constexpr float m_bar_alpha = 0.8f;
    static constexpr float m_detail_alpha = 0.1f;
    static constexpr float m_edge_alpha = 0.2f;
    static constexpr float m_glow_alpha = 0.1f;
    static constexpr int m_edge_width = 8;
    static constexpr float m_u_scroll_rate = 20.0f;
    static constexpr float m_v_scroll_rate = 20.0f;
    static constexpr float m_min_flyby_speed = 25.0f;
    static constexpr float m_max_flyby_speed = 90.0f;
    static constexpr float m_min_flyby_time = 0.0f;
    static constexpr float m_max_flyby_time = 6.0f;
    static constexpr int m_flyby_cw = 16;
    static constexpr int m_flyby_ch = 13;
    static constexpr float m_min_flyby_height = 3.0f * m_flyby_ch;
    static constexpr float m_max_flyby_height = 30.0f * m_flyby_ch;
    static constexpr unsigned flyby_count = 8;
    static constexpr unsigned glow_count = 10;
    static const KcColour m_bar_colour;
    static const KcColour m_detail_colour;
    static const KcColour m_glow_colour;

    static void Create();
    static void Destroy();

    static qcShadyBar& Vertical() { return m_vertical; }
    static qcShadyBar& Horizontal() { return m_horizontal; }
    static qcShadyBar& RHS() { return m_rhs; }

    void SetOrigin(int x, int y)
    {
        m_x = x;
        m_y = y;
    }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    // Plays the expand or the contract sound when the target grows or shrinks.
    void SetTargetWidth(int width);
    void SetTargetHeight(int height) { m_target_height = height; }
    int TargetWidth() const { return m_target_width; }
    void SetOpacity(float opacity) { m_opacity = opacity; }
    void SetTargetOpacity(float opacity) { m_target_opacity = opacity; }
    float RightEdge() const { return static_cast<float>(m_x + m_target_width); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float Opacity() const { return m_opacity; }
    const sFlyby& Flyby(unsigned slot) const { return m_flybys[slot % flyby_count]; }

    bool IsMoving() const;
    // Moves the size and opacity towards their targets by the application's
    // frame time.
    void Tick();
    void Render(bool glow, bool button);
    // Draws what first.Render and then second.Render would. When a pixel
    // lies between their bands and no base button is drawn, each layer of
    // both goes in one state, as one list.
    static void RenderPair(qcShadyBar& first, qcShadyBar& second, bool glow, bool button);

private:
    struct sGlow
    {
        float m_x = 0.0f, m_y = 0.0f, m_intensity = 0.0f;
    };
    struct sQuad
    {
        float m_xa, m_ya, m_xb, m_yb;
        float m_ua, m_va, m_ub, m_vb;
    };
    // What the band's and the edges' quads are made from: the same inputs
    // make the same vertices, frame after frame.
    struct sStillInputs
    {
        KcRect<float> m_band;
        float m_opacity;
        float m_red, m_green, m_blue;
        float m_global_alpha;
        int m_viewport_width, m_viewport_height;
    };
    typedef KcKeptVertices<sStillInputs> tKeptLayer;

    bool IsRightHand() const { return this == &m_rhs; }
    bool Visible() const;
    bool HasFlybys() const;
    KcRect<float> Band() const;
    // The bars' layers in order, each drawn for every bar in turn.
    static void RenderLayers(std::span<qcShadyBar* const> bars, bool glow, bool button);
    static void DrawLayer(KcGraphicsEngine& engine, std::span<qcShadyBar* const> bars,
                          void (qcShadyBar::*add)(KcGraphicsEngine&));
    // Each layer's quads, added to the open list.
    void AddBand(KcGraphicsEngine& engine);
    void AddEdges(KcGraphicsEngine& engine);
    void MakeBand(KcGraphicsEngine& engine);
    void MakeEdges(KcGraphicsEngine& engine);
    // The layer's kept vertices, made again when its inputs changed.
    void AddStill(KcGraphicsEngine& engine, tKeptLayer& kept, void (qcShadyBar::*make)(KcGraphicsEngine&));
    void AddDetail(KcGraphicsEngine& engine);
    void AddFlybys(KcGraphicsEngine& engine);
    void AddGlow(KcGraphicsEngine& engine);
    void TickFlybys(float dt);
    void LaunchFlyby();
    void AddFlyby(KcGraphicsEngine& engine, sFlyby& flyby, float dt, const KcRect<float>& band);
    void TrailPointer();
    void AddGlowQuad(KcGraphicsEngine& engine, float x, float y, float alpha, const KcRect<float>& band);
    void DrawButton();
    // Cuts the quad to the band, moving its texture coordinates with it;
    // false when nothing of it lies inside.
    static bool Clip(const KcRect<float>& band, sQuad& quad);
    // Quads of one state are drawn together, as one triangle list: AddQuad
    // adds one in the current colour (the alphas are top left, top right,
    // bottom left and bottom right) to the engine's open list, DrawQuads
    // draws those added.
    static void AddQuad(KcGraphicsEngine& engine, const sQuad& quad, const float (&alphas)[4]);
    static void OpenQuads(KcGraphicsEngine& engine);
    static void DrawQuads(KcGraphicsEngine& engine);

    int m_x = 0, m_y = 0;
    int m_width = 0, m_target_width = 0;
    int m_height = 0, m_target_height = 0;
    float m_opacity = 1.0f, m_target_opacity = 1.0f;
    sGlow m_glow[glow_count];
    unsigned m_glow_index = 0;
    sFlyby m_flybys[flyby_count];
    float m_flyby_timer = 1.0f;
    bool m_button_held = false;
    tKeptLayer m_kept_band;
    tKeptLayer m_kept_edges;

    static KcGraphicsEngine::sTexture m_detail_texture;
    static KcGraphicsEngine::sTexture m_glow_texture;
    static KcGraphicsEngine::sTexture m_text_flyby_texture;
    static KcGraphicsEngine::sTexture m_gui_texture;
    static KcFont* m_p_font;
    static KiSound* m_p_expand;
    static KiSound* m_p_contract;

    static unsigned m_holders;
    // Whether AddQuad began the engine's primitive that DrawQuads ends.
    static bool m_quads_open;

    static qcShadyBar m_vertical;
    static qcShadyBar m_horizontal;
    static qcShadyBar m_rhs;
};

// A screen's one hold on the bars' shared resources, let go at the latest
// with the screen: a screen activated again without being deactivated still
// holds them once.
class qcShadyBarHold
{
public:
    qcShadyBarHold() = default;
    qcShadyBarHold(const qcShadyBarHold&) = delete;
    qcShadyBarHold& operator=(const qcShadyBarHold&) = delete;
    ~qcShadyBarHold() { Release(); }

    void Take();
    void Release();

private:
    bool m_held = false;
};
