// The multiplayer package's natives of sessions, server lists and the
// dedicated server process: on a device that lists sessions at once, on the
// disk of a run folder, and with a real server spawned on loopback.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/NetworkDevice.h"
#include "game/core/GameVersion.h"
#include "support/CaptureNetworkDevice.h"
#include "support/PackageTesting.h"
#include "support/ServerRunFolder.h"
#include "support/TempFolder.h"
#include "support/TraceCapture.h"

namespace
{
typedef cNativeCaller C;

// Lists the sessions it is given at once, so that no search waits.
class cListingDevice : public KcCaptureNetworkDevice
{
public:
    // The counter goes up on each request, so a test can tell how often a search asked the device.
    // The list goes out by reference: names added to m_listed between calls show up in the next
    // scan.
    const KcList<KcString>& Sessions() override
    {
        ++m_scans;
        return m_listed;
    }

    KcList<KcString> m_listed;
    unsigned m_scans = 0;
};

class SessionNativesTest : public ::testing::Test
{
protected:
    SessionNativesTest() : m_natives("qMultiplay") {}

    // The answer is -1 both for a session that is not listed and for an address that cannot be
    // reached; only the trace tells the two apart.
    int IndexOf(const char* address, const char* name)
    {
        return m_natives.Call("ServerSessionIndexFromName", {m_natives.Text(address), m_natives.Text(name)}).m_int;
    }
    // A native that returns no string at all shows as "(none)", so a test that expects "" also
    // proves that a string object came back.
    std::string Item(const char* native, int index)
    {
        const KcScriptString* text = m_natives.CallForString(native, {C::Int(index)});
        return text ? text->String().CString() : "(none)";
    }

    // Declared before the caller, so it is built first and outlives it.
    cListingDevice m_device;
    cNativeCaller m_natives;
};

TEST_F(SessionNativesTest, ASessionIsFoundByItsNameAndAnUnknownOneAfterTheRounds)
{
    // The indices are 0 other, 1 wanted, 2 Wanted, 3 wanted. The expected 3 shows that the search
    // does not stop at the first match, index 1.
    for (const char* name : {"other", "wanted", "Wanted", "wanted"}) {
        m_device.m_listed.AddTail(name);
    }
    EXPECT_EQ(IndexOf("127.0.0.1", "wanted"), 3) << "the last match";
    // The search above has already counted its own scans.
    m_device.m_scans = 0;
    EXPECT_EQ(IndexOf("127.0.0.1", "missing"), -1);
    // A failed search must keep asking for at least 16 scans and give up after 32 at the latest.
    EXPECT_LE(m_device.m_scans, 2u * 16u);
    EXPECT_GE(m_device.m_scans, 16u);
    // "wanted" is still listed, so the -1 below can come only from the refused connection.
    m_device.Answers().m_connect_to_address = false;
    const KcTraceCapture trace;
    EXPECT_EQ(IndexOf("nowhere", "wanted"), -1);
    EXPECT_TRUE(trace.Contains("ServerSessionIndexFromName: failed to connect to \"nowhere\""));
}

TEST_F(SessionNativesTest, ProtocolChoicesAnswerTrueWhateverTheDeviceSays)
{
    m_device.Answers().m_set_protocol = false;
    EXPECT_EQ(m_natives.Call("NetworkSetProtocol", {C::Int(99)}).m_unsigned, 1u);
    EXPECT_EQ(m_natives.Call("NetworkSetProtocol", {C::Int(-1)}).m_unsigned, 1u);
    EXPECT_EQ(Item("NetworkSessionItem", 0), "");
}

TEST_F(SessionNativesTest, PackagesAndShipsAreListedFromTheDiskAsResourceURLs)
{
    KcTempFolder folder;
    folder.Enter();
    folder.Write("resource/multiplayer/packages/qdeathmatch.ini", "[Default]\n");
    folder.Write("resource/multiplayer/packages/notes.txt", "");
    // A folder with a matching extension must not count: of the three entries only qdeathmatch.ini
    // is a package, hence the count of 1.
    folder.MakeFolder("resource/multiplayer/packages/sub.ini");
    EXPECT_EQ(m_natives.Call("GetServerPackageList").m_int, 1);
    // The URL drops the "resource" folder and the extension, and puts "ini:" in front.
    EXPECT_EQ(Item("ServerPackageListItem", 0), "ini:/multiplayer/packages/qdeathmatch");
    // An index past the end or below zero gives an empty string, not a missing one.
    EXPECT_EQ(Item("ServerPackageListItem", 1), "");
    EXPECT_EQ(Item("ServerPackageListItem", -1), "");

    folder.Write("resource/sims/ships/multiplayer/sea_wren.ini.lzo", "");
    EXPECT_EQ(m_natives.Call("GetServerShipList").m_int, 1);
    EXPECT_EQ(Item("ServerShipListItem", 0), "ini:/sims/ships/multiplayer/sea_wren");
    // Two ships are now on the disk but the count stays 1. The packed one listed before is gone,
    // so each call builds the list afresh.
    folder.Write("resource/sims/ships/multiplayer/kestrel.ini", "");
    EXPECT_EQ(m_natives.Call("GetServerShipList").m_int, 1) << "an .ini ship hides the packed ones";
    EXPECT_EQ(Item("ServerShipListItem", 0), "ini:/sims/ships/multiplayer/kestrel");
}

TEST_F(SessionNativesTest, NoServerIsStartedForTooLongAnOptionLineAndNoneIsStoppedWhenNoneRuns)
{
    KcTempFolder folder;
    folder.Enter();
    // Stopping when nothing runs has to be harmless.
    m_natives.Call("ServerAppTerminate");
    EXPECT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 0u);
    // 1028 characters in all, longer than the native accepts.
    const std::string options = "-sn " + std::string(1024, 'x');
    m_natives.Call("ServerAppSpawn", {m_natives.Text(options.c_str())});
    EXPECT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 0u);
    EXPECT_FALSE(folder.Exists("orrery2_server_event"));
}

// The game's side of a hosted game: the server started beside the test on
// the UDP device, found by its session name and stopped through its event.
class SpawnedServerTest : public ::testing::Test
{
protected:
    // The run folder is made and entered before anything else, because the tests look for the
    // server's event and log there. A constructor cannot use ASSERT, so whether the device was
    // made is kept for the test to check.
    SpawnedServerTest()
    {
        KMakeServerRunFolder(m_folder, TARN_UNIVERSE_CONTENT);
        m_folder.Enter();
        m_device_made = KiNetworkDevice::Create("netudp.kcNetworkDeviceUDP");
        if (m_device_made) {
            KiNetworkDevice::Instance()->SetApplicationGUID(QApplicationGUID());
            KiNetworkDevice::Instance()->Initialise();
        }
    }
    ~SpawnedServerTest() override
    {
        // A failed test still stops and reaps its server.
        m_natives.Call("ServerAppTerminate");
        if (m_device_made) {
            KiNetworkDevice::Instance()->Terminate();
            KiNetworkDevice::Destroy();
        }
    }
    unsigned HostedCount() const
    {
        const std::string log = m_folder.Exists("tarn.log") ? m_folder.ReadBytes("tarn.log") : std::string();
        unsigned count = 0;
        // Each search starts one past the last hit, so the loop moves on. A log that does not
        // exist yet counts as no hosted game.
        for (std::size_t at = log.find("Hosting \""); at != std::string::npos; at = log.find("Hosting \"", at + 1)) {
            ++count;
        }
        return count;
    }

    // Declared first and so destroyed last: the folder is still there while the destructor stops
    // the server.
    KcTempFolder m_folder;
    bool m_device_made = false;
    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(SpawnedServerTest, ItIsFoundOnLoopbackAndStoppedThroughItsEvent)
{
    ASSERT_TRUE(m_device_made);
    const std::string options = "-sn \"Spawned game\" -sm map:/geog/fellmarch/kestrel -sp qDeathMatch";
    m_natives.Call("ServerAppSpawn", {m_natives.Text(options.c_str())});
    ASSERT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 1u);
    EXPECT_TRUE(m_folder.Exists("orrery2_server_event"));
    // The port is looked up under the session name from the option line, so the name has to be the
    // same in both and in the search below.
    const unsigned port = KHostedPort(m_folder, "Spawned game");
    ASSERT_NE(port, 0u);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(
        m_natives.Call("ServerSessionIndexFromName", {m_natives.Text(address.c_str()), m_natives.Text("Spawned game")})
            .m_int,
        0);

    m_natives.Call("ServerAppSpawn", {m_natives.Text(options.c_str())});
    EXPECT_EQ(HostedCount(), 1u) << "a second server is refused while one runs";

    {
        // The capture covers the stop alone, so the status it finds belongs to this call.
        const KcTraceCapture trace;
        m_natives.Call("ServerAppTerminate");
        EXPECT_TRUE(trace.Contains("The dedicated server ended with status 0"));
    }
    EXPECT_EQ(m_natives.Call("IsServerAppSpawned").m_unsigned, 0u);
    EXPECT_FALSE(m_folder.Exists("orrery2_server_event"));
    // Read after the stop has returned, when the server has had its chance to write its last
    // lines.
    const std::string log = m_folder.ReadBytes("tarn.log");
    EXPECT_NE(log.find("Dedicated server stopped"), std::string::npos) << "it left its loop, not killed";
}
}  // namespace
