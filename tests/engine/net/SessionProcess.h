#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/UdpTestSocket.h"

// Every wait of the tests across processes, so that a stuck program fails
// the test instead of hanging it; generous for the sanitizer build.
constexpr int line_wait_ms = 30000;
constexpr int reply_wait_ms = 2000;
constexpr int attempts = 15;
// Between two looks at a program's state.
constexpr int look_interval_us = 200000;

// One line of a program's sim listing.
struct sSimLine
{
    unsigned m_id = 0;
    unsigned m_role = 0;
    unsigned m_remote_id = 0;
    double m_x = 0, m_y = 0, m_z = 0;
    std::string m_template;
    std::string m_name;
};
typedef std::vector<sSimLine> tSimLines;

std::string KJoined(const std::vector<std::string>& lines);
std::string KJoined(const tSimLines& sims);
// The first sim made from the template (and with the name, when one is
// given), or null.
const sSimLine* KFindSim(const tSimLines& sims, const std::string& url, const std::string& name = "");

// The program's sims, from its "sims" command.
tSimLines KSims(KcChildProcess& program);
// Looks at the program's sims until the condition holds for them; the last
// seen.
tSimLines KAwaitSims(KcChildProcess& program, const std::function<bool(const tSimLines&)>& condition);
// Reads the program's lines until one begins with the prefix, within the
// time; that line, or empty.
std::string KAwaitLineStartingWith(KcChildProcess& program, const std::string& prefix, int timeout_ms);
// Asks the program to quit, reads up to its last line (when one is given)
// and expects it to exit cleanly.
void KQuit(KcChildProcess& program, const std::string& last_line);

// A test server and its clients, each a child process in one folder whose
// settings put the UDP device and the query port on loopback. The folder
// holds the package "testpack" (map "testmap") and the sim templates: a
// moving one, one at rest, one that is never sent, and the players' ship.
class KcSessionProcessTest : public ::testing::Test
{
public:
    static constexpr const char* mover_url = "ini:/sims/mover";
    static constexpr const char* rest_url = "ini:/sims/rest";
    static constexpr const char* local_url = "ini:/sims/local";
    static constexpr const char* ship_url = "ini:/sims/ship";
    // The mover's speed along x, units a second.
    static constexpr double mover_speed = 2.0;

protected:
    void SetUp() override;
    // What the server starts with before a test's own arguments: the
    // package and the three templates.
    virtual std::vector<std::string> ServerArguments() const;
    // A client whose ship has that name; none for an empty name.
    virtual std::vector<std::string> ClientArguments(const std::string& name) const;

    // Starts the server, its world made of the three templates, and reads its
    // ports; false when it did not come up. A fixture may run another server
    // program in its place.
    virtual bool StartServer(const std::vector<std::string>& arguments = {});
    // Starts a client for each name, its ship named so (no ship for an
    // empty name), all joining the server at once; their client ids once in
    // game, 0 for one that did not get there.
    std::vector<unsigned> JoinClients(const std::vector<std::string>& names);
    KcChildProcess& Client(unsigned index) { return *m_clients.at(index); }

    // The server's records: client id to handshake state.
    std::map<unsigned, unsigned> ServerRecords();
    // Asks until the records equal the wanted ones; the last seen.
    std::map<unsigned, unsigned> AwaitRecords(const std::map<unsigned, unsigned>& wanted);
    // The answer to a status request, or empty when none came.
    std::string Status();
    // The status answer once it reports that many players.
    std::string AwaitStatus(unsigned players);

    KcTempFolder m_folder;
    KcUdpTestSocket m_socket;
    std::unique_ptr<KcChildProcess> m_server;
    std::vector<std::unique_ptr<KcChildProcess>> m_clients;
    int m_game_port = 0;
    int m_query_port = 0;
};
