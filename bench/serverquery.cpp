// The server-query kit: status answers through Process against a plain UDP
// echo of the same bytes, and a LAN refresh of the 101 query ports against
// its reply window. Loopback only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/serverquery/QueryReporting.h"
#include "platform/serverquery/ServerList.h"

namespace
{
// Indexed by the argument of Reply: Start gets Reply<0> to Reply<3> in this order, and the echo
// benchmark joins the four in the same order. Changing a text therefore changes both sides of the
// comparison.
const std::string texts[4] = {"\\gamename\\orrery2\\gamever\\1.0\\location\\UK",
                              "\\hostname\\Bench\\hostport\\0\\mapname\\Sol\\gametype\\DM\\numplayers\\8"
                              "\\maxplayers\\16\\gamemode\\openplaying",
                              "\\timelimit\\10\\fraglimit\\20\\teamplay\\0",
                              "\\player_0\\Ann\\frags_0\\3\\deaths_0\\1\\skill_0\\0\\ping_0\\12\\team_0\\red"};
const std::string request = "\\status\\";

// Start takes plain function pointers, so the text is picked by a template argument, giving one
// function for each entry. The user pointer goes unused; a text longer than the buffer is cut and
// still ends in a null.
template<int which>
void Reply(char* buffer, int length, void*)
{
    std::snprintf(buffer, static_cast<size_t>(length), "%s", texts[which].c_str());
}

// A loopback socket; the asking side waits at most a second for an answer.
struct Socket
{
    explicit Socket(bool blocking)
    {
        // With blocking false, a receive on an empty queue returns -1 at once instead of waiting.
        fd = socket(AF_INET, SOCK_DGRAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        // Port 0 has the kernel pick a free port. Only after the bind can getsockname read back
        // which one, overwriting the address that was passed in.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        const timeval second{1, 0};
        // Bounds a blocking receive: after one second without a datagram it returns -1, so a lost
        // answer cannot hang the run.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
    }
    ~Socket() { close(fd); }
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    void SendTo(int to_port, const std::string& bytes) const
    {
        const sockaddr_in to = Loopback(to_port);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    ssize_t Receive(char* buffer, size_t capacity) const { return recv(fd, buffer, capacity, 0); }

    int fd;
    // In host byte order; Loopback converts it back when it is used as a destination.
    int port;
};

// One thread plays both sides, so the order in the loop matters: the request must be queued before
// Process runs, and the answer is read after it.
void BM_QueryAnswersThroughProcess(benchmark::State& state)
{
    serverquery::Reporter* reporter = nullptr;
    if (serverquery::Start("127.0.0.1", 0, "orrery2", "bench", Reply<0>, Reply<1>, Reply<2>, Reply<3>, nullptr,
                           &reporter) != serverquery::Result::Ok) {
        state.SkipWithError("no query port");
        return;
    }
    Socket asker(true);
    char answer[serverquery::max_answer_length];
    for (auto _ : state) {
        asker.SendTo(serverquery::Port(reporter), request);
        serverquery::Process(reporter);
        benchmark::DoNotOptimize(asker.Receive(answer, sizeof answer));
    }
    state.SetItemsProcessed(state.iterations());
    serverquery::Shutdown(reporter);
}
BENCHMARK(BM_QueryAnswersThroughProcess);

// The reference: a non-blocking socket that answers with the same bytes.
void BM_UdpEchoOfTheSameBytes(benchmark::State& state)
{
    // Joined before the loop, so that the timed part holds socket calls and no string building.
    const std::string same = texts[0] + texts[1] + texts[2] + texts[3] + "\\final\\";
    Socket server(false);
    Socket asker(true);
    char buffer[serverquery::max_answer_length];
    for (auto _ : state) {
        asker.SendTo(server.port, request);
        sockaddr_in from{};
        // recvfrom overwrites this with the size of the sender's address, so it is set afresh on
        // each pass.
        socklen_t length = sizeof from;
        if (recvfrom(server.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0) {
            sendto(server.fd, same.data(), same.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
        benchmark::DoNotOptimize(asker.Receive(buffer, sizeof buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UdpEchoOfTheSameBytes);

void Ignore(serverquery::ServerList*, serverquery::ListMessage, void*, void*, void*) {}

// Reports how far past its window the refresh ran, in milliseconds.
void BM_LANRefreshOfTheQueryPorts(benchmark::State& state)
{
    serverquery::ServerList* list = serverquery::NewList("orrery2", "orrery2", "bench", 10, Ignore, nullptr);
    if (!list) {
        state.SkipWithError("no list socket");
        return;
    }
    serverquery::ListSettings settings;
    settings.m_lan_addresses = {"127.0.0.1"};
    settings.m_reply_window_ms = static_cast<int>(state.range(0));
    serverquery::Configure(list, settings);
    // Keeps the worst refresh and starts at zero: with a window of 300, a refresh of 312.5 ms
    // gives 12.5, while one of 299 ms leaves the figure as it was.
    double over = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        serverquery::LANUpdate(list, false, 26900, serverquery::last_query_port, 1);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        over = std::max(over, took.count() - static_cast<double>(state.range(0)));
    }
    state.counters["most_ms_past_window"] = over;
    serverquery::Free(list);
}
// The count is fixed because a refresh may last about as long as its window: three at 1000 ms take
// around three seconds.
BENCHMARK(BM_LANRefreshOfTheQueryPorts)->Arg(300)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
