#pragma once

#include "engine/utils/Message.h"

class KcBitArchive;

// The base of every control message; the device's own messages below come
// only from the local device, never from the wire.
class KmNetworkControl : public KmBase
{
    KM_DECLARE_MESSAGE(KmNetworkControl);

    KmNetworkControl() = default;
    explicit KmNetworkControl(unsigned sender) : KmBase(sender) {}
};

// A machine joined the session: this machine's own id after joining, and on
// the host each client's.
class KmNetworkClientJoin : public KmNetworkControl
{
    KM_DECLARE_MESSAGE(KmNetworkClientJoin);

    KmNetworkClientJoin() = default;
    KmNetworkClientJoin(unsigned sender, unsigned char client) : KmNetworkControl(sender), m_client(client) {}

    unsigned char ClientUID() const { return m_client; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned char m_client = 0;
};

// A machine left the session.
class KmNetworkClientLeave : public KmNetworkControl
{
    KM_DECLARE_MESSAGE(KmNetworkClientLeave);

    KmNetworkClientLeave() = default;
    KmNetworkClientLeave(unsigned sender, unsigned char client) : KmNetworkControl(sender), m_client(client) {}

    unsigned char ClientUID() const { return m_client; }
    void Serialise(KcBitArchive& archive) override;

private:
    unsigned char m_client = 0;
};

// The session ended for this machine.
class KmNetworkSessionLost : public KmNetworkControl
{
    KM_DECLARE_MESSAGE(KmNetworkSessionLost);

    KmNetworkSessionLost() = default;
    explicit KmNetworkSessionLost(unsigned sender) : KmNetworkControl(sender) {}
};
