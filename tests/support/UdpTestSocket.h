#pragma once

#include <optional>
#include <string>

// A UDP socket on the loopback for tests that talk to the server-query kit:
// it sends to ports of 127.0.0.1 only and waits a bounded time for replies.
class KcUdpTestSocket
{
public:
    // Binds 127.0.0.host at port (0: the system picks); another host than 1
    // stands for another machine.
    explicit KcUdpTestSocket(int port = 0, unsigned char host = 1);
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
