/*
 * Draws the backdrop behind the GUI overlays: a movie, black fades, an orange scan grid and a
 * flicker. Render gets the movie from ChooseMovie, ticks it, paints the layers inside one Push and
 * Pop of the engine state and then lets the base class draw its overlays on top. The given movie
 * and the show flag are static, so SetMovie works before a manager exists and affects whichever
 * one renders; the own movie belongs to a single manager and fills in while no movie is given.
 */
#include "game/frontend/PDAOverlayManager.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/NativeTime.h"
#include "game/frontend/Movie.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

KM_DEFINE_CLASS(qcPDAOverlayManager, qiGUIOverlayManager);

namespace
{
typedef KcGraphicsEngine E;

const KcColour orange(1.0f, 0.7490196f, 0.0f);
constexpr float fade_size = 32.0f;
constexpr float grid_step = 16.0f;
constexpr float band_height = 40.0f;
constexpr float band_peak = 37.0f;
constexpr float sweep_ms = 3000.0f;
constexpr float flicker_hold = 5.0f;
constexpr float flicker_level = 0.2f;

void Vertex(E& engine, float x, float y, float alpha)
{
    engine.SetAlpha(alpha);
    engine.AddVertex(x, y, 0.0f);
}

// A quad whose top edge has one alpha and its bottom edge another.
void VerticalGradient(E& engine, float left, float top, float right, float bottom, float top_alpha, float bottom_alpha)
{
    engine.Begin(E::PT_TriangleStrip);
    Vertex(engine, left, top, top_alpha);
    Vertex(engine, right, top, top_alpha);
    Vertex(engine, left, bottom, bottom_alpha);
    Vertex(engine, right, bottom, bottom_alpha);
    engine.End();
}

KcColour Scaled(const KcColour& colour, float factor)
{
    KcColour scaled = colour;
    scaled *= factor;
    return scaled;
}

float Opacity()
{
    return E::Instance().GlobalAlpha();
}
}  // namespace

void QDrawScanLayer(float fraction)
{
    E& engine = E::Instance();
    const E::sViewport& viewport = engine.Viewport();
    const float width = static_cast<float>(viewport.m_width);
    const float height = static_cast<float>(viewport.m_height);
    const float opacity = Opacity();
    engine.SetColour(Scaled(orange, 0.1f));
    engine.SetAlpha(0.2f * fraction * opacity);
    engine.DrawFilledRect(0.0f, 0.0f, width, height);
    engine.SetColour(orange);
    // The lines are strongest while the grid is small: their alpha runs from near 0.2 at a low
    // fraction through 0.14 at one half to 0.08 at 1, before the opacity.
    engine.SetAlpha(((1.0f - fraction) * 0.2f + 0.08f * fraction) * opacity);
    // The grid grows from the top left corner with the fraction. At a height of 480, a fraction of
    // 1 gives 30 rows and one half gives 15.
    const int rows = static_cast<int>(std::floor(fraction * height / grid_step));
    for (int row = 0; row < rows; ++row) {
        engine.DrawLine(0.0f, row * grid_step, width, row * grid_step, 1.0f, 1.0f);
    }
    const int columns = static_cast<int>(std::floor(fraction * width / grid_step));
    for (int column = 0; column < columns; ++column) {
        engine.DrawLine(column * grid_step, 0.0f, column * grid_step, height, 1.0f, 1.0f);
    }
    // The band starts just above the screen and ends just below it, so the wrap every 3000 ms is
    // not seen. At 4500 ms the phase is 0.5, and a height of 480 puts the top at 520 * 0.5 - 40 =
    // 220.
    const float phase = std::fmod(static_cast<float>(KnTimeWin32::AppTime()), sweep_ms) / sweep_ms;
    const float top = (height + band_height) * phase - band_height;
    // The fraction dims the colour here because each vertex sets its own alpha. The band brightens
    // over 37 pixels and drops off in the last 3, which gives it a long tail above a sharp lower
    // edge.
    engine.SetColour(Scaled(orange, 0.2f * fraction));
    VerticalGradient(engine, 0.0f, top, width, top + band_peak, 0.0f, opacity);
    VerticalGradient(engine, 0.0f, top + band_peak, width, top + band_height, opacity, 0.0f);
}

qcPDAOverlayManager::~qcPDAOverlayManager()
{
    DeleteOwnMovie();
}

// A different movie deletes the previous one, so pointers got from GivenMovie die with this call.
// Passing the same movie again changes only the show flag, and null makes ChooseMovie fall back to
// the own movie.
void qcPDAOverlayManager::SetMovie(qcMovie* movie, bool show)
{
    if (movie != m_p_given_movie) {
        delete m_p_given_movie;
    }
    m_p_given_movie = movie;
    m_show_movie = show;
}

void qcPDAOverlayManager::OnActivate()
{
    qiGUIOverlayManager::OnActivate();
}

// The given movie is paused so that OnResume can play it on, while the own movie is stopped and
// OnResume leaves it alone.
void qcPDAOverlayManager::OnSuspend()
{
    if (m_p_own_movie) {
        m_p_own_movie->Stop();
    }
    if (m_p_given_movie) {
        m_p_given_movie->Pause();
    }
    qiGUIOverlayManager::OnSuspend();
}

void qcPDAOverlayManager::OnResume()
{
    if (m_p_given_movie) {
        m_p_given_movie->Play();
    }
    qiGUIOverlayManager::OnResume();
}

// The given movie is deleted although it is static, and the pointer must be cleared because
// SetMovie would otherwise delete it a second time.
void qcPDAOverlayManager::OnDeactivate()
{
    DeleteOwnMovie();
    delete m_p_given_movie;
    m_p_given_movie = nullptr;
    qiGUIOverlayManager::OnDeactivate();
}

void qcPDAOverlayManager::DeleteOwnMovie()
{
    delete m_p_own_movie;
    m_p_own_movie = nullptr;
}

// Starts a 5 second hold and picks how fast the next flash dies away. With r between 0 and 1 the
// decay lies between 0.2 and about 0.067 per second, so a flash lasts 1 to 3 seconds.
void qcPDAOverlayManager::RestartFlicker()
{
    const float r = static_cast<float>(std::rand()) / 32767.0f;
    m_flicker_hold = flicker_hold;
    m_flicker_level = flicker_level;
    m_flicker_decay = flicker_level / (1.0f + 2.0f * r);
}

qcMovie* qcPDAOverlayManager::ChooseMovie()
{
    if (m_p_given_movie) {
        // The flag starts as true, so the first pass with a given movie also comes here; deleting
        // a null own movie does nothing.
        if (m_own_movie_in_use) {
            DeleteOwnMovie();
            m_own_movie_in_use = false;
        }
        return m_p_given_movie;
    }
    if (!m_p_own_movie) {
        m_p_own_movie = new qcGUIMovie;
        m_own_movie_in_use = true;
        RestartFlicker();
    }
    return m_p_own_movie;
}

// Black fades the movie's picture into the PDA: a frame inside its edge, a
// strip below it and a strip above the screen's bottom edge.
void qcPDAOverlayManager::DrawFades(const qcMovie& movie) const
{
    E& engine = E::Instance();
    const KcRect<int>& rect = movie.MovieBottom();
    const float x0 = static_cast<float>(rect.left), y0 = static_cast<float>(rect.top);
    const float x1 = static_cast<float>(rect.right + 1), y1 = static_cast<float>(rect.bottom);
    const float bottom = static_cast<float>(engine.Viewport().m_height);
    const float opacity = Opacity();
    engine.SetColour(0.0f, 0.0f, 0.0f);
    // The first corner is repeated to close the ring: five outer and inner pairs make the eight
    // triangles of the frame, opaque outside and clear 32 pixels further in.
    const float outer[][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    const float inner[][2] = {{x0 + fade_size, y0 + fade_size},
                              {x1 - fade_size, y0 + fade_size},
                              {x1 - fade_size, y1 - fade_size},
                              {x0 + fade_size, y1 - fade_size},
                              {x0 + fade_size, y0 + fade_size}};
    engine.Begin(E::PT_TriangleStrip);
    for (unsigned corner = 0; corner < 5; ++corner) {
        Vertex(engine, outer[corner][0], outer[corner][1], opacity);
        Vertex(engine, inner[corner][0], inner[corner][1], 0.0f);
    }
    engine.End();
    VerticalGradient(engine, x0, y1, x1, y1 + fade_size, opacity, 0.0f);
    VerticalGradient(engine, x0, bottom - fade_size, x1, bottom, 0.0f, opacity);
}

// Nothing is drawn during the hold; after it the wash sinks from 0.2 to nothing and the cycle
// restarts. Before any restart the hold and level are both 0, so the first call only starts a
// cycle.
void qcPDAOverlayManager::Flicker()
{
    const float dt = KnTimeWin32::AppDeltaTimeSeconds();
    if (m_flicker_hold > 0.0f) {
        m_flicker_hold -= dt;
        return;
    }
    m_flicker_level -= dt * m_flicker_decay;
    if (m_flicker_level <= 0.0f) {
        RestartFlicker();
        return;
    }
    E& engine = E::Instance();
    const E::sViewport& viewport = engine.Viewport();
    engine.SetColour(orange);
    engine.SetAlpha(std::min(m_flicker_level, flicker_level));
    engine.DrawFilledRect(0.0f, 0.0f, static_cast<float>(viewport.m_width), static_cast<float>(viewport.m_height));
}

void qcPDAOverlayManager::Render()
{
    E& engine = E::Instance();
    if (m_show_movie) {
        if (qcMovie* movie = ChooseMovie()) {
            movie->Tick();
            // Everything is saved so that the fog, blend and texture changes for these layers
            // don't reach the overlays drawn by the base class.
            engine.Push(E::D_All);
            engine.EnableFog(false);
            engine.SetPixelState();
            engine.SetBlend(E::B_AlphaPlusInvAlpha);
            engine.SetTextureImage(nullptr);
            DrawFades(*movie);
            QDrawScanLayer(1.0f);
            Flicker();
            engine.Pop();
        }
    }
    qiGUIOverlayManager::Render();
}
