/*
 * Gives scripts the network device's sessions and protocols, lists of server packages and ships
 * found on the disk, and control of the dedicated server process. Lists are handed over in two
 * steps, a native that answers the count and one that answers the entry at an index. The disk
 * lists are kept between those calls, so the native that fills a list must run before its items
 * are asked for. All but NetworkIsLobbySession stay silent without a network device.
 */
#include "packages/qmultiplay/Sessions.h"

#include "engine/app/System.h"
#include "engine/net/Client.h"
#include "engine/net/NetworkDevice.h"
#include "engine/utils/Debug.h"
#include "engine/utils/NativeFileSystem.h"
#include "packages/frame/NativeCells.h"
#include "packages/qmultiplay/ServerProcess.h"

namespace qmultiplay
{
namespace
{
constexpr const char* package_pattern = "resource/multiplayer/packages/*.ini";
constexpr const char* ship_pattern = "resource/sims/ships/multiplayer/*.ini";
constexpr const char* packed_ship_pattern = "resource/sims/ships/multiplayer/*.lzo";

// Filled by GetServerPackageList and read by ServerPackageListItem. An index holds until the next
// fill replaces the list.
KcList<KcString>& PackageList()
{
    static KcList<KcString> list;
    return list;
}

KcList<KcString>& ShipList()
{
    static KcList<KcString> list;
    return list;
}

// The entry at the index; an empty text when there is none.
KcString Entry(const KcList<KcString>& list, int index)
{
    KcString found;
    int position = 0;
    // The list is walked from its head and positions are counted along the way. A negative index
    // or one past the end meets no position and leaves the text empty.
    for (const KcString& entry : list) {
        if (position++ == index) {
            found = entry;
        }
    }
    return found;
}

// resource/multiplayer/packages/ctf.ini is ini:/multiplayer/packages/ctf.
KcString ResourceURL(const KcString& path)
{
    // In the path above the first slash is at 8 and the last dot at 33, so 24 characters from 9 on
    // are kept: "multiplayer/packages/ctf". Without a slash, or with no dot after it, only the
    // bare "ini:/" is answered.
    const int slash = path.Find('/');
    const int dot = path.ReverseFind('.');
    if (slash < 0 || dot <= slash) {
        return KcString("ini:/");
    }
    return "ini:/" + path.Mid(static_cast<unsigned>(slash) + 1, static_cast<unsigned>(dot - slash - 1));
}

}  // namespace

void NetworkIsLobbySession(KcArgs& args, KcScriptTask&)
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    // Always writes an answer, false without a device. It is true only as long as no client has
    // been initialised from the lobby, so a script does not enter the same lobby session twice.
    QReturnBool(args, device && device->IsLobbySession() && KcClient::InitialisedFromLobbyCount() == 0);
}

void NetworkSessionCount(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        QReturnValue(args, static_cast<int>(d->Sessions().Count()));
    }
}

void NetworkProtocolCount(KcArgs& args, KcScriptTask&)
{
    // The protocols are static and need no device object; it is tested only so that the native
    // stays silent without one.
    if (KiNetworkDevice::Instance()) {
        QReturnValue(args, static_cast<int>(KiNetworkDevice::Protocols().Count()));
    }
}

void NetworkSessionItem(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        QReturnString(args, Entry(d->Sessions(), QArgInt(args, 0)));
    }
}

void NetworkSessionPlayers(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        QReturnValue(args, d->SessionPlayers(QArgInt(args, 0)));
    }
}

void NetworkSessionMaxPlayers(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        QReturnValue(args, d->SessionMaxPlayers(QArgInt(args, 0)));
    }
}

void NetworkProtocolItem(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        QReturnString(args, Entry(KiNetworkDevice::Protocols(), QArgInt(args, 0)));
    }
}

void NetworkBeginSessionSearch(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        d->BeginSessionSearch();
        QReturnBool(args, true);
    }
}

void NetworkEndSessionSearch(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        d->EndSessionSearch();
        QReturnBool(args, true);
    }
}

void NetworkSetProtocol(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        d->SetProtocol(QArgInt(args, 0));
        QReturnBool(args, true);
    }
}

void NetworkConnect(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        QReturnBool(args, d->Connect());
    }
}

void NetworkConnectHost(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        QReturnBool(args, d->ConnectToAddress(QArgString(args, 0)));
    }
}

void NetworkReset(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice* d = KiNetworkDevice::Instance()) {
        // The device is shut down before it is set up again, and the result is that of the new
        // setup alone.
        d->Terminate();
        QReturnBool(args, d->Initialise());
    }
}

void ServerAppSpawn(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        // The outcome of the start is not passed on; a script learns it from IsServerAppSpawned.
        // The call can block for as long as Spawn waits for the server.
        qcServerProcess::Instance().Spawn(QArgString(args, 0));
    }
}

void IsServerAppSpawned(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        QReturnBool(args, qcServerProcess::Instance().IsSpawned());
    }
}

void ServerAppTerminate(KcArgs&, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        qcServerProcess::Instance().Terminate();
    }
}

// Connects to the host, begins a search and polls the device's session list until the name turns
// up. It sleeps on the calling thread, so the caller stands still meanwhile.
int SessionIndexFromName(const KcString& address, const KcString& name, bool trace)
{
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    if (!device) {
        return -1;
    }
    if (!device->ConnectToAddress(address)) {
        if (trace) {
            KTrace(0, "ServerSessionIndexFromName: failed to connect to \"%s\"\n", address.CString());
        }
        return -1;
    }
    device->BeginSessionSearch();
    int found = -1;
    // A round sleeps only while the list is empty, so a host that lists nothing costs 16 x 100 x
    // 100 ms, or 160 seconds, before -1 is answered.
    for (unsigned round = 0; round < session_search_rounds && found < 0; ++round) {
        for (unsigned poll = 0; poll < session_search_polls && device->Sessions().Count() == 0; ++poll) {
            KnSystem::Sleep(session_poll_milliseconds);
        }
        int position = 0;
        for (const KcString& session : device->Sessions()) {
            // The walk goes on after a match, so of several sessions with the same name the last
            // one is taken.
            if (session == name) {
                found = position;
            }
            ++position;
        }
    }
    return found;
}

void ServerSessionIndexFromName(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        QReturnValue(args, SessionIndexFromName(QArgString(args, 0), QArgString(args, 1), true));
    }
}

void GetServerPackageList(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        PackageList() = KnFileSystemWin32::FindFiles(package_pattern, false);
        QReturnValue(args, static_cast<int>(PackageList().Count()));
    }
}

void ServerPackageListItem(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        const KcString entry = Entry(PackageList(), QArgInt(args, 0));
        // An empty entry is passed on as it is; ResourceURL would make it "ini:/", which a script
        // could not tell from a real entry.
        QReturnString(args, entry.IsEmpty() ? entry : ResourceURL(entry));
    }
}

void GetServerShipList(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        ShipList() = KnFileSystemWin32::FindFiles(ship_pattern, false);
        // Packed ships are looked for only when no plain one was found, so the list never mixes
        // the two kinds.
        if (ShipList().Count() == 0) {
            ShipList() = KnFileSystemWin32::FindFiles(packed_ship_pattern, false);
        }
        QReturnValue(args, static_cast<int>(ShipList().Count()));
    }
}

void ServerShipListItem(KcArgs& args, KcScriptTask&)
{
    if (KiNetworkDevice::Instance()) {
        const KcString entry = Entry(ShipList(), QArgInt(args, 0));
        KcString url = entry.IsEmpty() ? entry : ResourceURL(entry);
        // ResourceURL drops only the last extension. A packed name such as x.ini.lzo still ends in
        // .ini after that, and this cut leaves x.
        const int dot = url.ReverseFind('.');
        if (dot >= 0) {
            url = url.Left(static_cast<unsigned>(dot));
        }
        QReturnString(args, url);
    }
}
}  // namespace qmultiplay
