/*
 * Stands in for a network device by recording what is sent and queueing what a test injects.
 * Inject turns a message into bytes, InjectWire queues bytes and InjectDeviceMessage queues a
 * finished message; Update then hands the queue to Deliver, which finds the receiving object in
 * the registry. The receiver is the listener that the last successful host or join call stored, so
 * a session is started before messages are delivered.
 */
#include "support/CaptureNetworkDevice.h"

#include "engine/net/MessageWire.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/Registry.h"
#include "support/CallLog.h"

KM_DEFINE_CLASS(KcCaptureNetworkDevice, KiNetworkDevice);

KcCaptureNetworkDevice::sAnswers& KcCaptureNetworkDevice::AnswersOfNewDevices()
{
    static sAnswers answers;
    return answers;
}

// The answers are copied here, so changing the shared ones later does not affect a device that
// already exists.
KcCaptureNetworkDevice::KcCaptureNetworkDevice() : m_answers(AnswersOfNewDevices())
{
    KcCallLog::Add("network.Create");
}

KcCaptureNetworkDevice::~KcCaptureNetworkDevice()
{
    KcCallLog::Add("network.Destroy");
}

bool KcCaptureNetworkDevice::Initialise()
{
    KcCallLog::Add("network.Initialise");
    return m_answers.m_initialise;
}

void KcCaptureNetworkDevice::SetServerApplicationClass(const KcString& class_name)
{
    KcCallLog::Add(std::string("network.SetServerApplicationClass ") + class_name.CString());
}

void KcCaptureNetworkDevice::Terminate()
{
    KcCallLog::Add("network.Terminate");
}

bool KcCaptureNetworkDevice::StartSession(bool answer, unsigned listener, bool server)
{
    // A refused start leaves the listener and both session flags as they were.
    if (!answer)
        return false;
    m_listener = listener;
    SetSessions(server, !server);
    return true;
}

bool KcCaptureNetworkDevice::HostSession(const KcString&, unsigned listener, int)
{
    return StartSession(m_answers.m_host_session, listener, true);
}

bool KcCaptureNetworkDevice::JoinSession(int, unsigned listener)
{
    return StartSession(m_answers.m_join_session, listener, false);
}

bool KcCaptureNetworkDevice::JoinLobbySession(unsigned listener)
{
    return StartSession(m_answers.m_join_lobby_session, listener, false);
}

void KcCaptureNetworkDevice::EndSession()
{
    SetSessions(false, false);
    m_listener = 0;
}

void KcCaptureNetworkDevice::SetSessions(bool server, bool client)
{
    m_server = server;
    m_client = client;
}

void KcCaptureNetworkDevice::SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed,
                                         int reserved)
{
    m_sent.push_back({player, id, message, guaranteed, reserved, false});
}

void KcCaptureNetworkDevice::SendControlMessage(unsigned char player, KcPtr<KmBase> message)
{
    // Control messages carry no id of their own, so 0 is recorded, and they are marked guaranteed.
    m_sent.push_back({player, 0, message, true, 0, true});
}

void KcCaptureNetworkDevice::Inject(unsigned char sender_player, KmBase& message, unsigned target)
{
    // The message is stored at once, so changes made to it after this call do not reach the
    // listener.
    KcBitArchive archive(KcArchive::Store);
    message.Serialise(archive);
    const unsigned char* bytes = archive.Bytes();
    InjectWire(sender_player, message.ID(), std::vector<unsigned char>(bytes, bytes + archive.ByteCount()), target);
}

void KcCaptureNetworkDevice::InjectWire(unsigned char sender_player, unsigned id,
                                        const std::vector<unsigned char>& bytes, unsigned target)
{
    m_injected.push_back({sender_player, id, bytes, target, nullptr});
}

void KcCaptureNetworkDevice::InjectDeviceMessage(KcPtr<KmBase> message)
{
    m_injected.push_back({0, 0, {}, 0, message});
}

void KcCaptureNetworkDevice::DeliverDeviceMessage(KcPtr<KmBase> message)
{
    InjectDeviceMessage(message);
    Update();
}

void KcCaptureNetworkDevice::Update()
{
    // A listener may inject or end the session while it handles a message;
    // what it injects waits for the next Update.
    std::deque<sInjected> pending;
    // Emptying m_injected before the loop matters because a push_back during the walk would
    // invalidate the deque's iterators.
    pending.swap(m_injected);
    for (const sInjected& injected : pending)
        Deliver(injected);
}

void KcCaptureNetworkDevice::Deliver(const sInjected& injected)
{
    // A device message skips both the decoding and the sender stamp; a null one marks a wire
    // entry.
    KcPtr<KmBase> message = injected.m_device_message;
    if (!message) {
        message = KReadWireMessage(injected.m_id, injected.m_bytes.data(), unsigned(injected.m_bytes.size()));
        if (!message) {
            ++m_dropped;
            return;
        }
        message->SetSenderPlayer(injected.m_player);
    }
    // With listener 7, a message for target 9 ends here without counting as dropped, while targets
    // 0 and 7 go on. Decoding comes first, so unreadable bytes count as dropped whatever their
    // target.
    if (injected.m_target != 0 && injected.m_target != m_listener)
        return;
    if (KcObject* listener = KcRegistry::Instance().FindInstance(m_listener))
        listener->SendMessage(message);
}
