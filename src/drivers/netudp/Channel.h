#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/utils/Message.h"

// Both directions of the traffic with one peer: guaranteed and control
// messages share one ordered stream, acknowledged cumulatively and sent
// again until acknowledged; the others are numbered too, so that a copy or a
// late replay of one is never delivered twice.
namespace netudp
{

// Reliable records held beyond a gap, and the span of numbers accepted.
constexpr unsigned receive_window = 256;
// Unacknowledged records kept for resending; past it the peer is silent.
constexpr unsigned send_queue_limit = 1024;

struct sIncoming
{
    unsigned m_target = 0;
    KcPtr<KmBase> m_message;
};

// One record of a data datagram, its message read but not yet acted on.
struct sRecordIn
{
    std::uint8_t m_type;
    std::uint32_t m_sequence;
    sIncoming m_incoming;
};

class cChannel
{
public:
    // Outgoing. The number the next reliable record carries.
    std::uint32_t NextReliable() const { return m_next_send; }
    std::uint32_t TakeUnreliable() { return m_next_unreliable++; }
    // Keeps the framed record for resending; false when the queue is full.
    bool Keep(std::vector<unsigned char> record, std::uint64_t now);
    // The peer has every record numbered below ack; an older ack than one
    // seen before changes nothing.
    void Acknowledge(std::uint32_t ack);
    // False for an acknowledgement of records never sent.
    bool CanAcknowledge(std::uint32_t ack) const;
    // Each kept record sent last at least interval ago, oldest first; the
    // callback sends it and it counts as sent now.
    template<class F>
    void ForEachDue(std::uint64_t now, std::uint64_t interval, F send)
    {
        for (sKept& kept : m_kept) {
            if (now - kept.m_sent >= interval) {
                send(kept.m_record);
                kept.m_sent = now;
            }
        }
    }
    unsigned KeptCount() const { return static_cast<unsigned>(m_kept.size()); }

    // Incoming. The number of the next reliable record expected, which is
    // what this side acknowledges.
    std::uint32_t Ack() const { return m_next_receive; }
    // Checks a reliable record's number before its message is read: false
    // for one already delivered or beyond the window.
    bool Wants(std::uint32_t sequence) const;
    // A wanted record; what has become deliverable in order is appended.
    void Receive(std::uint32_t sequence, sIncoming incoming, std::vector<sIncoming>& ready);
    // True for an unreliable number not marked yet and not too far behind
    // the highest one marked; Mark records it.
    bool IsNewUnreliable(std::uint32_t sequence) const;
    void MarkUnreliable(std::uint32_t sequence);

private:
    struct sKept
    {
        std::uint32_t m_sequence;
        std::vector<unsigned char> m_record;
        std::uint64_t m_sent;
    };

    std::uint32_t m_next_send = 0;
    std::uint32_t m_next_unreliable = 0;
    std::deque<sKept> m_kept;

    std::uint32_t m_next_receive = 0;
    std::map<std::uint32_t, sIncoming> m_held;
    bool m_any_unreliable = false;
    std::uint32_t m_highest_unreliable = 0;
    std::uint64_t m_unreliable_seen = 0;  // bit n: highest - n seen
};

}  // namespace netudp
