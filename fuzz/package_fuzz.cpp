// Loads and links arbitrary bytes as the package "fuzzed", then runs the
// function at the start of its code as a task for a few engine ticks. Beside
// it lie a compiled package "fuzzdep" (exports "f" at 0 and "g" at 1) and a
// native package "fuzznative" (native "n"), so that inputs can link against
// both. The engine's clock advances with every reading, so the ticks' time
// budget bounds the instructions run. The budget lets an input fill the
// engine to its task limit, grow a chain of tasks that long, or mark objects
// hundreds of thousands of times.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/NativeTime.h"

namespace fs = std::filesystem;

namespace
{
const unsigned char dependency_form[] = {
    'F', 'O', 'R', 'M', 0,   0, 0,   78,  'P', 'K', 'G', ' ', 'P', 'K', 'H', 'D', 0,   0,   0,  12, 'f', 'u',
    'z', 'z', 'd', 'e', 'p', 0, 0,   0,   0,   3,   'E', 'T', 'A', 'B', 0,   0,   0,   4,   0,  0,  0,   2,
    'F', 'E', 'X', 'P', 0,   0, 0,   6,   'f', 0,   0,   0,   0,   0,   'F', 'E', 'X', 'P', 0,  0,  0,   6,
    'g', 0,   0,   0,   0,   1, 'C', 'O', 'D', 'E', 0,   0,   0,   6,   0,   0,   0,   2,   19, 19};

// An atomic section is never cut by time, so code that opens one and loops
// runs for ever by design; such code is only loaded.
const unsigned char enter_atomic = 67;
const unsigned ticks_per_input = 4;
// A thousand readings to the millisecond, and long ticks: an input runs a
// few million instructions, or some tens of thousands of short task turns,
// at most.
const std::uint64_t nanoseconds_per_reading = 1000;
const int tick_milliseconds = 250;

void Native(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(args.Count());
}

std::uint64_t SteppingCounter()
{
    static std::uint64_t now = 1000000000;
    now += nanoseconds_per_reading;
    return now;
}

class cFolder
{
public:
    cFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tarn-package-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_base = pattern;
        fs::create_directories(m_base / "packages");
        Write("fuzzdep", std::string(reinterpret_cast<const char*>(dependency_form), sizeof dependency_form));
        KcResourceManager::Instance().AddSearchPath(KcString(m_base.string().c_str()));
        m_native.SetName(KcString("fuzznative"));
        m_native.RegisterNative("n", Native);
        KnTimeWin32::SetCounterSource(SteppingCounter);
    }

    ~cFolder()
    {
        KnTimeWin32::SetCounterSource(nullptr);
        std::error_code ignored;
        fs::remove_all(m_base, ignored);
    }

    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_base / "packages" / (name + ".pkg"), std::ios::binary) << content;
    }

private:
    fs::path m_base;
    KcPackage m_native;
};

void Run(KcPackage& package)
{
    const std::uint8_t* code = package.Bytecode();
    if (!code || std::memchr(code, enter_atomic, package.BytecodeSize()))
        return;
    KcScriptEngine& engine = KcScriptEngine::Instance();
    KcScriptEngine::m_overall_timeslice = tick_milliseconds;
    KcArgs args;
    args.AddInt(3);
    args.AddInt(-1);
    if (engine.StartTask(&package, 0, args, nullptr) == 0)
        return;
    for (unsigned i = 0; i < ticks_per_input && engine.TaskCount() != 0; ++i)
        engine.Tick();
    engine.HaltAllTasks();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cFolder folder;
    if (size > 65536)
        return 0;
    folder.Write("fuzzed", std::string(reinterpret_cast<const char*>(data), size));
    KcPackage* package = KcPackage::Load(KcString("fuzzed"));
    if (!package)
        return 0;
    Run(*package);
    package->DecRef();
    return 0;
}
