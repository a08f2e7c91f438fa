#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptTask.h"

namespace
{
void AppendU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

void AppendChunk(std::string& out, const char* id, const std::string& data)
{
    out += id;
    AppendU32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2) {
        out += '\0';
    }
}

// About 4,000 instructions a turn: counts down from 1000 with the integer instructions and a branch,
// then ends its turn; every turn starts the count again.
std::string LoopPackage()
{
    const unsigned char code[] = {
        7,  0xE8, 0x03,           // 0: LoadImmediate16I 1000
        6,  0xFF,                 // 3: LoadImmediate8I -1
        26,                       // 5: AddI
        3,                        // 6: Copy
        17, 3,    0,    0,    0,  // 7: GoTrue 3
        1,                        // 12: Pop
        65,                       // 13: EndTimeslice
        15, 0,    0,    0,    0,  // 14: Goto 0
    };
    std::string header("benchloop", 10);
    AppendU32(header, 3);
    std::string table;
    AppendU32(table, 1);
    std::string main_export("main", 5);
    AppendU32(main_export, 0);
    std::string bytes;
    AppendU32(bytes, sizeof(code));
    bytes.append(reinterpret_cast<const char*>(code), sizeof(code));

    std::string chunks = "PKG ";
    AppendChunk(chunks, "PKHD", header);
    AppendChunk(chunks, "ETAB", table);
    AppendChunk(chunks, "FEXP", main_export);
    AppendChunk(chunks, "CODE", bytes);
    std::string form = "FORM";
    AppendU32(form, static_cast<std::uint32_t>(chunks.size()));
    return form + chunks;
}

KcPackage* LoadLoopPackage()
{
    static KcPackage* p_package = nullptr;
    if (!p_package) {
        char folder[] = "/tmp/tarn_bench_interpreter_XXXXXX";
        if (!mkdtemp(folder)) {
            return nullptr;
        }
        const std::string packages = std::string(folder) + "/packages";
        const std::string file = packages + "/benchloop.pkg";
        mkdir(packages.c_str(), 0700);
        FILE* p_file = std::fopen(file.c_str(), "wb");
        if (!p_file) {
            return nullptr;
        }
        const std::string bytes = LoopPackage();
        std::fwrite(bytes.data(), 1, bytes.size(), p_file);
        std::fclose(p_file);
        KcResourceManager::Instance().AddSearchPath(folder);
        p_package = KcPackage::Load("benchloop");
        std::remove(file.c_str());
        rmdir(packages.c_str());
        rmdir(folder);
    }
    return p_package;
}
}

// Dispatch of the common integer and branch instructions. A slice of 0 never
// reads the clock; a long slice reads it in its windows.
static void BM_ExecuteIntegerLoop(benchmark::State& state)
{
    KcPackage* p_package = LoadLoopPackage();
    KcScriptTask task;
    if (!p_package || !task.Start(p_package, 0, KcArgs())) {
        state.SkipWithError("the loop package did not load");
        return;
    }
    const unsigned slice = static_cast<unsigned>(state.range(0));
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        instructions += task.Execute(0.0f, slice);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(instructions));
}
BENCHMARK(BM_ExecuteIntegerLoop)->Arg(0)->Arg(1000);
