#pragma once

#include "game/frontend/GUIOverlayManager.h"

class qcGUIMovie;
class qcMovie;

// The PDA's frame: behind the shady bars and the PDA's screens it plays a
// movie (the one given, else the talking heads) with black fades around it,
// a scan grid with a sweeping bright band, and an occasional flicker.
class qcPDAOverlayManager : public qiGUIOverlayManager
{
    KM_DECLARE_CLASS(qcPDAOverlayManager);

public:
    qcPDAOverlayManager() = default;
    qcPDAOverlayManager(const qcPDAOverlayManager&) = delete;
    qcPDAOverlayManager& operator=(const qcPDAOverlayManager&) = delete;
    ~qcPDAOverlayManager() override;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override;
    void Render() override;

    // The manager owns the movie from now on, null or not; without show
    // nothing but the bars and the screens draws.
    static void SetMovie(qcMovie* movie, bool show);
    static qcMovie* GivenMovie() { return m_p_given_movie; }
    static bool ShowMovie() { return m_show_movie; }

    float FlickerLevel() const { return m_flicker_level; }

private:
    // The given movie, else the talking heads made on first need.
    qcMovie* ChooseMovie();
    void DeleteOwnMovie();
    void DrawFades(const qcMovie& movie) const;
    void Flicker();
    void RestartFlicker();

    qcGUIMovie* m_p_own_movie = nullptr;
    bool m_own_movie_in_use = true;
    float m_flicker_hold = 0.0f;
    float m_flicker_level = 0.0f;
    float m_flicker_decay = 0.0f;

    static inline qcMovie* m_p_given_movie = nullptr;
    static inline bool m_show_movie = true;
};

// The PDA's scan layer at the fraction: a faint wash, a grid of lines every
// 16 pixels and a 40-pixel band that sweeps down the screen every 3 seconds.
void QDrawScanLayer(float fraction);
