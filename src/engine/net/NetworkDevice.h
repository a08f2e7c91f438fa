#pragma once

#include "engine/utils/GUID.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "engine/utils/String.h"

// The network device, created by class name from a plug-in. The client and
// the server talk through it, and the registry sends messages for other
// machines' objects through it.
class KiNetworkDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiNetworkDevice);

public:
    // The device created last, or null while there is none.
    static KiNetworkDevice* Instance();
    // Makes the device of the qualified class name ("extension.Class") the
    // instance, loading its extension; false leaves nothing loaded.
    static bool Create(const KcString& class_name);
    // Deletes the instance and unloads its extension.
    static void Destroy();
    // True with no device or when it does not host.
    static bool IsNotServerSession();
    // The instance's protocol names; empty without a device.
    static KcList<KcString> Protocols();

    ~KiNetworkDevice() override;

    // The application's identifier, which the implementation reads when it
    // looks for or hosts sessions.
    void SetApplicationGUID(const KcGUID& guid) { m_application_guid = guid; }
    const KcGUID& ApplicationGUID() const { return m_application_guid; }

    // True when a lobby started this process into a session.
    virtual bool IsLobbySession() const = 0;
    virtual bool Initialise() = 0;
    virtual void SetServerApplicationClass(const KcString& class_name) = 0;
    virtual void Terminate() = 0;
    virtual bool SetProtocol(int index) = 0;
    // The address of the host to search or join; empty to host.
    virtual bool ConnectToAddress(const KcString& address) = 0;
    virtual bool Connect() = 0;
    virtual void BeginSessionSearch() = 0;
    // The names of the sessions found so far. Callers may poll it without
    // updating the device, so it reads what has arrived for the search.
    virtual const KcList<KcString>& Sessions() = 0;
    virtual int SessionPlayers(int index) = 0;
    virtual int SessionMaxPlayers(int index) = 0;
    virtual void EndSessionSearch() = 0;
    // Received messages go to the listener object's OnMessage.
    virtual bool HostSession(const KcString& name, unsigned listener, int max_players) = 0;
    virtual bool JoinSession(int index, unsigned listener) = 0;
    virtual bool JoinLobbySession(unsigned listener) = 0;
    virtual void EndSession() = 0;
    virtual unsigned char HostPlayerID() const = 0;
    virtual bool IsServerSession() const = 0;
    virtual bool IsClientSession() const = 0;
    virtual bool IsInSession() const = 0;
    virtual void DisconnectClient(unsigned char player) = 0;
    // Delivers what has arrived; polled first in every tick.
    virtual void Update() = 0;
    // To the object with that id on the machine whose number is player.
    virtual void SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed,
                             int reserved) = 0;
    using KcObject::SendMessage;
    // A handshake message, delivered in order with the guaranteed ones.
    virtual void SendControlMessage(unsigned char player, KcPtr<KmBase> message) = 0;
    // The host's listener finished the player's handshake: from now on the
    // player counts towards the session's limit. A device without a limit of
    // its own has nothing to do.
    virtual void SetPlayerJoined(unsigned char) {}
    // Why the host refused the last join, empty when it did not or its device
    // cannot say.
    virtual KcString JoinRefusal() const { return KcString(); }

    // Seconds a host waits for each step of a joiner's handshake.
    static constexpr float m_control_timeout = 15.0f;

protected:
    // A new device becomes the instance.
    KiNetworkDevice();

    // Filled by the implementation.
    KcList<KcString> m_protocols;

private:
    KcGUID m_application_guid;
};
