/*
 * Runs a dedicated game server from start-up to shutdown. Main parses the command line into an
 * sOptions, StartServices loads the configuration and brings up resources and the network device,
 * and StartServer lays the options over the static settings before it initialises a qcServer. Run
 * then ticks the server, the script engine and the clock at a paced rate and passes typed lines to
 * RunConsoleCommand, which hands many of them to the small helpers above it. StopServices checks
 * what exists before it takes it down, so Main can call it after a failed start as well as after a
 * run.
 */
#include "game/frontend/ServerApp.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "engine/app/Game.h"
#include "engine/app/System.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/CommandLineParser.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NamedEvent.h"
#include "engine/utils/NativeConsole.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/core/GameVersion.h"
#include "game/core/Sim.h"
#include "game/frontend/Server.h"
#include "game/frontend/TickPacer.h"
#include "game/universe/Factions.h"

KM_DEFINE_CLASS_STATICS(qcServerApp)

KcObject* qcServerApp::CreateInstance()
{
    // The flag is static and is raised before the object exists, so it is already set while the
    // application is constructed.
    KcApp::m_allow_multiple_instances = true;
    return new qcServerApp();
}

KM_DEFINE_CLASS_REGISTRAR(qcServerApp, "KcMainApp", &qcServerApp::CreateInstance);

KcString qcServerApp::m_protocol;
KcString qcServerApp::m_host_name;
KcString qcServerApp::m_cluster;
KcString qcServerApp::m_system;
KcString qcServerApp::m_package;
// Zeros stand until the configuration or the command line gives a value. StartServer then clamps
// two of them: 0 players becomes 1, and a tick rate of 0 becomes 2.
int qcServerApp::m_max_players = 0;
int qcServerApp::m_time_limit = 0;
int qcServerApp::m_score_limit = 0;
int qcServerApp::m_tick_rate = 0;
bool qcServerApp::m_console_mode = false;

// The quoted names are the keys of the settings; a renamed key no longer picks up the value
// written under the old one.
KM_BEGIN_PROPERTIES(qcServerApp)
KM_STATIC_PROPERTY(qcServerApp::m_protocol, "protocol", KtString),
    KM_STATIC_PROPERTY(qcServerApp::m_host_name, "host_name", KtString),
    KM_STATIC_PROPERTY(qcServerApp::m_cluster, "cluster", KtString),
    KM_STATIC_PROPERTY(qcServerApp::m_system, "system", KtString),
    KM_STATIC_PROPERTY(qcServerApp::m_package, "package", KtString),
    KM_STATIC_PROPERTY(qcServerApp::m_max_players, "max_players", KtInt),
    KM_STATIC_PROPERTY(qcServerApp::m_time_limit, "time_limit", KtInt),
    KM_STATIC_PROPERTY(qcServerApp::m_score_limit, "score_limit", KtInt),
    KM_STATIC_PROPERTY(qcServerApp::m_tick_rate, "tick_rate", KtInt),
    KM_STATIC_PROPERTY(qcServerApp::m_console_mode, "console_mode", KtBool), KM_END_PROPERTIES(qcServerApp, KcApp);

// What the command line gave. Zero, empty or false means that nothing was given and the configured
// value stays, so a limit set in the configuration cannot be lifted by passing 0.
struct qcServerApp::sOptions
{
    KcString m_package;
    KcString m_map;
    KcString m_name;
    int m_time_limit = 0;
    int m_frag_limit = 0;
    int m_player_limit = 0;
    bool m_console = false;
    bool m_arcade_mode = false;
    bool m_ai_bots = false;
    KcString m_ai_skill;
    int m_ai_count = 0;
    int m_query_port = 0;
};

namespace
{
struct sHelpLine
{
    const char* m_command;
    const char* m_description;
};

// Only text for WriteHelp: RunConsoleCommand does not read it, so a new command needs a branch
// there and a line here. Some commands, such as "pinging" and "runscript", are handled without
// being listed.
const sHelpLine help_lines[] = {
    {"users", "displays users"},
    {"info <userid>", "info for user"},
    {"gameinfo", "main game info"},
    {"kill <userid>", "kills a user"},
    {"reject <userid>", "reject user from session"},
    {"endgame", "end current game/cycle games"},
    {"settimelimit <n>", "set time limit to <n> seconds"},
    {"nextpackage <inifile>", "set package to be used for next game"},
    {"quit", "quit the server"},
};

void Write(const KcString& text)
{
    KnNativeConsoleWin32::Output(text);
}

// A plain literal lands here too, as it matches the format parameter better than a KcString, so a
// percent sign in it counts as a format. Strings among the values go in as CString().
template<typename... tValues>
void Write(const char* format, tValues... values)
{
    KcString text;
    text.Format(format, values...);
    Write(text);
}

// The text after the command word and one blank, when the line starts with
// the word; a line equal to the word alone has an empty argument.
bool Argument(const KcString& line, const char* word, KcString& argument)
{
    const KcString command(word);
    if (line.Left(command.Length()) != command) {
        return false;
    }
    argument = line.Length() > command.Length() + 1 ? line.Mid(command.Length() + 1, line.Length()) : KcString();
    return true;
}

// Only a whole decimal number names a client: anything else names none.
bool ClientIndex(const KcString& text, unsigned& index)
{
    // Nine digits stay below 1,000,000,000, which fits a 32-bit int, so the conversion below
    // cannot overflow.
    if (text.IsEmpty() || text.Length() > 9) {
        return false;
    }
    for (unsigned i = 0; i < text.Length(); ++i) {
        // isdigit takes only values an unsigned char can hold, while a plain char may be negative
        // for characters outside ASCII.
        if (!std::isdigit(static_cast<unsigned char>(text.GetAt(i)))) {
            return false;
        }
    }
    index = static_cast<unsigned>(text.ToInt());
    return true;
}

// The game sim of the client at the index named, or null.
qiSim* ClientSim(const qcServer& server, const KcString& argument)
{
    // The index counts from 0, as ListUsers prints it.
    unsigned index = 0;
    if (!ClientIndex(argument, index)) {
        return nullptr;
    }
    return KObjectCast<qiSim>(server.ClientID(index));
}

void ListUsers(const qcServer& server)
{
    if (server.TableCount() == 0) {
        Write("no users\n");
        return;
    }
    for (unsigned i = 0; i < server.TableCount(); ++i) {
        const KcObject* sim = KcRegistry::Instance().FindInstance(server.ClientID(i));
        // A client whose sim is not found keeps its line, with an empty name, so the numbers shown
        // stay those that "kill" and "info" take.
        Write("user %02d \"%s\"\n", i, sim ? sim->Name().CString() : "");
    }
}

void WriteHelp()
{
    for (const sHelpLine& line : help_lines) {
        // The column is as wide as the longest command, "nextpackage <inifile>", which has 21
        // characters.
        Write("%-21s\t %s\n", line.m_command, line.m_description);
    }
}

void Kill(const qcServer& server, const KcString& argument)
{
    qiSim* sim = ClientSim(server, argument);
    if (!sim) {
        Write("bad id\n");
        return;
    }
    // Written before the kill, while the name can still be read from the sim.
    Write("Killing sim \"%s\"\n", sim->Name().CString());
    sim->OnKilled();
}

void Info(const qcServer& server, const KcString& argument)
{
    const qiSim* sim = ClientSim(server, argument);
    if (!sim) {
        Write("bad id\n");
        return;
    }
    // ClientSim has accepted the argument as digits only, so it converts to the same index here.
    const unsigned index = static_cast<unsigned>(argument.ToInt());
    Write("Info for \"%s\"\n", sim->Name().CString());
    Write("score %d flags %d died %d team \"%s\"\n", server.ClientFragCount(index),
          static_cast<int>(server.ClientFlagsCount(index)), static_cast<int>(server.ClientKilledCount(index)),
          server.ClientTeamName(index).CString());
}

void GameInfo(const qcServer& server)
{
    // The map and session name are the application's settings, while the package, game type and
    // time limit are asked of the server.
    Write("\nGame Info\npackage \"%s\" map \"%s\"\nsession name \"%s\" game type \"%s\" timelimit %ds\n",
          server.PackageName().CString(), qcServerApp::m_system.CString(), qcServerApp::m_host_name.CString(),
          server.QueryGameType().CString(), static_cast<int>(server.QueryTimeLimit()));
}

// Player ids of clients start at 2, the host being 1.
void Reject(qcServer& server, const KcString& argument)
{
    unsigned index = 0;
    // The highest index let through is 253, whose player id 255 just fits the unsigned char; 254
    // would wrap round to 0. Anything else is dropped without a reply.
    if (ClientIndex(argument, index) && index <= UCHAR_MAX - 2) {
        server.RejectClient(static_cast<unsigned char>(index + 2), "Admin initiatated");
    }
}

void RunScript(const qcServer& server, const KcString& function)
{
    Write("running script \"%s.%s\"\n", server.PackageName().CString(), function.CString());
    KTrace(0, "Calling %s\n", function.CString());
    KcArgs args;
    // The result is not reported: a function the package does not export runs nothing, though the
    // lines above have been written.
    server.CallPackageFunction(function.CString(), args);
}

template<typename T>
T Clamped(T value, T least, T most)
{
    return value < least ? least : value > most ? most : value;
}
}  // namespace

// Commands without an argument must match the whole line; the others go through Argument, which
// looks only at how the line begins. A new command that begins with one of those words therefore
// has to be tested before it. An unknown line passes through all branches, does nothing and keeps
// the server running.
bool qcServerApp::RunConsoleCommand(qcServer& server, const KcString& typed)
{
    KcString line(typed);
    // The argument is lowered along with the command, so package and function names reach the
    // server in lower case.
    line.MakeLowerCase();
    KcString argument;
    if (line == "users") {
        ListUsers(server);
    } else if (line == "quit") {
        return false;
    } else if (line == "help") {
        WriteHelp();
    } else if (Argument(line, "kill", argument)) {
        Kill(server, argument);
    } else if (Argument(line, "settimelimit", argument)) {
        server.SetQueryTimeLimit(static_cast<unsigned>(argument.ToInt()));
        Write("Set time limit to %d seconds\n", argument.ToInt());
    } else if (Argument(line, "info", argument)) {
        Info(server, argument);
    } else if (line == "gameinfo") {
        GameInfo(server);
    } else if (Argument(line, "reject", argument)) {
        Reject(server, argument);
    } else if (line == "endgame") {
        server.SetEndGame();
        Write("Ending current game\n");
    } else if (Argument(line, "nextpackage", argument)) {
        server.SetNextPackage(argument);
        Write("Set next package to \"%s\"\n", argument.CString());
    } else if (line == "pinging") {
        server.SetClientPinging(true);
        Write("Set Pinging on\n");
    } else if (line == "nopinging") {
        server.SetClientPinging(false);
        Write("Set Pinging off\n");
    } else if (Argument(line, "runscript", argument)) {
        RunScript(server, argument);
    }
    return true;
}

qcServerApp::~qcServerApp()
{
    // Main leaves the pointer null on each way it returns, so this matters only for a server that
    // StopServices did not get to.
    delete m_p_server;
}

int qcServerApp::Main(unsigned, KcArray<KcString>)
{
    sOptions options;
    KcCommandLineParser parser;
    parser.AddStringParam("server_package", "sp", &options.m_package, KcString());
    parser.AddStringParam("server_map", "sm", &options.m_map, KcString());
    parser.AddStringParam("server_name", "sn", &options.m_name, KcString());
    parser.AddIntegerParam("server_time_limit", "stl", &options.m_time_limit, 0);
    parser.AddIntegerParam("server_frag_limit", "sfl", &options.m_frag_limit, 0);
    parser.AddIntegerParam("server_player_limit", "spl", &options.m_player_limit, 0);
    parser.AddBooleanParam("console", "c", &options.m_console, false);
    parser.AddBooleanParam("arcade_mode", "am", &options.m_arcade_mode, false);
    parser.AddBooleanParam("ai_bots", "aib", &options.m_ai_bots, false);
    parser.AddStringParam("ai_skill", "ais", &options.m_ai_skill, KcString());
    parser.AddIntegerParam("ai_count", "aic", &options.m_ai_count, 0);
    parser.AddIntegerParam("server_query_port", "sqp", &options.m_query_port, 0);
    // Writes through the pointers registered above, so the options must still be alive here. They
    // are laid over the settings only after StartServices has loaded the configuration, which lets
    // the command line win.
    parser.Parse(CommandLine());
    if (!StartServices()) {
        StopServices();
        return -1;
    }
    // The option can switch the console on but not off: false leaves the configured value.
    if (options.m_console) {
        m_console_mode = true;
    }
    // Settled here and not in StartServer with the other options, because the console title
    // already shows it.
    if (!options.m_name.IsEmpty()) {
        m_host_name = options.m_name;
    }
    if (m_console_mode) {
        KnNativeConsoleWin32::Open();
        KcString version;
        QVersionString(version);
        KnNativeConsoleWin32::SetTitle(version + " : " + m_host_name);
        Write("ORRERY2 Server started\n");
    }
    if (!StartServer(options)) {
        StopServices();
        return -1;
    }
    Run();
    StopServices();
    return 0;
}

bool qcServerApp::StartServices()
{
    KcRegistry::Instance().LoadSystemConfiguration();
    if (!KcResourceManager::Instance().Initialise()) {
        return false;
    }
    const KcString& device_class = KcGame::NetworkDevice();
    // An empty class name in the configuration fails the start-up just as a device that cannot be
    // made does.
    if (device_class.IsEmpty() || !KiNetworkDevice::Create(device_class)) {
        return false;
    }
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    device->SetApplicationGUID(QApplicationGUID());
    device->Initialise();
    return true;
}

bool qcServerApp::StartServer(const sOptions& options)
{
    m_p_server = new qcServer();
    if (!options.m_package.IsEmpty()) {
        m_package = options.m_package;
    }
    if (!options.m_map.IsEmpty()) {
        m_system = options.m_map;
    }
    if (options.m_time_limit != 0) {
        m_time_limit = options.m_time_limit;
    }
    if (options.m_frag_limit != 0) {
        m_score_limit = options.m_frag_limit;
    }
    if (options.m_player_limit != 0) {
        m_max_players = options.m_player_limit;
    }
    // The settings may come from a file, so they are forced into range whatever their source: 400
    // players become 254. The least tick rate also keeps the division in Run away from zero.
    m_max_players = Clamped(m_max_players, 1, most_players);
    m_tick_rate = Clamped(m_tick_rate, least_tick_rate, most_tick_rate);
    if (options.m_query_port != 0) {
        KcServer::SetQueryPort(options.m_query_port);
    }
    if (options.m_arcade_mode) {
        KcServer::SetQueryArcadeMode(true);
    }
    // Without a count the other two bot options are ignored: "ai_skill" on its own changes
    // nothing.
    if (options.m_ai_count != 0) {
        KcServer::SetQueryAIBots(options.m_ai_bots);
        if (!options.m_ai_skill.IsEmpty()) {
            KcServer::SetQueryAIBotsSkillLevel(static_cast<float>(std::atof(options.m_ai_skill.CString())));
        }
        KcServer::SetQueryAIBotsCount(options.m_ai_count);
    }
    m_p_server->SetQueryFragLimit(static_cast<unsigned>(m_score_limit));
    m_p_server->SetQueryTimeLimit(static_cast<unsigned>(m_time_limit));
    m_p_server->SetPackageName(m_package);
    m_p_server->SetClusterName(m_cluster);
    // A server that did not initialise is deleted and its pointer cleared here, so that
    // StopServices does not call Stop and Terminate on it.
    if (!m_p_server->Initialise(m_system, m_protocol, m_host_name, static_cast<unsigned>(m_max_players))) {
        delete m_p_server;
        m_p_server = nullptr;
        return false;
    }
    KTrace(2, "Server up at %d ticks a second for %d players; AI bots %s, %d of skill %.2f\n", m_tick_rate,
           m_max_players, KcServer::QueryAIBots() ? "on" : "off", KcServer::QueryAIBotsCount(),
           static_cast<double>(KcServer::QueryAIBotsSkillLevel()));
    return true;
}

void qcServerApp::Run()
{
    m_p_server->Start();
    // In whole milliseconds, rounded down: 30 ticks a second give 33. The clamped rate keeps the
    // period between 10 and 500.
    const unsigned period = 1000u / static_cast<unsigned>(m_tick_rate);
    // Sleeping each pass's remainder in whole milliseconds, plus what each
    // sleep overshoots, lost ticks: the pacer keeps the rate.
    qcTickPacer pacer(period, KnTimeWin32::SystemMilliseconds());
    KnTimeWin32::AppTimerStart();
    KnTimeWin32::GameTimerStart();
    KnNamedEventWin32 stop;
    stop.Open(stop_event_name);
    if (KnNativeConsoleWin32::IsOpen()) {
        Write("\n\nReady: type \"help\" for list of commands\n");
    }
    for (bool running = true; running;) {
        // A stop does not leave the loop at once: this pass still ticks the server and the scripts
        // before the condition is tested.
        if (stop.Wait()) {
            running = false;
        }
        m_p_server->Tick();
        KcScriptEngine::Instance().Tick();
        KnTimeWin32::Tick();
        if (const unsigned pause = pacer.Pause(KnTimeWin32::SystemMilliseconds())) {
            KnSystem::Sleep(pause);
        }
        KcString line;
        // A command never overrides a stop already seen in this pass.
        if (KnNativeConsoleWin32::IsOpen() && KnNativeConsoleWin32::InputAsync(line)) {
            // The command stands left of the && so that it is carried out even in the last pass.
            running = RunConsoleCommand(*m_p_server, line) && running;
        }
    }
    KTrace(2, "Dedicated server stopped\n");
}

void qcServerApp::StopServices()
{
    // Null when the start-up failed before or inside StartServer; the steps below then still clear
    // the rest.
    if (m_p_server) {
        m_p_server->Stop();
        m_p_server->Terminate();
        delete m_p_server;
        m_p_server = nullptr;
    }
    // The server's worlds kept them from game to game.
    qcFactions::Destroy();
    // The script engine outlasts the server, since taking a world down calls "ServerExit" and
    // halts tasks through it.
    KcScriptEngine::Instance().Destroy();
    // The device can be missing: StartServices returns before making it when the resources fail or
    // no class is configured.
    if (KiNetworkDevice* device = KiNetworkDevice::Instance()) {
        device->Terminate();
        KiNetworkDevice::Destroy();
    }
    KcResourceManager::Instance().Terminate();
    if (KnNativeConsoleWin32::IsOpen()) {
        KnNativeConsoleWin32::Close();
    }
}
