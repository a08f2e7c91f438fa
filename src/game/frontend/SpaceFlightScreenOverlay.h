#pragma once

// The space-flight screen's overlay. So far its game type, which the screen
// sets for the session it runs.
class qcSpaceFlightScreenOverlay
{
public:
    // A network game joined through a lobby.
    static constexpr unsigned game_type_lobby_network = 3;

    static inline unsigned m_game_type = 0;
};
