#pragma once

#include "engine/net/MultiplayGameInfo.h"
#include "engine/net/NetworkMessages.h"
#include "engine/utils/List.h"
#include "engine/utils/String.h"

// The base of the handshake messages and of the end of a game.
class KmMultiplayControl : public KmNetworkControl
{
    KM_DECLARE_MESSAGE(KmMultiplayControl);

    KmMultiplayControl() = default;
    explicit KmMultiplayControl(unsigned sender) : KmNetworkControl(sender) {}
};

// The server asks a new client who it is.
class KmMultiplaySendClientInfo : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplaySendClientInfo);

    KmMultiplaySendClientInfo() = default;
    explicit KmMultiplaySendClientInfo(unsigned sender) : KmMultiplayControl(sender) {}
};

// The client's answer: its version and its player's name.
class KmMultiplayClientInfo : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayClientInfo);

    KmMultiplayClientInfo() = default;
    KmMultiplayClientInfo(unsigned sender, unsigned version, const KcString& player);

    unsigned Version() const { return m_version; }
    const KcString& Player() const { return m_player; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned m_version = 0;
    KcString m_player;
};

// The server turns a client away.
class KmMultiplayRejected : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayRejected);

    KmMultiplayRejected() = default;
    KmMultiplayRejected(unsigned sender, const KcString& reason);

    const KcString& Reason() const { return m_reason; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcString m_reason;
};

// The client has loaded the world and can take sims.
class KmMultiplayClientReady : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayClientReady);

    KmMultiplayClientReady() = default;
    explicit KmMultiplayClientReady(unsigned sender) : KmMultiplayControl(sender) {}
};

// The world the server plays. The names travel before the version.
class KmMultiplayWorldInfo : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayWorldInfo);

    KmMultiplayWorldInfo() = default;
    KmMultiplayWorldInfo(unsigned sender, unsigned protocol_version, const KcString& world_name,
                         const KcString& package_name, bool arcade_mode);

    unsigned ProtocolVersion() const { return m_protocol_version; }
    const KcString& WorldName() const { return m_world_name; }
    const KcString& PackageName() const { return m_package_name; }
    bool ArcadeMode() const { return m_arcade_mode; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned m_protocol_version = 0;
    KcString m_world_name;
    KcString m_package_name;
    bool m_arcade_mode = false;
};

// A round-trip probe and its answer. The received time is this machine's
// application time in milliseconds when the ping was read; it never travels.
class KmMultiplayControlPing : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayControlPing);

    KmMultiplayControlPing() = default;
    KmMultiplayControlPing(unsigned sender, unsigned first_stamp, unsigned second_stamp, unsigned char sequence_number);

    void TimeStamps(unsigned& first, unsigned& second) const;
    unsigned char SequenceNumber() const { return m_sequence_number; }
    unsigned ReceivedTime() const { return m_received_time; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned m_first_stamp = 0;
    unsigned m_second_stamp = 0;
    unsigned char m_sequence_number = 0;
    unsigned m_received_time = 0;
};

// The client answers the world information.
class KmMultiplayClientReply : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayClientReply);

    KmMultiplayClientReply() = default;
    explicit KmMultiplayClientReply(unsigned sender) : KmMultiplayControl(sender) {}
};

// The game is over: the final scores and what is played next. The winning
// team travels last.
class KmMultiplayEndGame : public KmMultiplayControl
{
    KM_DECLARE_MESSAGE(KmMultiplayEndGame);

    KmMultiplayEndGame() = default;
    KmMultiplayEndGame(unsigned sender, const KcList<KcMultiplayGameInfo>& info, const KcString& winning_team,
                       const KcString& next_package, const KcString& next_map);

    const KcList<KcMultiplayGameInfo>& Info() const { return m_info; }
    const KcString& WinningTeam() const { return m_winning_team; }
    const KcString& NextPackage() const { return m_next_package; }
    const KcString& NextMap() const { return m_next_map; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcList<KcMultiplayGameInfo> m_info;
    KcString m_winning_team;
    KcString m_next_package;
    KcString m_next_map;
};
