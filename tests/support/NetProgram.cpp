/*
 * Carries the shared parts of the network test programs: starting and stopping the device, reading
 * commands, building and listing sims, and searching for a session. Results and errors leave
 * through KNetPrint as single lines for a test to read. The command reader and the session search
 * never wait; the program calls them again and again, and they keep their progress between calls.
 * The device must be started before a search begins, because the search uses the device instance
 * without checking it.
 */
#include "support/NetProgram.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/app/Game.h"
#include "engine/app/System.h"
#include "engine/net/NetworkDevice.h"
#include "engine/resources/Config.h"
#include "engine/utils/Registry.h"
#include "engine/world/World.h"

namespace
{
// Bytes taken from standard input in one read.
constexpr unsigned read_size = 4096;
// A command line longer than this is cut, so input cannot grow the buffer
// without end.
constexpr std::size_t longest_line = 65536;
}  // namespace

void KNetPrint(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

bool KNetStartDevice()
{
    // Called for its effect alone: the configuration has to be read before the device name is
    // asked for.
    KcConfig::Instance();
    const KcString device = KcGame::NetworkDevice();
    if (device.IsEmpty()) {
        KNetPrint("error no network_device in [KcGame]");
        return false;
    }
    if (!KiNetworkDevice::Create(device)) {
        KNetPrint("error cannot create %s", device.CString());
        return false;
    }
    static const unsigned char tail[8] = {0x9E, 0x6A, 0x3F, 0x08, 0xC2, 0xD7, 0x1B, 0x55};
    KiNetworkDevice::Instance()->SetApplicationGUID(KcGUID(0x5A1C3E02, 0x7B44, 0x4D19, tail));
    if (!KiNetworkDevice::Instance()->Initialise()) {
        KNetPrint("error cannot initialise %s", device.CString());
        KiNetworkDevice::Destroy();
        return false;
    }
    KNetPrint("device %s", device.CString());
    return true;
}

void KNetStopDevice()
{
    if (KiNetworkDevice* device = KiNetworkDevice::Instance()) {
        device->Terminate();
    }
    KiNetworkDevice::Destroy();
}

bool KcCommandReader::Next(std::string& line)
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 makes poll return at once. Reading stops as soon as a line end is buffered,
    // so one call takes no more input than it needs.
    while (!m_ended && m_pending.find('\n') == std::string::npos && poll(&input, 1, 0) > 0) {
        char bytes[read_size];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        // Zero is the end of the input and a negative count an error; both end the reading for
        // good.
        if (count <= 0) {
            m_ended = true;
        } else {
            m_pending.append(bytes, static_cast<std::size_t>(count));
        }
    }
    const std::size_t end = m_pending.find('\n');
    // Without a line end there is a line only once the input has ended with text left over. From
    // "go\nsto" the first call gives "go"; "sto" follows only after the end is seen.
    if (end == std::string::npos && !(m_ended && !m_pending.empty())) {
        return false;
    }
    const std::size_t taken = end == std::string::npos ? m_pending.size() : end;
    line = m_pending.substr(0, std::min(taken, longest_line));
    // The whole line is dropped even when only its first 65536 characters were returned, so the
    // rest cannot turn up as another command. The extra 1 removes the line end, when there is one.
    m_pending.erase(0, end == std::string::npos ? taken : taken + 1);
    return true;
}

KcWorld* KMakeTestWorld(const std::string& name, unsigned count)
{
    KcWorld* world = new KcWorld();
    world->Load(name.c_str());
    for (unsigned i = 0; i < count; ++i) {
        world->AddSim(new KcNetTestSim());
        KnSystem::ProgressTick();
    }
    return world;
}

KM_DEFINE_CLASS(KcNetProgramSim, KcNetTestSim);
KM_BEGIN_PROPERTIES(KcNetProgramSim)
KM_PROPERTY(KcNetProgramSim, m_transmit, "transmit", KtBool, KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(KcNetProgramSim, m_update, "update", KtBool, KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(KcNetProgramSim, m_drift, "drift", KtVector, KcClass::property_readable | KcClass::property_writable)
        KM_END_PROPERTIES(KcNetProgramSim, KcNetTestSim);

KcObject* KcNetProgramSim::Clone() const
{
    return new KcNetProgramSim(*this);
}

bool KcNetProgramSim::Load(const KcINIFile& ini)
{
    // The base load comes first because the steps below act on the property values as they stand
    // after it.
    if (!KcNetTestSim::Load(ini))
        return false;
    // Sims start transmitted and updated.
    if (!m_transmit)
        ClearSimFlag(sim_transmit);
    if (!m_update)
        ClearSimFlag(sim_update);
    SetVelocity(m_drift);
    return true;
}

KM_DEFINE_CLASS(KcNetProgramShip, KcNetProgramSim);

KcObject* KcNetProgramShip::Clone() const
{
    return new KcNetProgramShip(*this);
}

KiSim* KNetCreateSim(const std::string& url)
{
    KiSim* sim = KiSim::Create(url.c_str());
    if (!sim)
        KNetPrint("error cannot create sim %s", url.c_str());
    return sim;
}

bool KNetIsShip(const KiSim* sim)
{
    return dynamic_cast<const KcNetProgramShip*>(sim) != nullptr;
}

void KNetPrintSims(const KcWorld* world)
{
    if (world) {
        // Sims() is not callable on a const world, hence the cast; the loop only reads.
        for (auto sims = const_cast<KcWorld*>(world)->Sims(); !sims.IsDone(); sims.Next()) {
            const KiSim& sim = *sims.Current();
            KNetPrint("sim %u %u %u %.4f %.4f %.4f %s %s", sim.ID(), static_cast<unsigned>(sim.NetRole()),
                      sim.RemoteID(), sim.Position().x, sim.Position().y, sim.Position().z,
                      sim.TemplateName().CString(), sim.Name().CString());
        }
    }
    // Printed for a null world too, so a reader can always wait for it.
    KNetPrint("end");
}

std::string KNetSimName(unsigned id)
{
    // Id 0 is never looked up, and a registered object that is not a sim also gives "-".
    const KiSim* sim = id ? dynamic_cast<const KiSim*>(KcRegistry::Instance().FindInstance(id)) : nullptr;
    return sim ? sim->Name().CString() : "-";
}

bool KNetSteer(KiSim* sim, const std::string& command, std::istream& words)
{
    double x = 0, y = 0, z = 0;
    if (!(words >> x >> y >> z) || !sim) {
        KNetPrint("error cannot %s", command.c_str());
        return false;
    }
    // Any command but "move" sets the velocity, so the caller must pass only the two known words.
    // Positions keep double precision, while velocities are narrowed to float.
    if (command == "move")
        sim->SetPosition(KiSim::tPosition(x, y, z));
    else
        sim->SetVelocity(KiSim::tVector(float(x), float(y), float(z)));
    return true;
}

KiSim* KNetFindSim(KcWorld* world, const std::string& url)
{
    if (!world)
        return nullptr;
    for (auto sims = world->Sims(); !sims.IsDone(); sims.Next()) {
        if (sims.Current()->TemplateName() == url.c_str())
            return sims.Current();
    }
    return nullptr;
}

void KcSessionSearch::Begin(const std::string& address, bool joined)
{
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    // A program that has joined already stops here without touching the device's connection.
    if (joined || !device->ConnectToAddress(address.c_str())) {
        KNetPrint("error cannot search %s", address.c_str());
        return;
    }
    device->BeginSessionSearch();
    m_passes_left = m_passes;
    KNetPrint("searching %s", address.c_str());
}

void KcSessionSearch::Poll(const std::function<bool()>& join)
{
    if (!IsSearching())
        return;
    KiNetworkDevice* device = KiNetworkDevice::Instance();
    const KcList<KcString>& sessions = device->Sessions();
    if (sessions.Count() == 0) {
        // Only passes that find nothing are counted; with m_passes at 1000, the thousandth one
        // ends the search.
        if (--m_passes_left == 0) {
            device->EndSessionSearch();
            KNetPrint("error no session found");
        }
        return;
    }
    // Cleared before join runs, so IsSearching is already false there and a failed join is not
    // tried again.
    m_passes_left = 0;
    // The name is taken before the search ends, because sessions refers to the device's own list.
    const KcString name = KcList<KcString>::Value(sessions.Head());
    device->EndSessionSearch();
    KNetPrint(join() ? "joining %s" : "error cannot join %s", name.CString());
}
