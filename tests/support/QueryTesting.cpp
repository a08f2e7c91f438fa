/*
 * Runs two kinds of query answerers on background threads, so that a test can ask them from its
 * own thread. One drives the query kit's server side with fixed texts; the other receives a
 * datagram, records it and sends its prepared datagrams back. Both loops end when the stop flag is
 * set or their time runs out, and both destructors set the flag and join the thread before the
 * members it uses go away.
 */
#include "support/QueryTesting.h"

#include <cstdio>

namespace
{
// Threads stop within this long of being told, and never run longer than a
// test could.
constexpr int poll_ms = 5;
constexpr auto longest_life = std::chrono::seconds(60);

template<int which>
void ReplyWith(char* buffer, int length, void* user_data)
{
    const auto& texts = *static_cast<const std::vector<std::string>*>(user_data);
    std::snprintf(buffer, static_cast<size_t>(length), "%s", texts[which].c_str());
}
}  // namespace

KcTestQueryServer::KcTestQueryServer(int base_port, std::vector<std::string> texts) : m_texts(std::move(texts))
{
    // The reply callbacks index entries 0 to 3 unchecked, so a shorter list is filled up with
    // empty texts.
    m_texts.resize(4);
    if (serverquery::Start("127.0.0.1", base_port, "orrery2", "test", ReplyWith<0>, ReplyWith<1>, ReplyWith<2>,
                           ReplyWith<3>, &m_texts, &m_reporter) != serverquery::Result::Ok) {
        return;
    }
    m_thread = std::thread([this] {
        const auto end = std::chrono::steady_clock::now() + longest_life;
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            serverquery::Process(m_reporter);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

KcTestQueryServer::~KcTestQueryServer()
{
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Comes after the join, since the thread calls Process on the same reporter.
    serverquery::Shutdown(m_reporter);
}

int KcTestQueryServer::Port() const
{
    return serverquery::Port(m_reporter);
}

KcTestAnswerer::KcTestAnswerer(int port, std::vector<std::string> datagrams, int repeat)
    : m_socket(port), m_datagrams(std::move(datagrams)), m_repeat(repeat)
{
    if (m_socket.IsBound()) {
        m_thread = std::thread([this] { Serve(); });
    }
}

KcTestAnswerer::~KcTestAnswerer()
{
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void KcTestAnswerer::Serve()
{
    const auto end = std::chrono::steady_clock::now() + longest_life;
    while (!m_stop && std::chrono::steady_clock::now() < end) {
        int asker = 0;
        const auto request = m_socket.Receive(poll_ms, &asker);
        if (!request) {
            continue;
        }
        {
            // Recorded before the answers go out, so a test that has received one finds its
            // request in the lists. The three lists grow under one lock, so equal indexes belong
            // to one request.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(*request);
            m_askers.push_back(asker);
            m_times.push_back(std::chrono::steady_clock::now());
        }
        KcUdpTestSocket& from = m_from_elsewhere ? m_elsewhere : m_socket;
        // Round after round, with a breath between rounds: on a loaded machine
        // the asker may not run while a burst is sent, and a burst that only
        // fills its receive buffer would test the scheduler, not the asker.
        for (int i = 0; i < m_repeat && !m_stop; ++i) {
            // With datagrams A and B and a repeat of 3, A B A B A B is sent. The stop flag is
            // looked at between rounds, so a long burst does not hold up the destructor.
            for (const std::string& datagram : m_datagrams) {
                from.SendTo(asker, datagram);
            }
            if (m_repeat > 1) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }
}

std::vector<std::string> KcTestAnswerer::Requests() const
{
    // Returns a copy, so the caller can read it while the thread goes on adding.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<int> KcTestAnswerer::AskerPorts() const
{
    std::lock_guard lock(m_mutex);
    return m_askers;
}

std::vector<std::chrono::steady_clock::time_point> KcTestAnswerer::RequestTimes() const
{
    std::lock_guard lock(m_mutex);
    return m_times;
}
