// The package of remote piloting: the player links to the targeted ship,
// ships allow links, and the link is read and ended.
#include "game/core/Ship.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qRemotePilot";

namespace
{
// A link needs the player's own ship and a target; a target that is no
// ship is offered as none.
void Install(KcArgs& args, KcScriptTask&)
{
    qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    const qcPlayerContactList* p_contacts = qcPlayerContactList::Instance();
    const qcContact* p_target = p_contacts ? p_contacts->Target() : nullptr;
    const bool linked =
        p_pilot && p_pilot->TrueShip() && p_target && p_pilot->RemoteLink(KObjectCast<qcShip>(p_target->m_id));
    QReturnBool(args, linked);
}

void EnableRemoteConnection(KcArgs& args, KcScriptTask&)
{
    if (qcShip* p_ship = QArgObject<qcShip>(args, 0)) {
        p_ship->SetRemoteProtocols(QArgBool(args, 1));
    }
}

void RemoteActive(KcArgs& args, KcScriptTask&)
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    QReturnBool(args, p_pilot && p_pilot->IsRemotePiloting());
}

void ReturnCurrentRemoteVessel(KcArgs& args, KcScriptTask&)
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    QReturnObject(args, p_pilot && p_pilot->IsRemotePiloting() ? p_pilot->Ship() : nullptr);
}

void DeactivateConnection(KcArgs&, KcScriptTask&)
{
    if (qcPlayerPilot* p_pilot = qcPlayerPilot::Instance()) {
        p_pilot->SeverRemoteLink();
    }
}

const qcNativeTable natives{{"Install", &Install},
                            {"EnableRemoteConnection", &EnableRemoteConnection},
                            {"RemoteActive", &RemoteActive},
                            {"ReturnCurrentRemoteVessel", &ReturnCurrentRemoteVessel},
                            {"DeactivateConnection", &DeactivateConnection}};
}  // namespace
