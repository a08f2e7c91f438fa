// The dedicated server as players meet it: the launcher's server process on
// loopback, idle or with 8 test clients in its game, at 2, 20 and 100 ticks
// a second. Over a window of wall time it reports the processor time of all
// its threads as a share of one core, and its ticks (each wake of its main
// thread from the sleep that ends a tick, seen through a preloaded probe):
// their mean length, their standard deviation (the jitter) and the longest
// beyond the tick's nominal length.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ServerRunFolder.h"
#include "support/TempFolder.h"

namespace
{
constexpr const char* session = "bench";
constexpr const char* ready = "Ready: type \"help\" for list of commands";
constexpr const char* fighter_url = "ini:/sims/ships/multiplayer/sea_wren";
// Generous for a loaded machine; every wait is bounded.
constexpr int start_milliseconds = 20000;
constexpr int exit_milliseconds = 20000;
constexpr auto window = std::chrono::seconds(6);

// Processor time of every thread of the process so far, in nanoseconds.
double ProcessorNanoseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR* folder = opendir(tasks.c_str());
    if (!folder) {
        return total;
    }
    while (const dirent* entry = readdir(folder)) {
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double on_cpu = 0;
        if (entry->d_name[0] != '.' && stat >> on_cpu) {
            total += on_cpu;
        }
    }
    closedir(folder);
    return total;
}

std::vector<double> ProbeTimes(const std::string& path)
{
    std::ifstream file(path);
    std::vector<double> times;
    for (long long at = 0; file >> at;) {
        times.push_back(static_cast<double>(at));
    }
    return times;
}

// Every client comes from the loopback address, which the device lets join
// only a few times unless told otherwise.
void AllowPlayersPerAddress(const KcTempFolder& folder, unsigned count)
{
    std::string config = folder.ReadBytes("tarn.ini");
    const std::string bind = "bind_address = 127.0.0.1\r\n";
    const std::size_t at = config.find(bind);
    if (at != std::string::npos) {
        config.insert(at + bind.size(), "peers_per_address = " + std::to_string(std::max(count, 1u)) + "\r\n");
        folder.Write("tarn.ini", config);
    }
}

// The server, started with the probe preloaded, and its port once it is ready.
std::unique_ptr<KcChildProcess> StartServer(const KcTempFolder& folder, const std::string& probe, unsigned* port)
{
    setenv("LD_PRELOAD", TARN_TICK_PROBE_LIBRARY, 1);
    setenv("TARN_TICK_PROBE", probe.c_str(), 1);
    auto server = std::make_unique<KcChildProcess>(
        TARN_LOADER,
        std::vector<std::string>{"-ac", "orrery2.qcServerApp", "--console", "-sn", session, "-sm",
                                 "map:/geog/fellmarch/kestrel", "-sp", "qDeathMatch"},
        folder.Path().string());
    unsetenv("LD_PRELOAD");
    unsetenv("TARN_TICK_PROBE");
    *port = server->WaitForLine(ready, start_milliseconds) ? KHostedPort(folder, session) : 0;
    return server;
}

// Test clients flying the multiplayer fighter a few hundred metres apart,
// each in the game; false when one did not get there.
bool JoinClients(const KcTempFolder& folder, unsigned port, unsigned count,
                 std::vector<std::unique_ptr<KcChildProcess>>& clients)
{
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = "pilot" + std::to_string(i);
        const std::string at = "0," + std::to_string(300 * i) + ",5e9";
        clients.push_back(std::make_unique<KcChildProcess>(
            TARN_NET_TEST_CLIENT,
            std::vector<std::string>{"--game", "--sims", "0", "--ship", fighter_url, "--name", name, "--at", at},
            folder.Path().string()));
        clients.back()->WriteLine("join 127.0.0.1:" + std::to_string(port));
    }
    return std::all_of(clients.begin(), clients.end(), [](const auto& client) {
        if (client->WaitForLine("state 6", start_milliseconds)) {
            return true;
        }
        for (const std::string& line : client->Lines()) {
            std::fprintf(stderr, "client: %s\n", line.c_str());
        }
        return false;
    });
}

void BM_DedicatedServer(benchmark::State& state)
{
    const int tick_rate = static_cast<int>(state.range(0));
    const unsigned client_count = static_cast<unsigned>(state.range(1));
    KcTempFolder folder;
    KMakeServerRunFolder(folder, TARN_UNIVERSE_CONTENT, "tick_rate = 20", "tick_rate = " + std::to_string(tick_rate));
    AllowPlayersPerAddress(folder, client_count);
    const std::string probe = folder.Path("ticks.txt");
    unsigned port = 0;
    std::unique_ptr<KcChildProcess> server = StartServer(folder, probe, &port);
    std::vector<std::unique_ptr<KcChildProcess>> clients;
    if (port == 0 || !JoinClients(folder, port, client_count, clients)) {
        state.SkipWithError("the server or a client did not come up");
        return;
    }
    double share = 0, mean = 0, deviation = 0, late = 0;
    for (auto _ : state) {
        const double first_tick = static_cast<double>(ProbeTimes(probe).size());
        const double cpu_before = ProcessorNanoseconds(server->Pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(window);
        const double cpu_after = ProcessorNanoseconds(server->Pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        share = (cpu_after - cpu_before) / 1e9 / wall;
        const std::vector<double> times = ProbeTimes(probe);
        std::vector<double> lengths;
        for (std::size_t i = static_cast<std::size_t>(first_tick) + 1; i < times.size(); ++i) {
            lengths.push_back((times[i] - times[i - 1]) / 1e6);
        }
        if (lengths.empty()) {
            state.SkipWithError("no tick was seen");
            break;
        }
        double sum = 0, squares = 0;
        for (const double length : lengths) {
            sum += length;
        }
        mean = sum / static_cast<double>(lengths.size());
        for (const double length : lengths) {
            squares += (length - mean) * (length - mean);
        }
        deviation = std::sqrt(squares / static_cast<double>(lengths.size()));
        late = *std::max_element(lengths.begin(), lengths.end()) - 1000.0 / tick_rate;
    }
    state.counters["core_share"] = share;
    state.counters["tick_ms"] = mean;
    state.counters["jitter_ms"] = deviation;
    state.counters["most_late_ms"] = late;
    for (const auto& client : clients) {
        client->WriteLine("quit");
    }
    for (const auto& client : clients) {
        client->Wait(exit_milliseconds);
    }
    server->WriteLine("quit");
    server->Wait(exit_milliseconds);
}
BENCHMARK(BM_DedicatedServer)
    ->ArgsProduct({{2, 20, 100}, {0, 8}})
    ->ArgNames({"ticks", "clients"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace
