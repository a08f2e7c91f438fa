#pragma once

#include "engine/app/Game.h"
#include "game/core/GameVersion.h"

// The game's application: the engine's game with the game's start-up (lobby
// check, input commands, first screen and movies), its developer commands,
// the earned-movie flags and the order of a saved game's content.
class qcGame : public KcGame
{
    KM_DECLARE_CLASS(qcGame);
    KM_DECLARE_PROPERTIES()

public:
    enum eDebugMode : int
    {
        DM_None = 0,
        DM_DebugPage0 = 1,
        DM_DebugPage1 = 2,
        DM_DebugPage2 = 3,
        DM_Systems = 4,
        DM_NameOnly = 6,
        DM_Factions = 7
    };

    enum eEarnableMovie : int
    {
        EM_KeelpodDiscovery = 0,
        EM_BaseDiscovery = 1,
        EM_BaseEntry = 2,
        EM_JailBreak = 3,
        EM_Outro = 4
    };

    // The input commands' numbers.
    enum eCommand : unsigned
    {
        C_Quit = 0,
        C_ToggleDeveloperMode = 1,
        C_NextShipInformationMode = 2,
        C_PreviousShipInformationMode = 3,
        C_ReloadModifiedResources = 4,
        C_RemoteAll = 6
    };

    void Serialise(KcArchive& archive) override;
    // Whether every session singleton that Serialise moves exists, without
    // which a saved game would go out or come in with records missing.
    static bool HasSession();
    void OnMessage(KcPtr<KmBase> message) override;

    bool Initialise(void* window) override;
    void Terminate() override;
    void OnSuspend() override;
    void OnRestore() override;
    void Tick() override;

    eDebugMode DebugMode() const { return m_debug_mode; }
    void SetDebugMode(eDebugMode mode) { m_debug_mode = mode; }
    bool IsMultiplayerOnly() const { return m_multiplayer_only; }

    // A value outside the kinds changes nothing, and reads as false.
    static void SetEarnedMovie(eEarnableMovie movie, bool earned);
    static bool GotEarnedMovie(eEarnableMovie movie);

    static bool m_multiplayer_only;
    static KcArray<KcString> m_movies;
    static bool m_keelpod_discovery;
    static bool m_base_discovery;
    static bool m_base_entry;
    static bool m_jail_break;
    static bool m_outro;

private:
    // Whether the start-up movies are to be skipped: in a lobby session.
    bool CheckLobby();
    void RegisterCommands();
    void PlayMovies();
    void StepDebugMode(bool forward);
    void RemoteAllShips();
    void KeepClientRunning();

    eDebugMode m_debug_mode = DM_None;
    bool m_window_restored = false;
    bool m_sound_held = false;
};
