// Star systems: loading a packed file of bodies, suns and Lagrange points
// against decoding the same records into plain structs with as many
// allocations; looking geography up by index as systems grow; and saving and
// loading the geography flags of 100 systems against writing and reading
// their bytes with stdio; routing between every pair of a 30-system cluster
// against a plain breadth-first search over the same points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <queue>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Game.h"
#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "game/core/SaveGame.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"
#include "support/PackedSystemWriter.h"

// A game that saves no state of its own, so that a save holds the store's
// header and tables alone.
class KcBenchGame : public KcGame
{
    KM_DECLARE_CLASS(KcBenchGame);

public:
    void Serialise(KcArchive&) override {}
};
KM_DEFINE_CLASS(KcBenchGame, KcGame);

namespace
{
using Entity = qcSolarSystem::sEntity;

constexpr unsigned lagrange_record = 2;

// A folder of the benchmark's own, searched for resources and holding saves.
class BenchFolder
{
public:
    BenchFolder()
        : m_path(std::filesystem::temp_directory_path() / ("tarn_bench_universe_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path / "bench");
        std::filesystem::create_directories(m_path / "geog");
        std::filesystem::create_directories(m_path / "saves");
        std::filesystem::current_path(m_path);
        KcResourceManager::Instance().AddSearchPath(m_path.string().c_str());
        KDebugSuppressErrors(true);
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        std::FILE* file = std::fopen((m_path / relative).string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

private:
    std::filesystem::path m_path;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// The centre, then bodies, suns and Lagrange points in turn, each below the
// centre; a Lagrange point's line names no destination.
std::string PackedSystem(unsigned count)
{
    KcPackedSystemWriter writer;
    for (unsigned i = 0; i < count; ++i) {
        const std::string name = "record" + std::to_string(i);
        const double x = 1e9 * i;
        if (i == 0 || i % 3 == 1) {
            writer.AddBody(name, x, 0, 0);
        } else if (i % 3 == 2) {
            writer.AddSun(name, x, 0, 0);
        } else {
            writer.AddLagrangePoint(name, x, 0, 0, "0");
        }
    }
    return writer.Bytes();
}

KcString SystemPath(unsigned count)
{
    const std::string name = "system" + std::to_string(count);
    Folder().Write("bench/" + name + ".map", PackedSystem(count));
    return KcString(("map:/bench/" + name).c_str());
}

// What a reader with no objects would make of the records.
struct sPlainRecord
{
    unsigned m_type;
    char m_name[Entity::name_size];
    double m_position[3];
    float m_orientation[4];
    unsigned m_parent;
    float m_radius;
    std::string m_destinations;
};

void BM_LoadSystem(benchmark::State& state)
{
    const KcString path = SystemPath(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        auto system = std::make_unique<qcSolarSystem>();
        benchmark::DoNotOptimize(system->Load(path));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSystem)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same file found and read whole, each record decoded into a struct of
// its own, and all of them freed.
void BM_LoadSystemBaseline(benchmark::State& state)
{
    const KcString path = SystemPath(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<KiFile> file(KcResourceManager::Instance().FindFile(path));
        std::string bytes(file->Size(), '\0');
        file->Read(bytes.data(), file->Size());
        std::vector<std::unique_ptr<sPlainRecord>> records;
        for (size_t at = 0; at + Entity::size <= bytes.size();) {
            auto record = std::make_unique<sPlainRecord>();
            const char* raw = bytes.data() + at;
            record->m_type = static_cast<unsigned char>(raw[Entity::O_Type]);
            std::memcpy(record->m_name, raw + Entity::O_Name, Entity::name_size);
            std::memcpy(record->m_position, raw + Entity::O_Position, sizeof(record->m_position));
            std::memcpy(record->m_orientation, raw + Entity::O_Orientation, sizeof(record->m_orientation));
            std::memcpy(&record->m_radius, raw + Entity::O_BodyRadius, sizeof(record->m_radius));
            record->m_parent = static_cast<unsigned char>(raw[Entity::O_ParentIndex]);
            at += Entity::size;
            if (record->m_type == lagrange_record) {
                const size_t end = bytes.find("\r\n", at);
                record->m_destinations = bytes.substr(at, end - at);
                at = end + 2;
            }
            records.push_back(std::move(record));
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSystemBaseline)->Arg(5000)->Unit(benchmark::kMillisecond);

// The last record of systems of growing size.
void BM_GeographyAtIndex(benchmark::State& state)
{
    const auto count = static_cast<unsigned>(state.range(0));
    qcSolarSystem system;
    system.Load(SystemPath(count));
    for (auto _ : state) {
        benchmark::DoNotOptimize(system.GeographyAtIndex(count - 1));
    }
}
BENCHMARK(BM_GeographyAtIndex)->Arg(50)->Arg(500)->Arg(5000);

constexpr unsigned flag_systems = 100;
constexpr unsigned flags_per_system = 100;

// The store with 100 systems of 100 hidden objects, in a game that can save.
void FillFlags()
{
    KcApp::m_class_name = "KcBenchGame";
    KcApp::Create();
    qcSaveGame& store = qcSaveGame::Instance();
    store.ResetGeography();
    qcGeography geography;
    for (unsigned s = 0; s < flag_systems; ++s) {
        const qcSolarSystem system(KcString(("map:/geog/bench/system" + std::to_string(s)).c_str()));
        for (unsigned g = 0; g < flags_per_system; ++g) {
            geography.SetGeographyIndex(static_cast<short>(g));
            store.SetHidden(system, geography, true);
        }
    }
}

void EmptyFlags()
{
    qcSaveGame::Instance().ResetGeography();
    KcApp::Destroy();
}

void BM_SaveAndLoadFlags(benchmark::State& state)
{
    Folder();
    FillFlags();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qcSaveGame::Instance().SaveGame(1, "bench"));
        benchmark::DoNotOptimize(qcSaveGame::Instance().LoadGame(1u));
    }
    EmptyFlags();
}
BENCHMARK(BM_SaveAndLoadFlags)->Unit(benchmark::kMicrosecond);

// The bytes of that save written and read back with stdio.
void BM_SaveAndLoadFlagsBaseline(benchmark::State& state)
{
    Folder();
    FillFlags();
    qcSaveGame::Instance().SaveGame(1, "bench");
    std::FILE* saved = std::fopen("saves/savegame1.sav", "rb");
    std::fseek(saved, 0, SEEK_END);
    std::string bytes(static_cast<size_t>(std::ftell(saved)), '\0');
    std::fseek(saved, 0, SEEK_SET);
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), saved));
    std::fclose(saved);
    std::string back(bytes.size(), '\0');
    for (auto _ : state) {
        std::FILE* out = std::fopen("saves/plain.sav", "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        std::FILE* in = std::fopen("saves/plain.sav", "rb");
        benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), in));
        std::fclose(in);
    }
    EmptyFlags();
}
BENCHMARK(BM_SaveAndLoadFlagsBaseline)->Unit(benchmark::kMicrosecond);

constexpr unsigned cluster_systems = 30;
constexpr unsigned points_per_system = 4;

// Built by appending: g++ 12 at -O3 takes a literal plus a string for
// overlapping copies.
std::string ClusterSystemName(unsigned i)
{
    std::string name("c");
    name += std::to_string(i % cluster_systems);
    return name;
}

// Point k of system i leads to three systems at offsets growing with k, so
// that routes branch and the far side of the cluster is several jumps away.
qcCluster& BenchCluster()
{
    static qcCluster* cluster = [] {
        std::string ini("[bench]\r\n");
        for (unsigned i = 0; i < cluster_systems; ++i) {
            KcPackedSystemWriter writer;
            writer.AddBody(ClusterSystemName(i), 0, 0, 0);
            for (unsigned k = 0; k < points_per_system; ++k) {
                std::string line = ClusterSystemName(i + 1 + k);
                line += ';';
                line += ClusterSystemName(i + cluster_systems - 1 - k);
                line += ';';
                line += ClusterSystemName(i + 7 + k);
                writer.AddLagrangePoint(std::to_string(k), 1e10 * (k + 1), 0, 0, line);
            }
            std::string path("bench/");
            path += ClusterSystemName(i);
            Folder().Write(path + ".map", writer.Bytes());
            ini += "system[";
            ini += std::to_string(i);
            ini += "] = map:/";
            ini += path;
            ini += "\r\n";
        }
        Folder().Write("geog/clusters.ini", ini);
        auto* made = new qcCluster;
        made->Load("bench");
        return made;
    }();
    return *cluster;
}

KcArray<qcSolarSystem*> ClusterSystems()
{
    KcArray<qcSolarSystem*> systems;
    for (qcSolarSystem* system : BenchCluster().InactiveSystems()) {
        if (BenchCluster().LagrangePoints(system) && BenchCluster().LagrangePoints(system)->Count() > 0) {
            systems.Add(system);
        }
    }
    return systems;
}

void BM_FullLPointRoute(benchmark::State& state)
{
    const qcCluster& cluster = BenchCluster();
    const KcArray<qcSolarSystem*> systems = ClusterSystems();
    unsigned points = 0;
    for (auto _ : state) {
        points = 0;
        for (const qcSolarSystem* from : systems) {
            for (const qcSolarSystem* to : systems) {
                if (from != to) {
                    points += cluster.FullLPointRoute(from, to, from->SystemCentre(), false).Count();
                }
            }
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * systems.Count() * (systems.Count() - 1));
    state.counters["points"] = points;
}
BENCHMARK(BM_FullLPointRoute)->Unit(benchmark::kMillisecond);

// Fewest jumps from the known interstellar points of one system to any
// point of the other, each system entered once, in standard containers.
std::vector<const qcLagrangePointWaypoint*> PlainRoute(const qcSolarSystem* from, const qcSolarSystem* to)
{
    std::unordered_map<const qcLagrangePointWaypoint*, const qcLagrangePointWaypoint*> came_from;
    std::unordered_set<const KcWorld*> entered{from};
    std::queue<const qcLagrangePointWaypoint*> frontier;
    for (const qcLagrangePointWaypoint* point : *BenchCluster().LagrangePoints(from)) {
        if (point->IsInterstellar() && point->IsKnown()) {
            came_from[point] = nullptr;
            frontier.push(point);
        }
    }
    while (!frontier.empty()) {
        const qcLagrangePointWaypoint* point = frontier.front();
        frontier.pop();
        if (!point->IsInterstellar() || !point->IsKnown()) {
            continue;
        }
        for (const qcLagrangePointWaypoint* next : point->Destinations()) {
            if (!entered.insert(next->World()).second) {
                continue;
            }
            came_from[next] = point;
            if (next->World() == to) {
                std::vector<const qcLagrangePointWaypoint*> route;
                for (const qcLagrangePointWaypoint* step = next; step; step = came_from[step]) {
                    route.insert(route.begin(), step);
                }
                return route;
            }
            frontier.push(next);
        }
    }
    return {};
}

void BM_FullLPointRouteBaseline(benchmark::State& state)
{
    const KcArray<qcSolarSystem*> systems = ClusterSystems();
    size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const qcSolarSystem* from : systems) {
            for (const qcSolarSystem* to : systems) {
                if (from != to) {
                    points += PlainRoute(from, to).size();
                }
            }
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * systems.Count() * (systems.Count() - 1));
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_FullLPointRouteBaseline)->Unit(benchmark::kMillisecond);
}  // namespace
