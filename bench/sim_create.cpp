#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/world/Sim.h"

// A concrete sim for the benchmark, made from templates by class name.
class BenchSim : public KiSim
{
    KM_DECLARE_CLASS(BenchSim);

    BenchSim() = default;
    BenchSim(const BenchSim& other) = default;
    KcObject* Clone() const override { return new BenchSim(*this); }
};

KM_DEFINE_CLASS(BenchSim, KiSim);

namespace
{
namespace fs = std::filesystem;

// A ship with properties, a modifier and two children, written once into a
// temporary folder that becomes the working directory, so that the resource
// manager finds the templates through its "." search path.
class TemplateFolder
{
public:
    TemplateFolder() : m_path(fs::temp_directory_path() / "tarn_bench_sim_create")
    {
        fs::remove_all(m_path);
        fs::create_directories(m_path / "sims");
        Write("sims/pod.ini", "[Class]\r\nname=BenchSim\r\n[Properties]\r\nmass=2\r\nradius=1\r\n");
        Write("sims/heavy.ini", "[Modifiers]\r\nmass=*1.5\r\n");
        Write("sims/ship.ini", "[Class]\r\nname=BenchSim\r\n[Properties]\r\nmass=40\r\nradius=12\r\nname=ship\r\n"
                               "[Modifiers]\r\ntemplate[0]=ini:/sims/heavy\r\n"
                               "[Children]\r\ntemplate[0]=ini:/sims/pod\r\ntemplate[1]=ini:/sims/pod\r\n");
        m_previous = fs::current_path();
        fs::current_path(m_path);
        KcResourceManager::Instance().OnPropertiesChanged();
    }

    ~TemplateFolder()
    {
        fs::current_path(m_previous);
        fs::remove_all(m_path);
    }

private:
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_path / name, std::ios::binary) << text;
    }

    fs::path m_path;
    fs::path m_previous;
};

// Children are not culled, so they are detached by their parent's
// destructor; they are deleted here.
void DeleteShip(KiSim* ship)
{
    ship->SetSimFlag(KiSim::sim_culled);
    delete ship;
}

void CreateParsingEachTime(benchmark::State& state)
{
    TemplateFolder folder;
    KiSim::DestroyCache();
    for (auto _ : state) {
        KiSim* ship = KiSim::Create("ini:/sims/ship");
        benchmark::DoNotOptimize(ship);
        DeleteShip(ship);
    }
}
BENCHMARK(CreateParsingEachTime);

void CreateFromPrototypeCache(benchmark::State& state)
{
    TemplateFolder folder;
    KiSim::CreateCache();
    KiSim::Preload("ini:/sims/ship");
    for (auto _ : state) {
        KiSim* ship = KiSim::Create("ini:/sims/ship");
        benchmark::DoNotOptimize(ship);
        DeleteShip(ship);
    }
    KiSim::DestroyCache();
}
BENCHMARK(CreateFromPrototypeCache);
}  // namespace
