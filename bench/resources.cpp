// The resource manager: a cached Load against the plain map lookup it comes
// down to, and cold lookups that cross several search directories and a chain
// of archives.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/File.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Map.h"
#include "engine/utils/NativeTime.h"

namespace fs = std::filesystem;

namespace
{
class BenchResource : public KiResource
{
    KM_DECLARE_CLASS(BenchResource);

    bool Load(KiFile* file) override { return file && file->IsOpen(); }
    void Default() override {}
};

KM_DEFINE_CLASS(BenchResource, KiResource);

const char* const search_directories[] = {"s0", "s1", "s2", "s3"};

// Four search directories that hold the request's directories but not its
// file, then "data", where the file is a member of data.zip; data/a/b.zip and
// data/a.zip stand on the way without it. Also a loose file in "data".
class cTree
{
public:
    cTree()
    {
        std::string pattern = (fs::temp_directory_path() / "tarn-bench-resources-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_base = pattern;
        for (const char* directory : search_directories)
            fs::create_directories(m_base / directory / "a" / "b" / "c");
        Write(m_base / "stage" / "a" / "b" / "c" / "item.txt", std::string(2048, 'i'));
        Write(m_base / "stage" / "other.txt", "other");
        Write(m_base / "data" / "loose" / "item.txt", std::string(2048, 'l'));
        fs::create_directories(m_base / "data" / "a");
        fs::current_path(m_base / "stage");
        Zip("../data.zip", "a/b/c/item.txt other.txt");
        Zip("../data/a/b.zip", "other.txt");
        Zip("../data/a.zip", "other.txt");
        fs::current_path(m_base);
    }

    ~cTree()
    {
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

    KcResourceManager* MakeManager() const
    {
        auto* manager = static_cast<KcResourceManager*>(KcResourceManager::CreateInstance());
        manager->RegisterResourceClass(BenchResource::StaticClassID(), "bench", "txt");
        manager->Initialise();
        for (const char* directory : search_directories)
            manager->AddSearchPath(directory);
        manager->AddSearchPath("data");
        return manager;
    }

private:
    static void Zip(const char* archive, const char* members)
    {
        std::string command = "zip -q -X -D ";
        command += archive;
        command += " ";
        command += members;
        if (std::system(command.c_str()) != 0)
            std::abort();
    }

    static void Write(const fs::path& path, const std::string& content)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    fs::path m_base;
};

cTree& Tree()
{
    static cTree tree;
    return tree;
}

void Release(KcResourceManager* manager)
{
    manager->Terminate();
    delete manager;
}

// Spelt as normalised, or otherwise.
void CachedLoad(benchmark::State& state, const char* request)
{
    KcResourceManager* manager = Tree().MakeManager();
    if (!manager->Load(request))
        state.SkipWithError("the file was not found");
    const KcString spelling = request;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->Load(spelling));
    Release(manager);
}
BENCHMARK_CAPTURE(CachedLoad, normalised, "bench:/loose/item");
BENCHMARK_CAPTURE(CachedLoad, other_spelling, "Bench:\\Loose\\Item");

// Forty requests of one directory; the lookups ask for the eighth.
void FillPlainCache(KcMap<KcString, KiResource*>& cache)
{
    for (int i = 0; i < 40; ++i) {
        KcString key;
        key.Format("bench:/loose/item%d", i);
        cache[key] = nullptr;
    }
}

// The lookup a cached Load amounts to once the request is normalised; with
// clock readings on either side, the least a timed Load can cost.
template<bool BetweenClockReadings>
void LookUpPlainly(benchmark::State& state)
{
    KcMap<KcString, KiResource*> cache(17);
    FillPlainCache(cache);
    const KcString request = "bench:/loose/item7";
    KiResource* found = nullptr;
    for (auto _ : state) {
        if constexpr (BetweenClockReadings) {
            benchmark::DoNotOptimize(KnTimeWin32::SystemCycles());
        }
        cache.Find(request, found);
        benchmark::DoNotOptimize(found);
        if constexpr (BetweenClockReadings) {
            benchmark::DoNotOptimize(KnTimeWin32::SystemCycles());
        }
    }
}

void PlainMapLookup(benchmark::State& state)
{
    LookUpPlainly<false>(state);
}
BENCHMARK(PlainMapLookup);

void PlainMapLookupBetweenClockReadings(benchmark::State& state)
{
    LookUpPlainly<true>(state);
}
BENCHMARK(PlainMapLookupBetweenClockReadings);

void ColdLookupOfALooseFile(benchmark::State& state)
{
    KcResourceManager* manager = Tree().MakeManager();
    for (auto _ : state) {
        KiFile* file = manager->FindFile("bench:/loose/item");
        if (!file)
            state.SkipWithError("the file was not found");
        delete file;
    }
    Release(manager);
}
BENCHMARK(ColdLookupOfALooseFile);

// Two archives without the member come before the one that has it, and only
// one archive stays open, so every lookup reads three directories.
void ColdLookupThroughNestedArchives(benchmark::State& state)
{
    KcResourceManager* manager = Tree().MakeManager();
    for (auto _ : state) {
        KiFile* file = manager->FindFile("bench:/a/b/c/item");
        if (!file)
            state.SkipWithError("the member was not found");
        delete file;
    }
    Release(manager);
}
BENCHMARK(ColdLookupThroughNestedArchives);
}  // namespace
