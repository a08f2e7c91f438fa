#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Message.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcBitArchive;

// The base of the game messages: the sender's game time in seconds.
class KmMultiplay : public KmBase
{
    KM_DECLARE_MESSAGE(KmMultiplay);

    KmMultiplay();
    KmMultiplay(unsigned sender, float time_stamp);

    float TimeStamp() const { return m_time_stamp; }
    void Serialise(KcBitArchive& archive) override;

private:
    float m_time_stamp;
};

// A new sim: its create packet followed by a complete update packet.
class KmMultiplayCreateSim : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayCreateSim);

    KmMultiplayCreateSim();
    KmMultiplayCreateSim(unsigned sender, float time_stamp, const KcString& template_name, bool server_sim,
                         const KcBitArchive& packet);

    const KcString& TemplateName() const { return m_template_name; }
    bool ServerSim() const { return m_server_sim; }
    // The packet's bytes; the last one may be padded.
    const KcArray<unsigned char>& Data() const { return m_data; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcString m_template_name;
    bool m_server_sim;
    KcArray<unsigned char> m_data;
};

// One update packet of a sim.
class KmMultiplayUpdateSim : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayUpdateSim);

    KmMultiplayUpdateSim();
    KmMultiplayUpdateSim(unsigned sender, float time_stamp, float delta, bool player_sim, const KcBitArchive& packet);

    // Made anew in place, keeping the packet's storage: for a sender that
    // reuses its messages once nobody holds them.
    void Rewrite(unsigned sender, float time_stamp, float delta, bool player_sim, const KcBitArchive& packet);

    // The packet's bytes; the last one may be padded.
    const KcArray<unsigned char>& Data() const { return m_data; }
    float Delta() const { return m_delta; }
    bool IsPlayerSim() const { return m_player_sim; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcArray<unsigned char> m_data;
    float m_delta;
    bool m_player_sim;
};

// One collision packet of a sim.
class KmMultiplayCollisionSim : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayCollisionSim);

    KmMultiplayCollisionSim();
    KmMultiplayCollisionSim(unsigned sender, float time_stamp, const KcBitArchive& packet);

    // The packet's bytes; the last one may be padded.
    const KcArray<unsigned char>& Data() const { return m_data; }
    void Serialise(KcBitArchive& archive) override;

private:
    KcArray<unsigned char> m_data;
};

// A sim placed anew; the position travels in single precision.
class KmMultiplayRespawnSim : public KmMultiplay
{
    KM_DECLARE_MESSAGE(KmMultiplayRespawnSim);

    KmMultiplayRespawnSim();
    KmMultiplayRespawnSim(unsigned sender, float time_stamp, const KcGenericVector<double>& position);

    KcGenericVector<double> Position() const;
    void Serialise(KcBitArchive& archive) override;

private:
    float m_x, m_y, m_z;
};
