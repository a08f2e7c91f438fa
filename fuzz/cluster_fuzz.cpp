// Loads arbitrary text as the cluster file over four small star systems
// whose Lagrange points take their destination lines from the input, then
// joins the points and routes between every pair of systems, both ways,
// skipping visited systems and not, and locally inside the active one.
//
// Input: up to twelve destination lines (three points in each of kestrel,
// lumen, morrow and island, in that order), a line "%%", then the text of
// "ini:/geog/clusters", whose section "fellmarch" is loaded. Without "%%"
// the whole input is the cluster file and no point names a destination.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "engine/resources/INIFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "game/core/SaveGame.h"
#include "game/universe/Cluster.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"
#include "support/PackedSystemWriter.h"

namespace
{
const char* const systems[] = {"kestrel", "lumen", "morrow", "island"};
constexpr unsigned points_per_system = 3;
// More systems than this make every-pair routing too slow to fuzz; the
// cluster itself takes any number.
constexpr unsigned most_systems = 8;

// The process's own folder, searched for resources: a replay beside a
// fuzzing run must not read the files the other writes. Removed at exit.
class cFolder
{
public:
    cFolder() : m_path(std::filesystem::temp_directory_path() / ("tarn_cluster_fuzz_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path / "geog" / "fellmarch");
        KcResourceManager::Instance().AddSearchPath(m_path.string().c_str());
        KDebugSuppressErrors(true);
    }
    ~cFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    cFolder(const cFolder&) = delete;
    cFolder& operator=(const cFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const std::filesystem::path& Folder()
{
    static const cFolder folder;
    return folder.Path();
}

bool Write(const std::filesystem::path& path, std::string_view bytes)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The next line of text, taken off its front; "0" once it is used up.
std::string NextLine(std::string_view& text)
{
    if (text.empty()) {
        return "0";
    }
    const size_t end = text.find('\n');
    const std::string line(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

bool WriteSystems(std::string_view lines)
{
    for (unsigned s = 0; s < 4; ++s) {
        KcPackedSystemWriter writer;
        writer.AddBody(systems[s], 0, 0, 0);
        for (unsigned p = 0; p < points_per_system; ++p) {
            const double x = 1e10 * (p + 1) * (p == 1 ? -1 : 1);
            writer.AddLagrangePoint(std::string(systems[s]) + "_" + std::to_string(p), x, 1e9 * s, 0, NextLine(lines));
        }
        if (!Write(Folder() / "geog" / "fellmarch" / (std::string(systems[s]) + ".map"), writer.Bytes())) {
            return false;
        }
    }
    return true;
}

unsigned SystemKeys(std::string_view text)
{
    KcMemoryFile file;
    file.Open(const_cast<char*>(text.data()), KiFile::mode_read, static_cast<unsigned>(text.size()), false);
    KcINIFile ini;
    ini.Load(&file);
    return ini.CountNumber("fellmarch", "system");
}

void RouteEveryPair(qcCluster& cluster)
{
    const KcCompactArray<qcSolarSystem*> all = cluster.InactiveSystems();
    for (qcSolarSystem* from : all) {
        for (qcSolarSystem* to : all) {
            for (const bool skip : {false, true}) {
                volatile unsigned length = cluster.FullLPointRoute(from, to, from->SystemCentre(), skip).Count();
                (void)length;
                qcLagrangePointWaypoint* entry = nullptr;
                qcLagrangePointWaypoint* exit = nullptr;
                cluster.GetLPointRoute(from->SystemCentre(), to->SystemCentre(), entry, exit, skip);
            }
            cluster.AreDirectlyConnected(*from, *to);
        }
    }
}

// Inside the active system every point is tried as a local jump's end.
void RouteLocally(qcCluster& cluster)
{
    qcSolarSystem* active = cluster.ActiveSystem();
    const qcCluster::tRoute* points = active ? cluster.LagrangePoints(active) : nullptr;
    if (!points) {
        return;
    }
    for (qcLagrangePointWaypoint* point : *points) {
        qcLagrangePointWaypoint* entry = nullptr;
        qcLagrangePointWaypoint* exit = nullptr;
        cluster.GetLPointRoute(active->SystemCentre(), point, entry, exit, false);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view lines;
    const size_t split = input.find("%%\n");
    if (split != std::string_view::npos) {
        lines = input.substr(0, split);
        input.remove_prefix(split + 3);
    }
    Folder();
    if (SystemKeys(input) > most_systems || !WriteSystems(lines) || !Write(Folder() / "geog" / "clusters.ini", input)) {
        return 0;
    }
    qcSaveGame::Instance().SystemsVisited().RemoveAll();
    qcCluster cluster;
    if (cluster.Load("fellmarch")) {
        RouteEveryPair(cluster);
        if (cluster.InactiveSystems().Count() > 0) {
            cluster.SetActiveSystem(cluster.InactiveSystems()[0]);
            RouteLocally(cluster);
            RouteEveryPair(cluster);
        }
    }
    return 0;
}
