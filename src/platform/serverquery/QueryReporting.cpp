#include "platform/serverquery/QueryReporting.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/serverquery/QueryRequest.h"
#include "platform/udp/Socket.h"

namespace serverquery
{

namespace
{
constexpr int highest_port = 65535;
// Longer than any padded request, so that a longer datagram reads as longer.
constexpr int request_capacity = padded_request_length + 1;

// The answers one Process may still write, in all and to each address. An
// answer too large to send counts all the same: writing it cost the replies.
class AnswerBudget
{
public:
    bool IsSpent() const { return m_count == max_requests_per_process; }
    // False, taking nothing, once the address had its share.
    bool Take(std::uint32_t address)
    {
        const int earlier = static_cast<int>(std::count(m_addresses, m_addresses + m_count, address));
        if (earlier >= answers_per_address) {
            return false;
        }
        m_addresses[m_count++] = address;
        return true;
    }

private:
    std::uint32_t m_addresses[max_requests_per_process] = {};
    int m_count = 0;
};
}  // namespace

struct Reporter
{
    udp::cSocket m_socket;
    Replies m_replies;
    char m_request[request_capacity];
    char m_answer[max_answer_length];
};

namespace
{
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
    // Once the batch is spent the rest wait for the next Process; until then
    // requests beyond an address's share are read and dropped.
    AnswerBudget budget;
    for (int read = 0; read < max_reads_per_process && !budget.IsSpent(); ++read) {
        udp::sAddress asker;
        const int count = reporter->m_socket.Receive(reporter->m_request, request_capacity, asker);
        if (count < 0) {
            return;
        }
        const Request kind = count < request_capacity
                                 ? ReadRequest(reporter->m_request, static_cast<std::size_t>(count))
                                 : Request::Unknown;
        if (kind == Request::Unknown || !budget.Take(asker.m_ip)) {
            continue;
        }
        const int length = WriteAnswer(kind, reporter->m_replies, reporter->m_answer);
        if (length <= max_amplification * count) {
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
