/*
 * Appends both kinds of message to one list in the order sent, and takes its session state from
 * the test.
 */
#include "support/RecordingNetworkDevice.h"

KM_DEFINE_CLASS(KcRecordingNetworkDevice, KiNetworkDevice);

void KcRecordingNetworkDevice::SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed,
                                           int reserved)
{
    m_sent.push_back({player, id, message, guaranteed, reserved});
}

void KcRecordingNetworkDevice::SetSessions(bool server, bool client)
{
    m_server = server;
    m_client = client;
}

void KcRecordingNetworkDevice::SendControlMessage(unsigned char player, KcPtr<KmBase> message)
{
    // Control messages carry no id or delivery choice, so they are recorded as id 0 and
    // guaranteed.
    m_sent.push_back({player, 0, message, true, 0});
}
