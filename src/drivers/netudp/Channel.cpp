/*
 * Numbers, orders and filters the records exchanged with one peer. Sent reliable records wait in
 * m_kept until Acknowledge drops them. Received ones that arrive beyond a gap wait in m_held until
 * Receive can release them in order. Unreliable numbers are only checked against a 64-bit history.
 */
#include "drivers/netudp/Channel.h"

#include <utility>

namespace netudp
{

bool cChannel::Keep(std::vector<unsigned char> record, std::uint64_t now)
{
    // Refusing before a number is taken leaves no gap in the stream for the peer to wait on.
    if (m_kept.size() >= send_queue_limit) {
        return false;
    }
    m_kept.push_back({m_next_send++, std::move(record), now});
    return true;
}

// Numbers are compared as distances, so that they may wrap.
void cChannel::Acknowledge(std::uint32_t ack)
{
    if (!CanAcknowledge(ack)) {
        return;
    }
    while (!m_kept.empty() && static_cast<std::int32_t>(ack - m_kept.front().m_sequence) > 0) {
        m_kept.pop_front();
    }
}

bool cChannel::CanAcknowledge(std::uint32_t ack) const
{
    // With 5 as the next number to send, an ack of 5 gives 0 and is accepted, while 6 gives 1 and
    // is refused.
    return static_cast<std::int32_t>(ack - m_next_send) <= 0;
}

bool cChannel::Wants(std::uint32_t sequence) const
{
    // A number already delivered wraps to a huge distance: when 10 is expected, 9 is 0xFFFFFFFF
    // ahead and falls outside the window.
    const std::uint32_t ahead = sequence - m_next_receive;
    return ahead < receive_window && m_held.find(sequence) == m_held.end();
}

void cChannel::Receive(std::uint32_t sequence, sIncoming incoming, std::vector<sIncoming>& ready)
{
    if (!Wants(sequence)) {
        return;
    }
    if (sequence != m_next_receive) {
        m_held.emplace(sequence, std::move(incoming));
        return;
    }
    ready.push_back(std::move(incoming));
    ++m_next_receive;
    // With 6 and 7 held, the arrival of 5 delivers all three and leaves 8 expected.
    for (auto held = m_held.find(m_next_receive); held != m_held.end(); held = m_held.find(m_next_receive)) {
        ready.push_back(std::move(held->second));
        m_held.erase(held);
        ++m_next_receive;
    }
}

bool cChannel::IsNewUnreliable(std::uint32_t sequence) const
{
    if (!m_any_unreliable) {
        return true;
    }
    const std::uint32_t ahead = sequence - m_highest_unreliable;
    if (ahead != 0 && ahead < 0x80000000u) {
        return true;
    }
    const std::uint32_t behind = m_highest_unreliable - sequence;
    return behind < 64 && (m_unreliable_seen >> behind & 1) == 0;
}

void cChannel::MarkUnreliable(std::uint32_t sequence)
{
    const std::uint32_t ahead = sequence - m_highest_unreliable;
    if (!m_any_unreliable || (ahead != 0 && ahead < 0x80000000u)) {
        // A shift by 64 or more is undefined, so a jump that far restarts the history. Marking 12
        // after 10 moves 10 to bit 2 and sets bit 0.
        m_unreliable_seen = !m_any_unreliable || ahead >= 64 ? 1 : (m_unreliable_seen << ahead) | 1;
        m_highest_unreliable = sequence;
        m_any_unreliable = true;
        return;
    }
    const std::uint32_t behind = m_highest_unreliable - sequence;
    if (behind < 64) {
        m_unreliable_seen |= std::uint64_t{1} << behind;
    }
}

}  // namespace netudp
