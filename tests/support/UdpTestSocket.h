#pragma once

#include <optional>
#include <string>

// A UDP socket on 127.0.0.1 for tests that talk to the server-query kit:
// it sends to loopback ports only and waits a bounded time for replies.
class KcUdpTestSocket
{
public:
    // Binds 127.0.0.1 at port (0: the system picks).
    explicit KcUdpTestSocket(int port = 0);
    ~KcUdpTestSocket();
    KcUdpTestSocket(const KcUdpTestSocket&) = delete;
    KcUdpTestSocket& operator=(const KcUdpTestSocket&) = delete;

    bool IsBound() const { return m_port != 0; }
    int Port() const { return m_port; }
    bool SendTo(int port, const std::string& bytes);
    // The next datagram, waiting at most timeout_ms for it; its sender's port
    // goes to from_port when given.
    std::optional<std::string> Receive(int timeout_ms, int* from_port = nullptr);

private:
    int m_fd = -1;
    int m_port = 0;
};
