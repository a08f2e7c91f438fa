// Console lines typed at a hosting game server with two clients in the
// game, each flying the sample universe's fighter, made on the server from
// the clients' create messages. Every line of the input is one command, and
// the server ticks between lines, so an ended game, a rejection or a kill
// takes effect before the next. Nothing may crash, and the clients' leaving
// must empty the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/net/GameMessages.h"
#include "engine/net/NetworkMessages.h"
#include "engine/net/Server.h"
#include "engine/resources/Config.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/World.h"
#include "game/frontend/Server.h"
#include "game/frontend/ServerApp.h"
#include "support/CaptureNetworkDevice.h"
#include "support/NetTesting.h"
#include "support/ServerHosting.h"
#include "support/TestClock.h"

namespace
{
constexpr unsigned char players[] = {2, 3};
constexpr const char* fighter_url = "ini:/sims/ships/multiplayer/sea_wren";
constexpr std::size_t longest_line = 300;

// The game's server over a plain world, which a restart makes again.
class FuzzServer : public qcServer
{
public:
    KcWorld* CreateWorld(const KcString&) override
    {
        KiSim::CreateCache();
        return new KcWorld();
    }
    void DestroyWorld(KcWorld* world) override
    {
        delete world;
        KiSim::DestroyCache();
    }
};

struct sSetting
{
    sSetting()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        KHostOnLoopback(m_device);
        KnTimeWin32::AppTimerStart();
        if (!m_server.Initialise("fuzzworld", "", "", 4))
            std::abort();
        m_server.Start();
    }

    KcTemplateFolder m_templates;
    KcTestClock m_clock;
    KcCaptureNetworkDevice m_device;
    FuzzServer m_server;
};

sSetting& Setting()
{
    static sSetting setting;
    return setting;
}

void Tick(sSetting& setting)
{
    setting.m_clock.Advance(150);
    KnTimeWin32::Tick();
    setting.m_server.Tick();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sSetting& setting = Setting();
    for (unsigned char player : players)
        KEnterFlying(setting.m_device, setting.m_server, player, fighter_url);
    // Both fly their fighters, which the commands may name.
    if (setting.m_server.ClientCount() != 2)
        std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, std::min(end - at, longest_line));
        at = end + 1;
        qcServerApp::RunConsoleCommand(setting.m_server, KcString(line.c_str()));
        Tick(setting);
    }
    for (unsigned char player : players)
        setting.m_device.DeliverDeviceMessage(new KmNetworkClientLeave(0, player));
    Tick(setting);
    if (setting.m_server.TableCount() != 0)
        std::abort();
    setting.m_device.ClearSent();
    return 0;
}
