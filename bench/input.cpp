// The input mapper's frame against the device reads it is built on: 300
// commands of one binding and one recipient each, all free; the reference is
// 300 bare GetState calls. Recipients want presses only (the usual case, no
// message while nothing is pressed) or every event (an "up" message from
// every command each frame).
#include <benchmark/benchmark.h>

#include "engine/app/InputMapper.h"
#include "engine/resources/INIFile.h"
#include "support/AllocationRecord.h"
#include "support/ScriptedInputDevice.h"

namespace
{
const unsigned num_commands = 300;

class KcBenchRecipient : public KcObject
{
public:
    void OnMessage(KcPtr<KmBase>) override { benchmark::ClobberMemory(); }
};

// Each command bound to a key, a mouse button or a joystick button in turn.
KcString BindingText(unsigned i)
{
    KcString text;
    switch (i % 3) {
    case 0: text.Format("Keyboard , F%u", 1 + i % 12); break;
    case 1: text.Format("Mouse , MouseButton%u", 1 + i % 4); break;
    default: text.Format("Joystick%u , JoyButton%u", 1 + i % 8, 1 + i % 32); break;
    }
    return text;
}

struct sSetup
{
    sSetup()
    {
        device = KcScriptedInputDevice::Create();
        KcINIFile ini;
        KcInputMapper& mapper = KcInputMapper::Instance();
        for (unsigned i = 0; i < num_commands; ++i) {
            KcString name;
            name.Format("Bench.Command%u", i);
            ini.SetValue(name, BindingText(i), "");
        }
        mapper.ApplyScheme(ini);
        for (unsigned i = 0; i < num_commands; ++i) {
            KcString name;
            name.Format("Bench.Command%u", i);
            names[i] = name;
        }
    }
    void Listen(unsigned mask)
    {
        for (unsigned i = 0; i < num_commands; ++i) {
            KcInputMapper::Instance().UnregisterRecipient(recipients[i].ID());
            KcInputMapper::Instance().Register(recipients[i].ID(), names[i], i, mask);
        }
    }
    KcScriptedInputDevice* device;
    KcBenchRecipient recipients[num_commands];
    KcString names[num_commands];
};

sSetup& Setup()
{
    static sSetup* setup = new sSetup();
    return *setup;
}

void BM_MapperUpdate(benchmark::State& state)
{
    Setup().Listen(static_cast<unsigned>(state.range(0)));
    KcInputMapper& mapper = KcInputMapper::Instance();
    mapper.Update();
    const unsigned long before = g_allocations.load();
    for (auto _ : state) {
        mapper.Update();
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MapperUpdate)->Arg(0x1)->Arg(0xF);

void BM_BareGetState(benchmark::State& state)
{
    KiInputDevice& device = *Setup().device;
    for (auto _ : state) {
        for (unsigned i = 0; i < num_commands; ++i) {
            int value = 0;
            device.GetState(KiInputDevice::device_keyboard, 60 + i % 12, value);
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_BareGetState);
}  // namespace
