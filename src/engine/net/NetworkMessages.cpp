/*
 * Defines the messages by which a device tells its listener about the session; join and leave
 * serialise their base first and then the client id, an order that fixes their format.
 */
#include "engine/net/NetworkMessages.h"

#include "engine/utils/BitArchive.h"

KM_DEFINE_MESSAGE(KmNetworkControl, "KmBase", 0xE0001);
KM_DEFINE_MESSAGE(KmNetworkClientJoin, "KmNetworkControl", 0xE0002);
KM_DEFINE_MESSAGE(KmNetworkClientLeave, "KmNetworkControl", 0xE0003);
KM_DEFINE_MESSAGE(KmNetworkSessionLost, "KmNetworkControl", 0xE0004);

void KmNetworkClientJoin::Serialise(KcBitArchive& archive)
{
    KmNetworkControl::Serialise(archive);
    archive << m_client;
}

void KmNetworkClientLeave::Serialise(KcBitArchive& archive)
{
    KmNetworkControl::Serialise(archive);
    archive << m_client;
}
