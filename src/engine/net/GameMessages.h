#pragma once

#include <cstdint>

#include "engine/net/MultiplayGameInfo.h"
#include "engine/utils/List.h"
#include "engine/utils/String.h"
#include "engine/world/MultiplayMessages.h"

// A sim left the world.
class KmMultiplayDestroySim : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayDestroySim);

    KmMultiplayDestroySim() = default;
    KmMultiplayDestroySim(unsigned sender, float time_stamp) : KmMultiplay(sender, time_stamp) {}
};

// A player's sim was destroyed, and by whom.
class KmMultiplayDestroyPlayer : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayDestroyPlayer);

    KmMultiplayDestroyPlayer() = default;
    KmMultiplayDestroyPlayer(unsigned sender, float time_stamp, unsigned last_attacker);

    unsigned LastAttacker() const { return m_last_attacker; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned m_last_attacker = 0;
};

// A text a player says to everyone.
class KmMultiplayBroadcastPlayer : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayBroadcastPlayer);

    // The game gives the values their meaning; the engine only carries them.
    enum eBcastMessageType : std::uint32_t
    {
    };

    KmMultiplayBroadcastPlayer() = default;
    KmMultiplayBroadcastPlayer(unsigned sender, float time_stamp, const KcString& message,
                               eBcastMessageType message_type);

    const KcString& BcastMessage() const { return m_message; }
    eBcastMessageType MessageType() const { return m_message_type; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcString m_message;
    eBcastMessageType m_message_type{};
};

// A game-defined message about one sim.
class KmMultiplayUser : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayUser);

    KmMultiplayUser() = default;
    KmMultiplayUser(unsigned sender, float time_stamp, unsigned user_type, const KcString& user_data);

    unsigned UserType() const { return m_user_type; }
    const KcString& UserData() const { return m_user_data; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned m_user_type = 0;
    KcString m_user_data;
};

// A text a player says to one team.
class KmMultiplayBroadcastTeam : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayBroadcastTeam);

    KmMultiplayBroadcastTeam() = default;
    KmMultiplayBroadcastTeam(unsigned sender, float time_stamp, const KcString& message, const KcString& team,
                             KmMultiplayBroadcastPlayer::eBcastMessageType message_type);

    const KcString& BcastMessage() const { return m_message; }
    const KcString& Team() const { return m_team; }
    KmMultiplayBroadcastPlayer::eBcastMessageType MessageType() const { return m_message_type; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcString m_message;
    KcString m_team;
    KmMultiplayBroadcastPlayer::eBcastMessageType m_message_type{};
};

// A weapon of the sending sim fired at a target.
class KmMultiplayFire : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayFire);

    KmMultiplayFire() = default;
    KmMultiplayFire(unsigned sender, float time_stamp, const KcString& weapon_name, unsigned target_id,
                    const KcString& target_name);

    const KcString& WeaponName() const { return m_weapon_name; }
    unsigned TargetID() const { return m_target_id; }
    const KcString& TargetName() const { return m_target_name; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcString m_weapon_name;
    unsigned m_target_id = 0;
    KcString m_target_name;
};

// A client asks the server for a sim's create message again.
class KmMultiplayResendRequest : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayResendRequest);

    KmMultiplayResendRequest() = default;
    KmMultiplayResendRequest(unsigned sender, float time_stamp, unsigned sim);

    unsigned ResendSim() const { return m_sim; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned m_sim = 0;
};

// Names, as its sender, the server's id of the receiving client's own sim.
class KmMultiplayServerPlayerID : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayServerPlayerID);

    KmMultiplayServerPlayerID() = default;
    KmMultiplayServerPlayerID(unsigned sender, float time_stamp) : KmMultiplay(sender, time_stamp) {}
};

// The score table while the game goes on.
class KmMultiplayScores : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayScores);

    KmMultiplayScores() = default;
    KmMultiplayScores(unsigned sender, float time_stamp, const KcList<KcMultiplayGameInfo>& info,
                      const KcString& winning_team);

    const KcList<KcMultiplayGameInfo>& Info() const { return m_info; }
    const KcString& WinningTeam() const { return m_winning_team; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcList<KcMultiplayGameInfo> m_info;
    KcString m_winning_team;
};
