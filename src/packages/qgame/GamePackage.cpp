// The package through which front-end, base and mission scripts drive the
// game as a whole: new and saved games, acts, saves, movies, clocks, the
// session name and the game type.
#include "engine/app/Game.h"
#include "engine/app/Movie.h"
#include "engine/net/Client.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"
#include "game/core/Game.h"
#include "game/core/SaveGame.h"
#include "game/frontend/Client.h"
#include "game/frontend/SPMasterScreen.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// Gives scripts their native functions: each one reads its arguments by position, calls into the
// game and, where it has an answer, writes it back into the same args. Starting and loading a game
// work by handover: strings are left in static fields of qcSPMasterScreen, and then that screen is
// pushed. NextAct and SetStartSystem change the same fields without pushing a screen. The earned
// movies and the game type are likewise kept in statics of other classes, so this code holds no
// changing state of its own.
extern const char q_package_name[] = "qGame";

namespace
{
// The movies the player earns by watching them, in the earned movies' order.
const char* const earned_movie_urls[] = {"/movies/prelude", "/movies/PBDiscovery", "/movies/PB_Beauty",
                                         "/movies/midtro", "/movies/outro"};

// Null when the application is not a KcGame, so the callers test the result before they use it.
KcGame* Application()
{
    return KObjectCast<KcGame>(KcApp::Instance());
}

// The screen is asked for by its class name as a string, so renaming the class means changing the
// string too. Without a KcGame nothing is pushed, though the fields the caller filled stay set.
void PushMasterScreen()
{
    if (KcGame* p_game = Application()) {
        p_game->PushScreen(KcString("qcSPMasterScreen"));
    }
}

// The saved game's name is emptied first, so that one left by an earlier LoadGame does not stand
// beside the new start system and act. The fields are filled before the push, so the screen finds
// them ready however early it reads them.
void StartNewGame(KcArgs& args, KcScriptTask&)
{
    qcSPMasterScreen::m_saved_game = KcString();
    qcSPMasterScreen::m_start_system = QArgString(args, 0);
    qcSPMasterScreen::m_act_package = QArgString(args, 1);
    PushMasterScreen();
}

// Also where the player's base now is.
void SetStartSystem(KcArgs& args, KcScriptTask&)
{
    qcSPMasterScreen::m_start_system = QArgString(args, 0);
}

// The act's "Main" runs only in a flight session.
void NextAct(KcArgs& args, KcScriptTask&)
{
    // The package name is kept even when no client exists, and in that case nothing is called.
    // With a client and the argument "acts.two", the function called is "acts.two.Main", with an
    // empty argument list.
    qcSPMasterScreen::m_act_package = QArgString(args, 0);
    if (KcClient::Instance()) {
        KcArgs none;
        KcScriptEngine::Instance().CallFunction(qcSPMasterScreen::m_act_package + ".Main", none);
    }
}

void NumberOfSavedGameSlots(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(qcSaveGame::Instance().NumberOfSaveSlots());
}

// An empty or unreadable slot has the empty name.
void NameOfSaveInSlot(KcArgs& args, KcScriptTask&)
{
    KcString name;
    // The name is emptied again on failure, so nothing a failed call may have put there reaches
    // the script.
    if (!qcSaveGame::Instance().NameOfSaveInSlot(QArgInt(args, 0), name)) {
        name = KcString();
    }
    QReturnString(args, name);
}

// The reverse of StartNewGame: the save's name is kept and the start system, waypoint and act are
// emptied, so that none of them lingers from an earlier new game.
void LoadGame(KcArgs& args, KcScriptTask&)
{
    qcSPMasterScreen::m_saved_game = QArgString(args, 0);
    qcSPMasterScreen::m_start_system = KcString();
    qcSPMasterScreen::m_start_waypoint = KcString();
    qcSPMasterScreen::m_act_package = KcString();
    PushMasterScreen();
}

void SaveGame(KcArgs& args, KcScriptTask&)
{
    qcSaveGame::Instance().SaveGame(QArgInt(args, 0), QArgString(args, 1));
}

void SaveAutosave(KcArgs&, KcScriptTask&)
{
    qcSaveGame::Instance().SaveAutosave();
}

void AutosaveSaved(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, qcSaveGame::Instance().AutosaveSaved());
}

// The next flight tick joins that session.
void JoinNetworkGame(KcArgs& args, KcScriptTask&)
{
    // The script's int is signed and the callee takes an unsigned, so -1 would arrive as the
    // largest unsigned value.
    qcSpaceFlightScreenOverlay::JoinNetworkGame(static_cast<unsigned>(QArgInt(args, 0)));
}

// There is no fog to make or clear.
void Fog(KcArgs&, KcScriptTask&) {}

// The first of the earned movies whose URL is exactly this one is earned.
void PlayMovie(KcArgs& args, KcScriptTask&)
{
    const KcString url = QArgString(args, 0);
    // The position in the array is cast straight to the enum, so both must keep the same order:
    // "/movies/midtro" is found at 3 and earns the movie numbered 3. A URL that is not listed
    // earns nothing but is still played.
    for (int movie = 0; movie < static_cast<int>(std::size(earned_movie_urls)); ++movie) {
        if (url == earned_movie_urls[movie]) {
            qcGame::SetEarnedMovie(static_cast<qcGame::eEarnableMovie>(movie), true);
            break;
        }
    }
    KcMovie::Play(url, false);
}

// Looped playing does not look at the earned movies, so a listed URL played this way earns
// nothing.
void PlayMovieLooped(KcArgs& args, KcScriptTask&)
{
    KcMovie::Play(QArgString(args, 0), true);
}

void GameTime(KcArgs& args, KcScriptTask&)
{
    // The clock's reading is scaled by a thousandth, so 2500 is returned as 2.5. The product is
    // worked out in double and narrowed to float last.
    args.SetReturnValue(static_cast<float>(KnTimeWin32::GameTime() * 0.001));
}

void SystemTime(KcArgs& args, KcScriptTask&)
{
    // Unlike GameTime, this is returned in milliseconds, unscaled.
    args.SetReturnValue(KnTimeWin32::SystemMilliseconds());
}

void SessionName(KcArgs& args, KcScriptTask&)
{
    const KcGame* p_game = Application();
    QReturnString(args, p_game ? p_game->SessionName() : KcString());
}

void SetSessionName(KcArgs& args, KcScriptTask&)
{
    if (KcGame* p_game = Application()) {
        p_game->SetSessionName(QArgString(args, 0));
    }
}

void ServerAddress(KcArgs& args, KcScriptTask&)
{
    const KcGame* p_game = Application();
    QReturnString(args, p_game ? p_game->ServerAddress() : KcString());
}

void IsMultiplayerOnly(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, qcGame::m_multiplayer_only);
}

// Hour, minute, second, day, month and the year in full.
void RealTime(KcArgs& args, KcScriptTask&)
{
    KnTimeWin32::sRealTime now;
    KnTimeWin32::ReadRealTime(now);
    KcString text;
    // The width of two is a minimum, so a four-digit year is printed whole: five past nine and
    // three seconds on 7 March 2024 reads "09:05:03 07/03/2024".
    text.Format("%02u:%02u:%02u %02u/%02u/%02u", now.m_hour, now.m_minute, now.m_second, now.m_day, now.m_month,
                now.m_year);
    QReturnString(args, text);
}

void SetGameType(KcArgs& args, KcScriptTask&)
{
    qcSpaceFlightScreenOverlay::m_game_type = QArgInt(args, 0);
}

void GameType(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(qcSpaceFlightScreenOverlay::m_game_type);
}

// Ignored when there is no client or the client is not a qcClient.
void EnableBlackout(KcArgs& args, KcScriptTask&)
{
    if (qcClient* p_client = KObjectCast<qcClient>(KcClient::Instance())) {
        p_client->EnableBlackout(QArgBool(args, 0));
    }
}

// Takes the same numbering PlayMovie earns by, so 0 asks about "/movies/prelude". When the
// application is not a qcGame, no return value is written.
void GotEarnedMovie(KcArgs& args, KcScriptTask&)
{
    if (KObjectCast<qcGame>(KcApp::Instance())) {
        QReturnBool(args, qcGame::GotEarnedMovie(static_cast<qcGame::eEarnableMovie>(QArgInt(args, 0))));
    }
}

// The strings are the names scripts call by, so changing one breaks its callers. Two functions
// serve two names each: SetStartSystem also answers to MovePlayerBase, and Fog to both fog calls.
const qcNativeTable natives{
    {"StartNewGame", &StartNewGame},
    {"SetStartSystem", &SetStartSystem},
    {"NextAct", &NextAct},
    {"MovePlayerBase", &SetStartSystem},
    {"NumberOfSavedGameSlots", &NumberOfSavedGameSlots},
    {"NameOfSaveInSlot", &NameOfSaveInSlot},
    {"LoadGame", &LoadGame},
    {"SaveGame", &SaveGame},
    {"SaveAutosave", &SaveAutosave},
    {"AutosaveSaved", &AutosaveSaved},
    {"JoinNetworkGame", &JoinNetworkGame},
    {"JoinNetworkGameFromLobby", &QNativeOf<&qcSpaceFlightScreenOverlay::JoinNetworkGameFromLobby>},
    {"CreateFog", &Fog},
    {"DestroyFog", &Fog},
    {"PlayMovie", &PlayMovie},
    {"PlayMovieLooped", &PlayMovieLooped},
    {"GameTime", &GameTime},
    {"SystemTime", &SystemTime},
    {"SessionName", &SessionName},
    {"SetSessionName", &SetSessionName},
    {"ServerAddress", &ServerAddress},
    {"IsMultiplayerOnly", &IsMultiplayerOnly},
    {"RealTime", &RealTime},
    {"SetGameType", &SetGameType},
    {"GameType", &GameType},
    {"EnableBlackout", &EnableBlackout},
    {"GotEarnedMovie", &GotEarnedMovie}};
}  // namespace
