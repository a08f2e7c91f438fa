// The interpreter against the same programs compiled as C++; the Lua
// versions of the programs are in bench/lua/, and bench/lua/compare.py times
// these benchmarks and them the same way.
// Items processed are Quill instructions, for the C++ versions too (the count
// the interpreter needs for the same work), so the rates compare directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptTask.h"
#include "support/AllocationRecord.h"
#include "support/QuillAssembler.h"

namespace
{
// main(n): the sum of n % 7 over n down to 1. 17 instructions a pass.
const char* const integer_loop = "package benchinteger\n"
                                 "export main\n"
                                 "Reserve 1\n"
                                 "loop:\n"
                                 "LoadZero\nLoad 0\nGreaterI\nGoFalse done\n"
                                 "LoadImmediate8I 7\nLoad 0\nModulusI\nLoad 1\nAddI\nStore 1\nPop\n"
                                 "LoadOne\nLoad 0\nSubtractI\nStore 0\nPop\n"
                                 "Goto loop\n"
                                 "done:\n"
                                 "Load 1\nEndTimeslice\nReturn\n";

// main(n): x = x * 0.5 + n * 0.25 over n down to 1. 20 instructions a pass.
const char* const float_loop = "package benchfloat\n"
                               "export main\n"
                               "Reserve 1\n"
                               "loop:\n"
                               "LoadZero\nLoad 0\nGreaterI\nGoFalse done\n"
                               "LoadImmediate32U 0.25\nLoad 0\nIntToFloat\nMultiplyF\n"
                               "LoadImmediate32U 0.5\nLoad 1\nMultiplyF\nAddF\nStore 1\nPop\n"
                               "LoadOne\nLoad 0\nSubtractI\nStore 0\nPop\n"
                               "Goto loop\n"
                               "done:\n"
                               "Load 1\nEndTimeslice\nReturn\n";

// main(n): fib(n), twice recursive. 6 instructions for a leaf call, 14 for
// an inner one, 3 for the entry.
const char* const recursive_call = "package benchrecursive\n"
                                   "export main\n"
                                   "Load 0\nInternalCall 0 fib 1\nEndTimeslice\nReturn\n"
                                   "fib:\n"
                                   "LoadImmediate8I 2\nLoad 0\nLessI\nGoFalse inner\n"
                                   "Load 0\nReturn\n"
                                   "inner:\n"
                                   "LoadOne\nLoad 0\nSubtractI\nInternalCall 0 fib 1\n"
                                   "LoadImmediate8I 2\nLoad 0\nSubtractI\nInternalCall 0 fib 1\n"
                                   "AddI\nReturn\n";

// main(n): x = echo(n) over n down to 1, echo a native giving its argument
// back. 14 instructions a pass.
const char* const native_loop = "package benchnativecall\n"
                                "export main\n"
                                "Reserve 1\n"
                                "loop:\n"
                                "LoadZero\nLoad 0\nGreaterI\nGoFalse done\n"
                                "Load 0\ncall benchnatives.Echo 1\nStore 1\nPop\n"
                                "LoadOne\nLoad 0\nSubtractI\nStore 0\nPop\n"
                                "Goto loop\n"
                                "done:\n"
                                "Load 1\nEndTimeslice\nReturn\n";

const int loop_passes = 100000;
const int fib_argument = 20;

int IntegerLoop(int n)
{
    int sum = 0;
    for (; n > 0; --n) {
        benchmark::DoNotOptimize(sum += n % 7);
    }
    return sum;
}

float FloatLoop(int n)
{
    float x = 0.0f;
    for (; n > 0; --n) {
        benchmark::DoNotOptimize(x = x * 0.5f + static_cast<float>(n) * 0.25f);
    }
    return x;
}

int Fib(int n)
{
    benchmark::DoNotOptimize(n);
    return n < 2 ? n : Fib(n - 1) + Fib(n - 2);
}

// Calls of fib(n) with an argument below 2, and the others.
void FibCalls(int n, std::int64_t& leaves, std::int64_t& inner)
{
    if (n < 2) {
        ++leaves;
        return;
    }
    ++inner;
    FibCalls(n - 1, leaves, inner);
    FibCalls(n - 2, leaves, inner);
}

void Echo(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(args.Arg(0).m_int);
}

// The natives live in this program: a live package is found by name.
void RegisterNatives()
{
    static KcPackage natives;
    if (natives.NativeCount() == 0) {
        natives.SetName("benchnatives");
        natives.RegisterNative("Echo", &Echo);
    }
}

int NativeLoop(int n, KcPackage::NativeFunction native, KcScriptTask& task)
{
    benchmark::DoNotOptimize(native);
    int x = 0;
    for (; n > 0; --n) {
        KcArgs args;
        args.AddInt(n);
        native(args, task);
        benchmark::DoNotOptimize(x = args.ReturnValue().m_int);
    }
    return x;
}

std::int64_t LoopInstructions(int passes, int per_pass)
{
    // Reserve, the final test, and Load, EndTimeslice, Return.
    return std::int64_t{passes} * per_pass + 1 + 4 + 3;
}

std::int64_t RecursiveInstructions(int n)
{
    std::int64_t leaves = 0;
    std::int64_t inner = 0;
    FibCalls(n, leaves, inner);
    return leaves * 6 + inner * 14 + 4;
}

// Writes the package into a temporary folder the resource manager searches
// and loads it; the package stays live for the whole program.
KcPackage* LoadProgram(const char* source, const char* name)
{
    QuillPackage package;
    std::string error;
    if (!AssembleQuill(source, package, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    char folder[] = "/tmp/tarn_bench_interpreter_XXXXXX";
    if (!mkdtemp(folder)) {
        return nullptr;
    }
    const std::string packages = std::string(folder) + "/packages";
    const std::string file = packages + "/" + name + ".pkg";
    mkdir(packages.c_str(), 0700);
    FILE* p_file = std::fopen(file.c_str(), "wb");
    if (p_file) {
        const std::string bytes = QuillForm(QuillChunks(package));
        std::fwrite(bytes.data(), 1, bytes.size(), p_file);
        std::fclose(p_file);
    }
    KcResourceManager::Instance().AddSearchPath(folder);
    KcPackage* p_package = KcPackage::Load(name);
    std::remove(file.c_str());
    rmdir(packages.c_str());
    rmdir(folder);
    return p_package;
}

bool StartMain(KcScriptTask& task, KcPackage& package, int argument)
{
    KcArgs args;
    args.AddInt(argument);
    return task.Start(&package, 0, args);
}

// Without a time limit main stops at its EndTimeslice with its result on top.
bool ComputesRightly(KcPackage& package, int argument, std::uint32_t expected)
{
    KcScriptTask task;
    if (!StartMain(task, package, argument)) {
        return false;
    }
    task.Execute(0.0f, 0);
    return !task.IsHalted() && task.StackCell(task.StackDepth() - 1).m_unsigned == expected;
}

std::int64_t RunToTheEnd(KcPackage& package, int argument, unsigned slice)
{
    KcScriptTask task;
    std::int64_t instructions = 0;
    if (StartMain(task, package, argument)) {
        while (!task.IsHalted()) {
            instructions += task.Execute(0.0f, slice);
        }
    }
    return instructions;
}

void RunQuill(benchmark::State& state, const char* source, const char* name, int argument, std::uint32_t expected,
              std::int64_t instructions_expected)
{
    KcPackage* p_package = LoadProgram(source, name);
    if (!p_package || !ComputesRightly(*p_package, argument, expected)) {
        state.SkipWithError("the program did not load or computed a wrong result");
        return;
    }
    const unsigned slice = static_cast<unsigned>(state.range(0));
    std::int64_t instructions = 0;
    for (auto _ : state) {
        instructions += RunToTheEnd(*p_package, argument, slice);
    }
    if (instructions != instructions_expected * state.iterations()) {
        state.SkipWithError("the program ran an unexpected number of instructions");
    }
    state.SetItemsProcessed(instructions);
}

std::uint32_t FloatBits(float value)
{
    return KtQuillValue::FromFloat(value).m_unsigned;
}
}  // namespace

// A slice of 0, as for a synchronous call, never reads the clock; a slice
// of 2 ms, as for a task's turn, reads it in its windows.
static void BM_QuillIntegerLoop(benchmark::State& state)
{
    RunQuill(state, integer_loop, "benchinteger", loop_passes, static_cast<std::uint32_t>(IntegerLoop(loop_passes)),
             LoopInstructions(loop_passes, 17));
}
BENCHMARK(BM_QuillIntegerLoop)->Arg(0)->Arg(2);

static void BM_QuillFloatLoop(benchmark::State& state)
{
    RunQuill(state, float_loop, "benchfloat", loop_passes, FloatBits(FloatLoop(loop_passes)),
             LoopInstructions(loop_passes, 20));
}
BENCHMARK(BM_QuillFloatLoop)->Arg(0)->Arg(2);

static void BM_QuillRecursiveCall(benchmark::State& state)
{
    RunQuill(state, recursive_call, "benchrecursive", fib_argument, static_cast<std::uint32_t>(Fib(fib_argument)),
             RecursiveInstructions(fib_argument));
}
BENCHMARK(BM_QuillRecursiveCall)->Arg(0)->Arg(2);

static void BM_CppIntegerLoop(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(IntegerLoop(loop_passes));
    }
    state.SetItemsProcessed(state.iterations() * LoopInstructions(loop_passes, 17));
}
BENCHMARK(BM_CppIntegerLoop);

static void BM_CppFloatLoop(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatLoop(loop_passes));
    }
    state.SetItemsProcessed(state.iterations() * LoopInstructions(loop_passes, 20));
}
BENCHMARK(BM_CppFloatLoop);

static void BM_CppRecursiveCall(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Fib(fib_argument));
    }
    state.SetItemsProcessed(state.iterations() * RecursiveInstructions(fib_argument));
}
BENCHMARK(BM_CppRecursiveCall);

// Reports the allocations each native call makes while the task runs;
// starting and ending the task are not timed or counted.
static void BM_QuillNativeCallLoop(benchmark::State& state)
{
    RegisterNatives();
    KcPackage* p_package = LoadProgram(native_loop, "benchnativecall");
    if (!p_package || !ComputesRightly(*p_package, loop_passes, 1)) {
        state.SkipWithError("the program did not load or computed a wrong result");
        return;
    }
    std::int64_t instructions = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto task = std::make_unique<KcScriptTask>();
        const bool started = StartMain(*task, *p_package, loop_passes);
        const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
        state.ResumeTiming();
        while (started && !task->IsHalted()) {
            instructions += task->Execute(0.0f, 0);
        }
        state.PauseTiming();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        task.reset();
        state.ResumeTiming();
    }
    if (instructions != LoopInstructions(loop_passes, 14) * state.iterations()) {
        state.SkipWithError("the program ran an unexpected number of instructions");
    }
    state.SetItemsProcessed(state.iterations() * loop_passes);
    state.counters["allocations_per_call"] =
        static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * loop_passes);
}
BENCHMARK(BM_QuillNativeCallLoop);

// Items processed are native calls for both.
static void BM_CppNativeCallLoop(benchmark::State& state)
{
    KcScriptTask task;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NativeLoop(loop_passes, &Echo, task));
    }
    state.SetItemsProcessed(state.iterations() * loop_passes);
}
BENCHMARK(BM_CppNativeCallLoop);
