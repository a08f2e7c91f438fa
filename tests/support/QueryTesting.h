#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serverquery/QueryReporting.h"
#include "support/UdpTestSocket.h"

// Servers for tests of the server-query kit's list side and of the server
// browser, on 127.0.0.1 only. Each works on its own thread while it lives,
// since a refresh runs whole inside its update call.

// The kit's server side answering with fixed texts (basic, info, rules,
// players).
class KcTestQueryServer
{
public:
    KcTestQueryServer(int base_port, std::vector<std::string> texts);
    ~KcTestQueryServer();
    KcTestQueryServer(const KcTestQueryServer&) = delete;
    KcTestQueryServer& operator=(const KcTestQueryServer&) = delete;

    bool IsRunning() const { return m_reporter != nullptr; }
    int Port() const;

private:
    static void Reply(char* buffer, int length, const std::string& text);

    std::vector<std::string> m_texts;
    serverquery::Reporter* m_reporter = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A socket that answers every request it receives with the given datagrams,
// the whole list sent repeat times over, from itself (or from a second socket, when told).
// It records each request and when it came.
class KcTestAnswerer
{
public:
    KcTestAnswerer(int port, std::vector<std::string> datagrams, int repeat = 1);
    ~KcTestAnswerer();
    KcTestAnswerer(const KcTestAnswerer&) = delete;
    KcTestAnswerer& operator=(const KcTestAnswerer&) = delete;

    bool IsBound() const { return m_socket.IsBound(); }
    int Port() const { return m_socket.Port(); }
    // Answers go out from another socket than the one asked.
    void AnswerFromElsewhere() { m_from_elsewhere = true; }
    std::vector<std::string> Requests() const;
    // The port each request came from.
    std::vector<int> AskerPorts() const;
    std::vector<std::chrono::steady_clock::time_point> RequestTimes() const;

private:
    void Serve();

    KcUdpTestSocket m_socket;
    KcUdpTestSocket m_elsewhere;
    std::vector<std::string> m_datagrams;
    int m_repeat;
    std::atomic<bool> m_from_elsewhere{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<int> m_askers;
    std::vector<std::chrono::steady_clock::time_point> m_times;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
