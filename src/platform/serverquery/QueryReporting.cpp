#include "platform/serverquery/QueryReporting.h"

#include <cerrno>
#include <new>

#include "platform/serverquery/QueryRequest.h"
#include "platform/udp/Socket.h"

namespace serverquery
{

struct Reporter
{
    udp::cSocket m_socket;
    Replies m_replies;
    char m_answer[max_answer_length];
};

namespace
{
constexpr int highest_port = 65535;
// Longer than any known request, so that a longer datagram reads as longer.
constexpr int request_capacity = 32;

bool AddressFor(const char* bind_address, int port, udp::sAddress& address)
{
    address = udp::sAddress{0, static_cast<std::uint16_t>(port)};
    return !bind_address || udp::ParseIP(bind_address, address.m_ip);
}

// Binds the first free port from base_port on; a base above the last query
// port is tried alone.
Result BindFirstFree(udp::cSocket& socket, const char* bind_address, int base_port)
{
    const int last = base_port > last_query_port ? base_port : last_query_port;
    for (int port = base_port; port <= last; ++port) {
        udp::sAddress address;
        AddressFor(bind_address, port, address);
        const int error = socket.Bind(address);
        if (error == 0) {
            return Result::Ok;
        }
        if (error != EADDRINUSE || port == 0) {
            return Result::SocketError;
        }
    }
    return Result::NoFreePort;
}
}  // namespace

Result Start(const char* bind_address, int base_port, const char* game_name, const char* key, ReplyCallback basic,
             ReplyCallback info, ReplyCallback rules, ReplyCallback players, void* user_data, Reporter** reporter)
{
    if (!reporter) {
        return Result::BadArgument;
    }
    *reporter = nullptr;
    // Without a master server neither the game name nor the key is sent
    // anywhere: both are checked and not kept.
    udp::sAddress probe;
    if (!game_name || !key || !basic || !info || !rules || !players || base_port < 0 || base_port > highest_port ||
        !AddressFor(bind_address, 0, probe)) {
        return Result::BadArgument;
    }
    Reporter* made = new (std::nothrow) Reporter;
    if (!made) {
        return Result::SocketError;
    }
    if (!made->m_socket.Open()) {
        delete made;
        return Result::SocketError;
    }
    const Result bound = BindFirstFree(made->m_socket, bind_address, base_port);
    if (bound != Result::Ok) {
        delete made;
        return bound;
    }
    made->m_replies = Replies{{basic, info, rules, players}, user_data};
    *reporter = made;
    return Result::Ok;
}

int Port(const Reporter* reporter)
{
    return reporter ? reporter->m_socket.Port() : 0;
}

void Process(Reporter* reporter)
{
    if (!reporter) {
        return;
    }
    for (int read = 0; read < max_requests_per_process; ++read) {
        char request[request_capacity];
        udp::sAddress asker;
        const int count = reporter->m_socket.Receive(request, request_capacity, asker);
        if (count < 0) {
            return;
        }
        const Request kind =
            count <= request_capacity ? ReadRequest(request, static_cast<std::size_t>(count)) : Request::Unknown;
        const int length = WriteAnswer(kind, reporter->m_replies, reporter->m_answer);
        if (length > 0) {
            reporter->m_socket.Send(asker, reporter->m_answer, static_cast<unsigned>(length));
        }
    }
}

void StateChanged(Reporter*)
{
    // Answers are written afresh for every request, and there is no master
    // server to tell, so a change needs nothing here.
}

void Shutdown(Reporter* reporter)
{
    delete reporter;
}

}  // namespace serverquery
