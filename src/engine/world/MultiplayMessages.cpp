/*
 * Carries the state of sims between machines as messages, with the packets kept as plain bytes
 * that are not interpreted here. A sender's constructor copies the packet out of its archive; a
 * receiver starts from a default message and fills it by loading. One Serialise does both
 * directions, base class fields first, so the order of the fields is the wire format and both ends
 * must agree on it.
 */
#include "engine/world/MultiplayMessages.h"

#include <cstring>

#include "engine/utils/BitArchive.h"

KM_DEFINE_MESSAGE(KmMultiplay, "KmBase", 0xF0001);
KM_DEFINE_MESSAGE(KmMultiplayCreateSim, "KmMultiplay", 0xF00C8);
KM_DEFINE_MESSAGE(KmMultiplayUpdateSim, "KmMultiplay", 0xF00CA);
KM_DEFINE_MESSAGE(KmMultiplayCollisionSim, "KmMultiplay", 0xF00CB);
KM_DEFINE_MESSAGE(KmMultiplayRespawnSim, "KmMultiplay", 0xF00CF);

namespace
{
// The archive's bits rounded up to whole bytes, into storage bytes may
// already have.
void CopyPacketInto(const KcBitArchive& packet, KcArray<unsigned char>& bytes)
{
    // A packet of 13 bits takes 2 bytes here, and the exact bit count is not kept.
    const unsigned count = packet.ByteCount();
    bytes.SetSize(count);
    // An empty array has no element 0 to take the address of.
    if (count != 0)
        std::memcpy(&bytes[0], packet.Bytes(), count);
}

KcArray<unsigned char> CopyPacket(const KcBitArchive& packet)
{
    KcArray<unsigned char> bytes;
    CopyPacketInto(packet, bytes);
    return bytes;
}

// The byte count, then the bytes. A loaded count is believed only as far as
// the archive still holds that many bytes; otherwise the data stays empty.
void SerialisePacket(KcBitArchive& archive, KcArray<unsigned char>& bytes)
{
    // This value matters only when storing; a loading archive replaces it with the count it reads.
    unsigned count = bytes.Count();
    archive << count;
    if (archive.IsLoading()) {
        bytes.Clear(true);
        // Checked before the array is sized, so that a corrupt count cannot ask for a huge
        // allocation: a count of 1000 with 20 bytes left is refused. The array was cleared above,
        // so no bytes of an earlier load remain either.
        if (!archive.IsCountPlausible(count, 8, KcArchive::largest_count))
            return;
        bytes.SetSize(count);
    }
    if (count != 0)
        archive.SerialiseBytes(&bytes[0], count);
}
}  // namespace

KmMultiplay::KmMultiplay() : m_time_stamp(0) {}

KmMultiplay::KmMultiplay(unsigned sender, float time_stamp) : KmBase(sender), m_time_stamp(time_stamp) {}

void KmMultiplay::Serialise(KcBitArchive& archive)
{
    KmBase::Serialise(archive);
    archive << m_time_stamp;
}

KmMultiplayCreateSim::KmMultiplayCreateSim() : m_server_sim(false) {}

KmMultiplayCreateSim::KmMultiplayCreateSim(unsigned sender, float time_stamp, const KcString& template_name,
                                           bool server_sim, const KcBitArchive& packet)
    : KmMultiplay(sender, time_stamp), m_template_name(template_name), m_server_sim(server_sim),
      m_data(CopyPacket(packet))
{}

void KmMultiplayCreateSim::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    archive << m_template_name << m_server_sim;
    SerialisePacket(archive, m_data);
}

KmMultiplayUpdateSim::KmMultiplayUpdateSim() : m_delta(0), m_player_sim(false) {}

KmMultiplayUpdateSim::KmMultiplayUpdateSim(unsigned sender, float time_stamp, float delta, bool player_sim,
                                           const KcBitArchive& packet)
    : KmMultiplay(sender, time_stamp), m_data(CopyPacket(packet)), m_delta(delta), m_player_sim(player_sim)
{}

void KmMultiplayUpdateSim::Rewrite(unsigned sender, float time_stamp, float delta, bool player_sim,
                                   const KcBitArchive& packet)
{
    // Assigning a freshly constructed base resets all inherited fields at once, just as the
    // constructor would set them.
    KmMultiplay::operator=(KmMultiplay(sender, time_stamp));
    CopyPacketInto(packet, m_data);
    m_delta = delta;
    m_player_sim = player_sim;
}

void KmMultiplayUpdateSim::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    SerialisePacket(archive, m_data);
    // The packet comes before these two fields, whereas the create message puts its packet last.
    archive << m_delta << m_player_sim;
}

KmMultiplayCollisionSim::KmMultiplayCollisionSim() = default;

KmMultiplayCollisionSim::KmMultiplayCollisionSim(unsigned sender, float time_stamp, const KcBitArchive& packet)
    : KmMultiplay(sender, time_stamp), m_data(CopyPacket(packet))
{}

void KmMultiplayCollisionSim::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    SerialisePacket(archive, m_data);
}

KmMultiplayRespawnSim::KmMultiplayRespawnSim() : m_x(0), m_y(0), m_z(0) {}

// Narrowing to float loses precision far from the origin: 16777217 becomes 16777216, and Position
// widens the rounded value without getting the lost part back.
KmMultiplayRespawnSim::KmMultiplayRespawnSim(unsigned sender, float time_stamp, const KcGenericVector<double>& position)
    : KmMultiplay(sender, time_stamp), m_x(float(position.x)), m_y(float(position.y)), m_z(float(position.z))
{}

KcGenericVector<double> KmMultiplayRespawnSim::Position() const
{
    return {m_x, m_y, m_z};
}

void KmMultiplayRespawnSim::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    archive << m_x << m_y << m_z;
}
