#pragma once

#include "engine/app/App.h"
#include "engine/utils/String.h"

class qcServer;

// The dedicated multiplayer server: a console application the launcher
// makes by class name. It hosts a session through the game's server on the
// configured network device, ticks it at a fixed rate, takes operator
// commands from the terminal when asked to, and stops on "quit" or when the
// process that started it sets the event "orrery2_server_event".
class qcServerApp : public KcMainApp
{
    KM_DECLARE_CLASS(qcServerApp);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr const char* stop_event_name = "orrery2_server_event";
    static constexpr int most_players = 254;
    static constexpr int least_tick_rate = 2;
    static constexpr int most_tick_rate = 100;

    qcServerApp() = default;
    qcServerApp(const qcServerApp&) = delete;
    qcServerApp& operator=(const qcServerApp&) = delete;
    ~qcServerApp() override;

    // 0 after a run, -1 when the start-up fails.
    int Main(unsigned argument_count, KcArray<KcString> arguments) override;

    // Runs one typed line on the server; false when it asks the server to
    // stop. Replies go to the console.
    static bool RunConsoleCommand(qcServer& server, const KcString& typed);

    // The settings of the class's section, which the command line changes.
    static KcString m_protocol;
    static KcString m_host_name;
    static KcString m_cluster;
    static KcString m_system;
    static KcString m_package;
    static int m_max_players;
    static int m_time_limit;
    static int m_score_limit;
    static int m_tick_rate;
    static bool m_console_mode;

private:
    struct sOptions;

    bool StartServices();
    void StopServices();
    bool StartServer(const sOptions& options);
    void Run();

    qcServer* m_p_server = nullptr;
};
