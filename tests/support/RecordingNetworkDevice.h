#pragma once

#include <vector>

#include "engine/net/NetworkDevice.h"

// A network device that only records what it is asked to send, registered by
// class name as a real device is.
class KcRecordingNetworkDevice : public KiNetworkDevice
{
    KM_DECLARE_CLASS(KcRecordingNetworkDevice);

public:
    struct sSent
    {
        unsigned char m_player;
        unsigned m_id;
        KcPtr<KmBase> m_message;
        bool m_guaranteed;
        int m_reserved;
    };

    bool IsServerSession() const override { return m_server; }
    bool IsClientSession() const override { return m_client; }
    void SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed, int reserved) override;
    using KiNetworkDevice::SendMessage;

    void SetSessions(bool server, bool client);
    const std::vector<sSent>& Sent() const { return m_sent; }

private:
    bool m_server = false;
    bool m_client = false;
    std::vector<sSent> m_sent;
};
