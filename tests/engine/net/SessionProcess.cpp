/*
 * Drives a test server and its clients as child processes: commands go out as lines of text,
 * answers come back as lines picked apart with sscanf, and the server's status is asked for over
 * UDP. SetUp writes the settings folder the programs run in, so it comes before StartServer, which
 * reads the ports that JoinClients and Status then send to. The functions that wait for a state
 * hand back what they saw last, so a caller still has to check the result and can print it when it
 * is wrong.
 */
#include "SessionProcess.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/serverquery/QueryRequest.h"

namespace
{
// A deadline already passed gives 0, so no negative timeout reaches ReadLine. The cast cuts toward
// zero: 1.9 ms left counts as 1.
int MillisecondsLeft(std::chrono::steady_clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The device drops a silent peer after this many seconds.
constexpr const char* keep_alive_seconds = "1";

// The caller's properties go last, while the [Properties] section is still open, so they must be
// whole lines with their own line ends.
std::string SimTemplate(const std::string& class_name, const std::string& properties)
{
    return "[Class]\r\nname=" + class_name + "\r\n[Properties]\r\nmass=1\r\nradius=1\r\n" + properties;
}
}  // namespace

// Each entry begins with its line break, so the list stands below the message it is streamed
// after.
std::string KJoined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

std::string KJoined(const tSimLines& sims)
{
    std::string text;
    for (const sSimLine& sim : sims) {
        char position[96];
        // snprintf stops at the size of the buffer, so a huge coordinate is cut short and cannot
        // overrun it.
        std::snprintf(position, sizeof position, " (%.3f %.3f %.3f)", sim.m_x, sim.m_y, sim.m_z);
        text += "\n  " + std::to_string(sim.m_id) + " role " + std::to_string(sim.m_role) + " remote " +
                std::to_string(sim.m_remote_id) + position + " " + sim.m_template + " " + sim.m_name;
    }
    return text;
}

// The pointer leads into the caller's vector, so that list must outlive the use of the result.
const sSimLine* KFindSim(const tSimLines& sims, const std::string& url, const std::string& name)
{
    for (const sSimLine& sim : sims) {
        if (sim.m_template == url && (name.empty() || sim.m_name == name))
            return &sim;
    }
    return nullptr;
}

void KcSessionProcessTest::SetUp()
{
    // Port 0 leaves the choice of a free port to the system, so runs side by side do not collide;
    // the real numbers come from the server's "ports" line.
    m_folder.Write("tarn.ini", std::string("[KcGame]\r\nnetwork_device=netudp.kcNetworkDeviceUDP\r\n"
                                           "[kcNetworkDeviceUDP]\r\nbind_address=127.0.0.1\r\ngame_port=0\r\n"
                                           "keep_alive_timeout=") +
                                   keep_alive_seconds +
                                   "\r\n[KcServer]\r\nquery_address=127.0.0.1\r\nquery_port=0\r\n");
    m_folder.Write("multiplayer/packages/testpack.ini", "[Default]\r\nPackageName=testpack\r\nMap=testmap\r\n");
    // to_string writes six decimals: a speed of 2.0 becomes "drift=(2.000000, 0, 0)".
    m_folder.Write("sims/mover.ini",
                   SimTemplate("KcNetProgramSim", "drift=(" + std::to_string(mover_speed) + ", 0, 0)\r\n"));
    m_folder.Write("sims/rest.ini", SimTemplate("KcNetProgramSim", ""));
    m_folder.Write("sims/local.ini", SimTemplate("KcNetProgramSim", "transmit=0\r\n"));
    m_folder.Write("sims/ship.ini", SimTemplate("KcNetProgramShip", ""));
}

std::vector<std::string> KcSessionProcessTest::ServerArguments() const
{
    return {"--package", "testpack", "--template", mover_url, "--template", rest_url, "--template", local_url};
}

std::vector<std::string> KcSessionProcessTest::ClientArguments(const std::string& name) const
{
    if (name.empty())
        return {};
    return {"--sims", "0", "--ship", ship_url, "--name", name};
}

bool KcSessionProcessTest::StartServer(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = ServerArguments();
    all.insert(all.end(), arguments.begin(), arguments.end());
    m_server = std::make_unique<KcChildProcess>(TARN_NET_TEST_SERVER, all, m_folder.Path().string());
    std::string line;
    while (m_server->ReadLine(line, line_wait_ms)) {
        // Both numbers must convert; other lines are passed over. The time limit counts for each
        // line anew, not for the whole start.
        if (std::sscanf(line.c_str(), "ports game %d query %d", &m_game_port, &m_query_port) == 2)
            return m_game_port != 0 && m_query_port != 0 && m_server->WaitForLine("ready", line_wait_ms);
    }
    return false;
}

std::vector<unsigned> KcSessionProcessTest::JoinClients(const std::vector<std::string>& names)
{
    const std::size_t first = m_clients.size();
    // All clients are started and told to join before the first is waited for, so that their
    // handshakes overlap.
    for (const std::string& name : names) {
        auto& client = *m_clients.emplace_back(
            std::make_unique<KcChildProcess>(TARN_NET_TEST_CLIENT, ClientArguments(name), m_folder.Path().string()));
        client.WriteLine("join 127.0.0.1:" + std::to_string(m_game_port));
    }
    std::vector<unsigned> ids;
    // Counting from "first" leaves out clients of earlier calls, which are in the game already.
    for (std::size_t i = first; i < m_clients.size(); ++i) {
        KcChildProcess& client = *m_clients[i];
        unsigned id = 0;
        if (client.WaitForLine("state 6", line_wait_ms)) {
            // The id line may come before "state 6" and then has been read by the wait, so it is
            // looked for among the lines kept. A line that does not match leaves the id as it is.
            for (const std::string& line : client.Lines())
                std::sscanf(line.c_str(), "client-id %u", &id);
        } else {
            ADD_FAILURE() << "the client did not enter the game:" << KJoined(client.Lines());
        }
        // A failed client still adds its 0, which keeps the ids in step with the names.
        ids.push_back(id);
    }
    return ids;
}

std::map<unsigned, unsigned> KcSessionProcessTest::ServerRecords()
{
    std::map<unsigned, unsigned> records;
    m_server->WriteLine("clients");
    std::string line;
    // A timeout ends the list like "end" does, with the records read so far.
    while (m_server->ReadLine(line, line_wait_ms) && line != "end") {
        unsigned id = 0, state = 0, ping = 0;
        if (std::sscanf(line.c_str(), "client %u state %u ping %u", &id, &state, &ping) == 3)
            records[id] = state;
    }
    return records;
}

std::map<unsigned, unsigned> KcSessionProcessTest::AwaitRecords(const std::map<unsigned, unsigned>& wanted)
{
    std::map<unsigned, unsigned> records;
    for (int i = 0; i < attempts && records != wanted; ++i) {
        // No pause before the first look: 15 looks have 14 pauses, 2.8 s besides the answers' own
        // time.
        if (i > 0)
            usleep(look_interval_us);
        records = ServerRecords();
    }
    return records;
}

std::string KcSessionProcessTest::Status()
{
    for (int i = 0; i < attempts; ++i) {
        // A datagram can get lost, so the request is sent anew on each try; without any answer
        // this takes 15 times 2 s.
        m_socket.SendTo(m_query_port, serverquery::PaddedRequest("\\status\\"));
        if (auto reply = m_socket.Receive(reply_wait_ms))
            return *reply;
    }
    return {};
}

std::string KcSessionProcessTest::AwaitStatus(unsigned players)
{
    // The closing backslash keeps a wanted 1 from matching a count of 12.
    const std::string wanted = "\\numplayers\\" + std::to_string(players) + "\\";
    std::string reply;
    for (int i = 0; i < attempts; ++i) {
        reply = Status();
        if (reply.find(wanted) != std::string::npos)
            break;
        usleep(look_interval_us);
    }
    return reply;
}

tSimLines KSims(KcChildProcess& program)
{
    tSimLines sims;
    program.WriteLine("sims");
    std::string line;
    while (program.ReadLine(line, line_wait_ms) && line != "end") {
        sSimLine sim;
        // Both start empty because sscanf leaves a field it does not reach untouched; 255
        // characters and the end mark fill the 256 bytes.
        char url[256] = "";
        char name[256] = "";
        const int fields = std::sscanf(line.c_str(), "sim %u %u %u %lf %lf %lf %255s %255s", &sim.m_id, &sim.m_role,
                                       &sim.m_remote_id, &sim.m_x, &sim.m_y, &sim.m_z, url, name);
        // The name is the eighth field and may be missing, so seven are enough for a sim.
        if (fields < 7)
            continue;
        sim.m_template = url;
        sim.m_name = name;
        sims.push_back(sim);
    }
    return sims;
}

tSimLines KAwaitSims(KcChildProcess& program, const std::function<bool(const tSimLines&)>& condition)
{
    tSimLines sims;
    for (int i = 0; i < attempts; ++i) {
        if (i > 0)
            usleep(look_interval_us);
        sims = KSims(program);
        if (condition(sims))
            break;
    }
    return sims;
}

std::string KAwaitLineStartingWith(KcChildProcess& program, const std::string& prefix, int timeout_ms)
{
    // The end is fixed once, so a program that keeps printing other lines cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string line;
    while (program.ReadLine(line, MillisecondsLeft(end))) {
        // rfind from position 0 can match at the start of the line alone.
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
    return {};
}

void KQuit(KcChildProcess& program, const std::string& last_line)
{
    program.WriteLine("quit");
    if (!last_line.empty()) {
        EXPECT_TRUE(program.WaitForLine(last_line, line_wait_ms));
    }
    // A program that ended by a signal or with an error code fails here, even if it printed its
    // last line.
    EXPECT_EQ(program.Wait(line_wait_ms), 0);
}
