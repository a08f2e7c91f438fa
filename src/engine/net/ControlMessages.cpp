/*
 * Registers the connection-control messages under their ids, then builds and serialises the ones
 * that carry fields. Each Serialise here runs the base part first and its own fields after it, and
 * the same method both stores and loads, as the archive's direction decides. The order of the
 * fields in a Serialise is therefore the wire format, and both peers must agree on it. Messages
 * with no Serialise here add no fields to what their base carries.
 */
#include "engine/net/ControlMessages.h"

#include "engine/utils/BitArchive.h"
#include "engine/utils/NativeTime.h"

// The string names the base class. This id is not in the wire_ids list of MessageWire.cpp, so
// KReadWireMessage refuses it, while the ids below are all listed; a new message that has to reach
// a peer needs an entry there too.
KM_DEFINE_MESSAGE(KmMultiplayControl, "KmNetworkControl", 0xF0002);
KM_DEFINE_MESSAGE(KmMultiplaySendClientInfo, "KmMultiplayControl", 0xF0065);
KM_DEFINE_MESSAGE(KmMultiplayClientInfo, "KmMultiplayControl", 0xF0066);
KM_DEFINE_MESSAGE(KmMultiplayRejected, "KmMultiplayControl", 0xF0069);
KM_DEFINE_MESSAGE(KmMultiplayClientReady, "KmMultiplayControl", 0xF006A);
KM_DEFINE_MESSAGE(KmMultiplayWorldInfo, "KmMultiplayControl", 0xF006B);
KM_DEFINE_MESSAGE(KmMultiplayControlPing, "KmMultiplayControl", 0xF006C);
KM_DEFINE_MESSAGE(KmMultiplayClientReply, "KmMultiplayControl", 0xF006D);
KM_DEFINE_MESSAGE(KmMultiplayEndGame, "KmMultiplayControl", 0xF00CE);

KmMultiplayClientInfo::KmMultiplayClientInfo(unsigned sender, unsigned version, const KcString& player)
    : KmMultiplayControl(sender), m_version(version), m_player(player)
{}

void KmMultiplayClientInfo::Serialise(KcBitArchive& archive)
{
    KmMultiplayControl::Serialise(archive);
    // If one peer stored a further field here, the other would end its read with a byte or more
    // left over, and KReadWireMessage would drop the message.
    archive << m_version << m_player;
}

KmMultiplayRejected::KmMultiplayRejected(unsigned sender, const KcString& reason)
    : KmMultiplayControl(sender), m_reason(reason)
{}

void KmMultiplayRejected::Serialise(KcBitArchive& archive)
{
    KmMultiplayControl::Serialise(archive);
    archive << m_reason;
}

KmMultiplayWorldInfo::KmMultiplayWorldInfo(unsigned sender, unsigned protocol_version, const KcString& world_name,
                                           const KcString& package_name, bool arcade_mode)
    : KmMultiplayControl(sender), m_protocol_version(protocol_version), m_world_name(world_name),
      m_package_name(package_name), m_arcade_mode(arcade_mode)
{}

void KmMultiplayWorldInfo::Serialise(KcBitArchive& archive)
{
    KmMultiplayControl::Serialise(archive);
    // This order is not the constructor's, which takes the version first; changing either one does
    // not call for changing the other.
    archive << m_world_name << m_package_name << m_protocol_version << m_arcade_mode;
}

KmMultiplayControlPing::KmMultiplayControlPing(unsigned sender, unsigned first_stamp, unsigned second_stamp,
                                               unsigned char sequence_number)
    : KmMultiplayControl(sender), m_first_stamp(first_stamp), m_second_stamp(second_stamp),
      m_sequence_number(sequence_number)
{}

void KmMultiplayControlPing::TimeStamps(unsigned& first, unsigned& second) const
{
    first = m_first_stamp;
    second = m_second_stamp;
}

void KmMultiplayControlPing::Serialise(KcBitArchive& archive)
{
    KmMultiplayControl::Serialise(archive);
    archive << m_first_stamp << m_second_stamp << m_sequence_number;
    // Stamped while decoding, so time the message later spends waiting to be handled does not
    // count into it. A ping that is only built and stored keeps 0.
    if (archive.IsLoading())
        m_received_time = KnTimeWin32::AppTime();
}

KmMultiplayEndGame::KmMultiplayEndGame(unsigned sender, const KcList<KcMultiplayGameInfo>& info,
                                       const KcString& winning_team, const KcString& next_package,
                                       const KcString& next_map)
    : KmMultiplayControl(sender), m_info(info), m_winning_team(winning_team), m_next_package(next_package),
      m_next_map(next_map)
{}

void KmMultiplayEndGame::Serialise(KcBitArchive& archive)
{
    KmMultiplayControl::Serialise(archive);
    // Loading appends to m_info, so the list must be empty beforehand, as it is in a default-built
    // message; reading twice into one message would double the rows.
    KSerialiseGameInfoRows(archive, m_info);
    archive << m_next_package << m_next_map << m_winning_team;
}
