#pragma once

// The space-flight screen's overlay. So far its game type, which the screen
// sets for the session it runs, and leaving flight for the PDA.
class qcSpaceFlightScreenOverlay
{
public:
    // A network game joined through a lobby.
    static constexpr unsigned game_type_lobby_network = 3;

    static inline unsigned m_game_type = 0;

    static unsigned GameType() { return m_game_type; }
    // Until the PDA screen exists, leaving flight ends the game.
    static void QuitToPDA();
    // How often flight was left this run.
    static unsigned QuitCount() { return m_quits; }

private:
    static inline unsigned m_quits = 0;
};
