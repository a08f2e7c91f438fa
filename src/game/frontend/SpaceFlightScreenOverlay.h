#pragma once

#include "engine/app/Screen.h"
#include "engine/app/ScreenOverlayManager.h"

class qcClient;

// The screen on the stack while the player flies: the flight overlay under
// the developer's debug overlays.
class qcSpaceFlightScreen : public KcScreenOverlayManager
{
    KM_DECLARE_CLASS(qcSpaceFlightScreen);

public:
    qcSpaceFlightScreen();
};

// Flight itself: it owns the game client, starts it for the game type,
// ticks and draws it, pauses it and leaves flight for the base, the PDA or
// the network screen.
class qcSpaceFlightScreenOverlay : public KiScreen
{
    KM_DECLARE_CLASS(qcSpaceFlightScreenOverlay);

public:
    enum eCommand : unsigned
    {
        C_Quit = 0,
        C_Pause = 2,
        C_PDA = 3
    };
    // A network game; every other type is played alone.
    static constexpr unsigned game_type_lobby_network = 3;

    qcSpaceFlightScreenOverlay();
    qcSpaceFlightScreenOverlay(const qcSpaceFlightScreenOverlay&) = delete;
    qcSpaceFlightScreenOverlay& operator=(const qcSpaceFlightScreenOverlay&) = delete;
    ~qcSpaceFlightScreenOverlay() override;

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override;
    void OnDeactivate() override;
    // The window lost the focus: paused behind the pause screen.
    void OnSuspend() override { Pause(true); }
    void OnResume() override { Unpause(); }
    void Tick() override;
    void Render() override;

    // Only in game; alone, with the pause screen over flight when asked.
    void Pause(bool show_pause_screen);
    void Unpause();
    bool Paused() const { return m_paused; }
    bool PauseScreenShown() const { return m_pause_screen; }
    qcClient* Client() const { return m_p_client; }
    // The flight overlay of the game's current screen, or null.
    static qcSpaceFlightScreenOverlay* Current();

    static unsigned GameType() { return m_game_type; }
    static void SetGameType(unsigned type) { m_game_type = type; }
    static bool IsNetworkGame() { return m_game_type == game_type_lobby_network; }
    // The next flight joins that session, or the lobby's.
    static void JoinNetworkGame(unsigned session_index);
    static void JoinNetworkGameFromLobby();
    // Alone to the player base; in a network game back to the network
    // screen over the PDA.
    static void QuitToBase();
    // Alone, the session ends; in a network game as QuitToBase.
    static void QuitToPDA();
    // How often flight was left for the PDA this run.
    static unsigned QuitCount() { return m_quits; }

    // Defined in the game library: the game package sets them, and an inline
    // definition would give that package a copy of its own.
    static unsigned m_game_type;
    static bool m_network_lobbied;
    static unsigned m_network_session_index;

private:
    bool InitialiseClient() const;
    void OpenPDA();
    static void ReturnToNetworkScreen();
    static bool PauseListener(KcPtr<KmBase> message, KcObject* target, void* user);

    qcClient* m_p_client = nullptr;
    bool m_paused = false;
    bool m_pause_screen = false;

    static inline unsigned m_quits = 0;
};
