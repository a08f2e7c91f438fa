/*
 * Registers the in-game messages and builds and serialises those with fields of their own. As with
 * the control messages, one Serialise serves both directions: the base part goes first, then the
 * fields in a fixed order that sender and receiver must share. The two broadcast messages share
 * one enum type and the operator below that carries it, and the score message hands its table to
 * KSerialiseGameInfoRows.
 */
#include "engine/net/GameMessages.h"

#include "engine/utils/BitArchive.h"

KM_DEFINE_MESSAGE(KmMultiplayDestroySim, "KmMultiplay", 0xF00C9);
KM_DEFINE_MESSAGE(KmMultiplayDestroyPlayer, "KmMultiplay", 0xF00CC);
KM_DEFINE_MESSAGE(KmMultiplayBroadcastPlayer, "KmMultiplay", 0xF00CD);
KM_DEFINE_MESSAGE(KmMultiplayUser, "KmMultiplay", 0xF00D0);
KM_DEFINE_MESSAGE(KmMultiplayBroadcastTeam, "KmMultiplay", 0xF00D1);
KM_DEFINE_MESSAGE(KmMultiplayFire, "KmMultiplay", 0xF00D2);
KM_DEFINE_MESSAGE(KmMultiplayResendRequest, "KmMultiplay", 0xF00D3);
// It has no field of its own: the id it tells is the sender that the base holds, so it needs no
// Serialise here.
KM_DEFINE_MESSAGE(KmMultiplayServerPlayerID, "KmMultiplay", 0xF00D4);
KM_DEFINE_MESSAGE(KmMultiplayScores, "KmMultiplay", 0xF00D5);

namespace
{
// The message type travels as its 32-bit value.
KcArchive& operator<<(KcArchive& archive, KmMultiplayBroadcastPlayer::eBcastMessageType& type)
{
    // The local starts as the current type, so storing sends that value; loading overwrites the
    // local, and the cast below puts the result back into the message. When storing, the cast
    // writes back the value that was there.
    std::uint32_t value = type;
    archive << value;
    // The enum has no enumerators but a fixed 32-bit underlying type, so every value read is a
    // valid one and passes through unchecked. Code that switches on the type must expect values it
    // does not know.
    type = static_cast<KmMultiplayBroadcastPlayer::eBcastMessageType>(value);
    return archive;
}
}  // namespace

KmMultiplayDestroyPlayer::KmMultiplayDestroyPlayer(unsigned sender, float time_stamp, unsigned last_attacker)
    : KmMultiplay(sender, time_stamp), m_last_attacker(last_attacker)
{}

void KmMultiplayDestroyPlayer::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    archive << m_last_attacker;
}

KmMultiplayBroadcastPlayer::KmMultiplayBroadcastPlayer(unsigned sender, float time_stamp, const KcString& message,
                                                       eBcastMessageType message_type)
    : KmMultiplay(sender, time_stamp), m_message(message), m_message_type(message_type)
{}

void KmMultiplayBroadcastPlayer::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    archive << m_message << m_message_type;
}

KmMultiplayUser::KmMultiplayUser(unsigned sender, float time_stamp, unsigned user_type, const KcString& user_data)
    : KmMultiplay(sender, time_stamp), m_user_type(user_type), m_user_data(user_data)
{}

void KmMultiplayUser::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    archive << m_user_type << m_user_data;
}

KmMultiplayBroadcastTeam::KmMultiplayBroadcastTeam(unsigned sender, float time_stamp, const KcString& message,
                                                   const KcString& team,
                                                   KmMultiplayBroadcastPlayer::eBcastMessageType message_type)
    : KmMultiplay(sender, time_stamp), m_message(message), m_team(team), m_message_type(message_type)
{}

void KmMultiplayBroadcastTeam::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    // The text goes first and the team second, both as strings; swapping them would still decode
    // without an error, but with the two exchanged.
    archive << m_message << m_team << m_message_type;
}

KmMultiplayFire::KmMultiplayFire(unsigned sender, float time_stamp, const KcString& weapon_name, unsigned target_id,
                                 const KcString& target_name)
    : KmMultiplay(sender, time_stamp), m_weapon_name(weapon_name), m_target_id(target_id), m_target_name(target_name)
{}

void KmMultiplayFire::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    // The target travels both as an id and as a name, with the id between the two strings. The id
    // is 0 in a default-built message.
    archive << m_weapon_name << m_target_id << m_target_name;
}

KmMultiplayResendRequest::KmMultiplayResendRequest(unsigned sender, float time_stamp, unsigned sim)
    : KmMultiplay(sender, time_stamp), m_sim(sim)
{}

void KmMultiplayResendRequest::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    archive << m_sim;
}

KmMultiplayScores::KmMultiplayScores(unsigned sender, float time_stamp, const KcList<KcMultiplayGameInfo>& info,
                                     const KcString& winning_team)
    : KmMultiplay(sender, time_stamp), m_info(info), m_winning_team(winning_team)
{}

void KmMultiplayScores::Serialise(KcBitArchive& archive)
{
    KmMultiplay::Serialise(archive);
    // At most the first 255 rows are sent, so a receiver may see fewer rows than the sender holds.
    // Loading appends, so m_info must be empty before the read.
    KSerialiseGameInfoRows(archive, m_info);
    archive << m_winning_team;
}
