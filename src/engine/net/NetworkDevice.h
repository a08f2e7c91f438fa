#pragma once

#include "engine/utils/GUID.h"
#include "engine/utils/Object.h"

// The network device, created by class name from a plug-in. The registry
// sends messages for other machines' objects through it.
class KiNetworkDevice : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiNetworkDevice);

public:
    // The device created last, or null while there is none.
    static KiNetworkDevice* Instance();

    ~KiNetworkDevice() override;

    // The application's identifier, which the implementation reads when it
    // looks for or hosts sessions.
    void SetApplicationGUID(const KcGUID& guid) { m_application_guid = guid; }
    const KcGUID& ApplicationGUID() const { return m_application_guid; }

    virtual bool IsServerSession() const = 0;
    virtual bool IsClientSession() const = 0;
    // To the object with that id on the machine whose number is player.
    virtual void SendMessage(unsigned char player, unsigned id, KcPtr<KmBase> message, bool guaranteed,
                             int reserved) = 0;
    using KcObject::SendMessage;

protected:
    // A new device becomes the instance.
    KiNetworkDevice();

private:
    KcGUID m_application_guid;
};
