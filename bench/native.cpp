// The clock reads that profiling and frame timing make, and the name
// resolution that every file open pays.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/utils/NativeFileSystem.h"
#include "engine/utils/NativeTime.h"

namespace fs = std::filesystem;

namespace
{
void BM_SystemCycles(benchmark::State& state)
{
    // DoNotOptimize keeps the otherwise unused clock value, so the read cannot be removed.
    for (auto _ : state)
        benchmark::DoNotOptimize(KnTimeWin32::SystemCycles());
}
BENCHMARK(BM_SystemCycles);

void BM_SystemMilliseconds(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(KnTimeWin32::SystemMilliseconds());
}
BENCHMARK(BM_SystemMilliseconds);

void BM_Tick(benchmark::State& state)
{
    // Both timers are started before the loop, so that Tick() runs as it does with the application
    // and game clocks going.
    KnTimeWin32::AppTimerStart();
    KnTimeWin32::GameTimerStart();
    for (auto _ : state)
        KnTimeWin32::Tick();
    benchmark::DoNotOptimize(KnTimeWin32::GameTime());
}
BENCHMARK(BM_Tick);

// A tree of content as a game keeps it: a few folders of a hundred files.
class cContentTree
{
public:
    cContentTree()
    {
        std::string pattern = (fs::temp_directory_path() / "tarn-bench-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X characters, so it needs a writable string.
        // On failure the root stays empty and no files are made.
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        for (const char* folder : {"Data/Ships", "Data/Images/Gui", "Data/Scripts"}) {
            fs::create_directories(m_root / folder);
            // Makes File0.INI to File99.INI, empty, in each folder. The temporary stream closes
            // its file at the end of the statement.
            for (int i = 0; i < 100; ++i)
                std::ofstream(m_root / folder / ("File" + std::to_string(i) + ".INI"));
        }
    }
    ~cContentTree()
    {
        // The root is set only once the directory exists, so nothing is removed after a failed
        // start.
        if (!m_root.empty())
            fs::remove_all(m_root);
    }
    // A copy would delete the same directory a second time, or while the other object still uses
    // it.
    cContentTree(const cContentTree&) = delete;
    cContentTree& operator=(const cContentTree&) = delete;

    KcString Name(const char* relative) const { return KcString((m_root / relative).c_str()); }

private:
    fs::path m_root;
};

void BM_NativePathExact(benchmark::State& state)
{
    cContentTree tree;
    // Spelt just as on disk, for comparison with the folded name in the next benchmark.
    KcString name = tree.Name("Data/Images/Gui/File50.INI");
    for (auto _ : state)
        benchmark::DoNotOptimize(KnFileSystemWin32::NativePath(name));
}
BENCHMARK(BM_NativePathExact);

void BM_NativePathFolded(benchmark::State& state)
{
    cContentTree tree;
    // Names the same file as the exact case, but with backslashes and in lower case, so each part
    // has to be matched to its spelling on disk.
    KcString name = tree.Name("data\\images\\gui\\file50.ini");
    for (auto _ : state)
        benchmark::DoNotOptimize(KnFileSystemWin32::NativePath(name));
}
BENCHMARK(BM_NativePathFolded);

void BM_FindFiles(benchmark::State& state)
{
    cContentTree tree;
    // Folder and extension are again in the other case; the pattern is meant for the hundred files
    // in Data/Ships.
    KcString pattern = tree.Name("data\\ships\\*.ini");
    for (auto _ : state)
        benchmark::DoNotOptimize(KnFileSystemWin32::FindFiles(pattern, false).Count());
}
BENCHMARK(BM_FindFiles);
}  // namespace
