#pragma once

#include "engine/app/Screen.h"

// Plays full-screen movies on the movie screen.
class KcMovie : public KcObject
{
    KM_DECLARE_CLASS(KcMovie);

public:
    // Queues a movie screen for the named movie on the game's stack; nothing
    // without a movie device or outside a game.
    static void Play(const KcString& name, bool looped);
};

// Plays one movie through the movie device while game time, scripts and game
// sound stand still and frames are limited to 150 a second; pops itself when
// the movie ends, fails to open or is skipped with "Game.MovieSkip". A movie
// named "pop" also pops the screen beneath.
class cMovieScreen : public KiScreen
{
    KM_DECLARE_CLASS(cMovieScreen);

public:
    cMovieScreen();
    cMovieScreen(const KcString& name, bool looped);
    ~cMovieScreen() override;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnSuspend() override;
    void OnResume() override;
    void Tick() override {}
    void Render() override;
    void OnMessage(KcPtr<KmBase> message) override;

    // Frames a second while a movie plays.
    static constexpr float frame_rate_limit = 150.0f;

private:
    float m_saved_frame_rate_limit = 0.0f;
    KcString m_name;
    bool m_looped = false;
};
