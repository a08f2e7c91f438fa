#pragma once

// The server side of the server-query kit: a UDP port on which a game server
// answers status requests with backslash-separated key and value texts that
// the server's four reply callbacks write. Everything runs on the caller's
// thread: requests are read, and callbacks called, only inside Process.
//
// A request names one reply ("\basic\", "\info\", "\rules\", "\players\") or
// all four ("\status\"), and may be padded after "pad\"; the answer, sent
// to the asker in one datagram, is the replies' texts in that order followed
// by "\final\".
namespace serverquery
{

enum class Result
{
    Ok = 0,
    BadArgument,  // a missing name, key or callback
    SocketError,  // no socket could be made
    NoFreePort  // every port from the base port up to the last was taken
};

// The highest port the kit moves on to when the base port is taken.
constexpr int last_query_port = 27000;
// The longest answer, and so the longest datagram a list reads as one.
constexpr int max_answer_length = 8192;
// A flood of requests costs a server tick at most this many answers, and
// one address at most answers_per_address of them, so that a flood from one
// address leaves answers for the others. Reads are cheap and many more are
// made, so that the flood does not keep other requests waiting either.
constexpr int max_requests_per_process = 16;
constexpr int answers_per_address = 2;
constexpr int max_reads_per_process = 256;
// An answer is never more bytes than this many times its request, so that
// nobody can aim the port's answers at an address that never asked: a
// request is answered only when it was padded to a third of its answer.
constexpr int max_amplification = 3;
constexpr int padded_request_length = (max_answer_length + max_amplification - 1) / max_amplification;

// Writes a reply of at most length - 1 characters and a terminating 0.
using ReplyCallback = void (*)(char* buffer, int length, void* user_data);

struct Reporter;

// Starts answering on the first free port from base_port up to
// last_query_port. bind_address is dotted IPv4 text, or null for every
// interface. The key stays inside the kit: it is never traced or sent.
Result Start(const char* bind_address, int base_port, const char* game_name, const char* key, ReplyCallback basic,
             ReplyCallback info, ReplyCallback rules, ReplyCallback players, void* user_data, Reporter** reporter);
// The port that Start bound.
int Port(const Reporter* reporter);
// Reads at most a fixed batch of pending requests and answers at most a
// smaller one.
void Process(Reporter* reporter);
// The server's state changed (players, map, mode).
void StateChanged(Reporter* reporter);
// Closes the port and frees the reporter; null is allowed.
void Shutdown(Reporter* reporter);

}  // namespace serverquery
