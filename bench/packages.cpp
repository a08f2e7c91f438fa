/*
 * Times natives of script packages against the same work written out in C++. Two world classes
 * strew sims about a centre at the origin from a fixed random seed, load a package and offer both
 * a native search and a plain one, so that the two sides of a pair look through equal worlds.
 * Another class runs one cheap native from a bytecode loop and by direct calls, which shows what
 * the interpreter adds. Worlds are built and packages loaded before the timed loops. The native
 * searches return a handle to a script set, whose count is read before the set is freed.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptTask.h"
#include "engine/utils/Random.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/core/Sim.h"
#include "game/universe/Station.h"
#include "support/QuillAssembler.h"
#include "support/TempFolder.h"

namespace
{
using tPosition = KcGenericVector<double>;
using tVector = KcGenericVector<float>;

// The sims lie in a cube of side 20,000, of which a sphere of radius 3000 fills about 1.4 %. A
// search of 10,000 probes therefore finds around 140, and most of the time goes into rejecting
// sims.
constexpr double spread = 10000;
constexpr float radius = 3000;
// With every bit set, the type test lets through types 1 to 32 but is still carried out for each
// sim.
constexpr unsigned mask = 0xFFFFFFFF;

// The count of the set the package's native gives, the set freed as the
// script engine would.
unsigned CallForCount(KcPackage* p_package, KcScriptTask& task, const char* native,
                      std::initializer_list<KtQuillValue> cells)
{
    std::uint32_t index = 0;
    bool is_native = false;
    // A package that did not load, or one without the function, counts as nothing found, so a zero
    // here can mean a failed setup as well as an empty search.
    if (!p_package || !p_package->LookupFunction(KcString(native), index, is_native)) {
        return 0;
    }
    KcArgs args;
    // Cells go in as their raw unsigned member, floats included, so the list must follow the
    // native's parameter order and types; nothing converts them here.
    for (KtQuillValue cell : cells) {
        args.Add(cell.m_unsigned);
    }
    p_package->CallNative(index, args, &task);
    // The native hands back a handle, not a pointer. A handle that finds no set gives a null
    // pointer, which counts as 0 and is harmless to delete.
    KcScriptSet* p_set = KcScriptSet::Find(args.ReturnValue().m_handle);
    const unsigned found = p_set ? p_set->Set().Count() : 0;
    delete p_set;
    return found;
}

// Probes strewn about a centre at the origin, looking along +z.
class SearchWorld
{
public:
    explicit SearchWorld(unsigned count) : m_p_centre(new qiSim())
    {
        m_p_centre->SetType(qiSim::T_Fighter);
        m_world.PlaceSim(m_p_centre, tPosition(0, 0, 0));
        // The fixed seed puts the probes in the same places in each world of the same count, so
        // the native and plain runs search the same data.
        KcRandom random(7331);
        for (unsigned i = 0; i < count; ++i) {
            qiSim* sim = new qiSim();
            sim->SetType(qiSim::T_Probe);
            m_world.PlaceSim(sim, tPosition(random.Float(-spread, spread), random.Float(-spread, spread),
                                            random.Float(-spread, spread)));
        }
        KcRegistry::Instance().FinishInstanceRegistration();
        m_p_package = KcPackage::Load(KcString("qSim"));
    }
    ~SearchWorld()
    {
        if (m_p_package) {
            m_p_package->DecRefNoDelete();
        }
    }

    unsigned Call(const char* native, std::initializer_list<KtQuillValue> cells)
    {
        return CallForCount(m_p_package, m_task, native, cells);
    }

    // The same tests as the native, written out.
    template<class Keep>
    unsigned Plain(Keep keep)
    {
        // The ids are gathered in a set and wrapped in a script set below, because the native's
        // answer is a script set too and the cost of making one belongs on both sides.
        KcSet<unsigned> found;
        for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
            const qiSim* sim = KObjectCast<qiSim>(it.Current());
            // The centre itself is left out. Type t is tested against bit t - 1 of the mask, so
            // type 1 uses bit 0.
            if (sim && sim != m_p_centre && (mask & (1u << (sim->Type() - 1))) != 0) {
                // The difference is taken in double and narrowed to float afterwards, which keeps
                // precision for sims far from the origin.
                const tPosition d = sim->Position() - m_p_centre->Position();
                if (keep(tVector(float(d.x), float(d.y), float(d.z)))) {
                    found.Add(sim->ID());
                }
            }
        }
        KcScriptSet result(found);
        return result.Set().Count();
    }

    KtQuillValue Centre() const { return KtQuillValue::FromUnsigned(m_p_centre->ID()); }

private:
    KcWorld m_world;
    qiSim* m_p_centre;
    KcPackage* m_p_package = nullptr;
    KcScriptTask m_task;
};

// The box test rejects most sims on one comparison, before the dot product is needed. An offset of
// (2500, 2500, 0) passes the box but has a squared length of 12.5 million against 9 million, so it
// is dropped. The border itself counts as inside.
bool InRadius(const tVector& d)
{
    return std::fabs(d.x) <= radius && std::fabs(d.y) <= radius && std::fabs(d.z) <= radius &&
           d.Dot(d) <= radius * radius;
}

// Near radius 500, far radius 3000 at a length of 5000, along +z.
bool InCone(const tVector& d)
{
    // The radius grows by 2500 over 5000, a slope of 0.5, which puts the tip of the full cone at
    // 500 / 0.5 = 1000 behind the centre.
    static const float angle = std::atan(2500.0f / 5000.0f);
    static const float apex = -500.0f / std::tan(angle);
    if (d.z < 0 || d.z > 5000) {
        return false;
    }
    // Measured from the tip, a point is inside when the cosine of its angle to +z is at least that
    // of the cone. At z = 0, x = 400 gives 1000 / 1077 = 0.93 against a limit of 0.89 and is kept,
    // while x = 600 gives 0.86 and is not.
    tVector v(d.x, d.y, d.z - apex);
    const float length = v.Length();
    if (length >= 0.000001f) {
        v = v * (1.0f / length);
    }
    return v.z >= std::cos(angle);
}

void BM_SimsInRadiusNative(benchmark::State& state)
{
    SearchWorld world(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Call(
            "SimsInRadius", {world.Centre(), KtQuillValue::FromFloat(radius), KtQuillValue::FromUnsigned(mask)}));
    }
}
BENCHMARK(BM_SimsInRadiusNative)->Arg(1000)->Arg(10000);

void BM_SimsInRadiusPlain(benchmark::State& state)
{
    SearchWorld world(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Plain(&InRadius));
    }
}
BENCHMARK(BM_SimsInRadiusPlain)->Arg(1000)->Arg(10000);

void BM_SimsInConeNative(benchmark::State& state)
{
    SearchWorld world(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            world.Call("SimsInCone", {world.Centre(), KtQuillValue::FromFloat(500), KtQuillValue::FromFloat(3000),
                                      KtQuillValue::FromFloat(5000), KtQuillValue::FromUnsigned(mask)}));
    }
}
BENCHMARK(BM_SimsInConeNative)->Arg(1000)->Arg(10000);

void BM_SimsInConePlain(benchmark::State& state)
{
    SearchWorld world(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Plain(&InCone));
    }
}
BENCHMARK(BM_SimsInConePlain)->Arg(1000)->Arg(10000);
// Ships strewn about a station at the origin, in the active world, for the
// map entity package's search.
class EntityWorld
{
public:
    explicit EntityWorld(unsigned count) : m_p_station(new qcStation())
    {
        m_world.SetAsActiveWorld();
        m_world.PlaceSim(m_p_station, tPosition(0, 0, 0));
        KcRandom random(7331);
        for (unsigned i = 0; i < count; ++i) {
            m_world.PlaceSim(new qcShip(), tPosition(random.Float(-spread, spread), random.Float(-spread, spread),
                                                     random.Float(-spread, spread)));
        }
        KcRegistry::Instance().FinishInstanceRegistration();
        m_p_package = KcPackage::Load(KcString("qMapEntity"));
    }
    ~EntityWorld()
    {
        if (m_p_package) {
            m_p_package->DecRefNoDelete();
        }
    }

    unsigned Native()
    {
        return CallForCount(m_p_package, m_task, "ShipsInRadius",
                            {KtQuillValue::FromUnsigned(m_p_station->ID()), KtQuillValue::FromFloat(radius)});
    }
    // The same pass written out.
    unsigned Plain()
    {
        KcSet<unsigned> found;
        for (KcCompactArrayIterator<KiSim*> it = m_world.Sims(); !it.IsDone(); it.Next()) {
            const KiSim* sim = KObjectCast<qiThrusterSim>(it.Current());
            // The distance is compared by its full length in double and without a box test first,
            // and a ship exactly at the radius is left out, unlike in InRadius.
            if (sim && (sim->Position() - m_p_station->Position()).Length() < radius) {
                found.Add(sim->ID());
            }
        }
        KcScriptSet result(found);
        return result.Set().Count();
    }

private:
    KcWorld m_world;
    qcStation* m_p_station;
    KcPackage* m_p_package = nullptr;
    KcScriptTask m_task;
};

void BM_ShipsInRadiusOfEntityNative(benchmark::State& state)
{
    EntityWorld world(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Native());
    }
}
BENCHMARK(BM_ShipsInRadiusOfEntityNative)->Arg(1000)->Arg(10000);

void BM_ShipsInRadiusOfEntityPlain(benchmark::State& state)
{
    EntityWorld world(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.Plain());
    }
}
BENCHMARK(BM_ShipsInRadiusOfEntityPlain)->Arg(1000)->Arg(10000);

// A native's cost from bytecode against the same native called directly:
// main(n, sim) asks qSim.Type of the sim n times. 14 instructions a pass,
// the call among them.
constexpr int type_calls = 1000;
// Cells 0 and 1 hold n and the sim, and the reserved cell 2 the last answer. The operand pushed
// last is the left one, so LoadOne, Load 0, SubtractI gives n - 1. Store leaves its value on the
// stack, hence the Pop after it. EndTimeslice stops the task while the answer still lies on top,
// before Return could take the frame away.
const char* const type_loop = "package benchsimtype\n"
                              "export main\n"
                              "Reserve 1\n"
                              "loop:\n"
                              "LoadZero\nLoad 0\nGreaterI\nGoFalse done\n"
                              "Load 1\ncall qSim.Type 1\nStore 2\nPop\n"
                              "LoadOne\nLoad 0\nSubtractI\nStore 0\nPop\n"
                              "Goto loop\n"
                              "done:\n"
                              "Load 2\nEndTimeslice\nReturn\n";

class TypeCalls
{
public:
    // The world holds just the centre, whose type the calls ask for. The package file must be
    // written and its folder made a search path before the load by name.
    TypeCalls() : m_world(0)
    {
        m_folder.WriteBytes("packages/benchsimtype.pkg", AssembleQuillFile(type_loop));
        KcResourceManager::Instance().AddSearchPath(m_folder.Path().c_str());
        m_p_script = KcPackage::Load(KcString("benchsimtype"));
        m_p_sim = KcPackage::Load(KcString("qSim"));
        bool is_native = false;
        m_found = m_p_script && m_p_sim && m_p_sim->LookupFunction(KcString("Type"), m_type, is_native) && is_native;
    }
    ~TypeCalls()
    {
        for (KcPackage* p_package : {m_p_script, m_p_sim}) {
            if (p_package) {
                p_package->DecRefNoDelete();
            }
        }
    }
    bool Found() const { return m_found; }

    unsigned FromBytecode()
    {
        // A new task is started for each run, so its setup is spread over the 1000 calls. The
        // arguments become cells 0 and 1 of main, and the answer is read from the top of the
        // paused stack.
        KcScriptTask task;
        KcArgs args;
        args.AddInt(type_calls);
        args.Add(m_world.Centre().m_unsigned);
        if (!task.Start(m_p_script, 0, args)) {
            return 0;
        }
        task.Execute(0.0f, 0);
        return task.StackCell(task.StackDepth() - 1).m_unsigned;
    }
    unsigned Direct()
    {
        unsigned type = 0;
        for (int i = 0; i < type_calls; ++i) {
            // The arguments are rebuilt for each call, as the bytecode also pushes the sim anew.
            // The function index was looked up once in the constructor and is not part of the
            // time.
            KcArgs args;
            args.Add(m_world.Centre().m_unsigned);
            m_p_sim->CallNative(m_type, args, &m_task);
            type = args.ReturnValue().m_unsigned;
        }
        return type;
    }

private:
    KcTempFolder m_folder;
    SearchWorld m_world;
    KcPackage* m_p_script = nullptr;
    KcPackage* m_p_sim = nullptr;
    std::uint32_t m_type = 0;
    bool m_found = false;
    KcScriptTask m_task;
};

void BM_NativeFromBytecode(benchmark::State& state)
{
    TypeCalls calls;
    // Found must be tested first, as the other calls use both packages without a check. A zero is
    // refused because FromBytecode also gives 0 when the task does not start.
    if (!calls.Found() || calls.FromBytecode() != calls.Direct() || calls.Direct() == 0) {
        state.SkipWithError("the script did not load or its calls answer otherwise");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls.FromBytecode());
    }
    state.SetItemsProcessed(state.iterations() * type_calls);
}
BENCHMARK(BM_NativeFromBytecode);

void BM_NativeDirect(benchmark::State& state)
{
    TypeCalls calls;
    if (!calls.Found()) {
        state.SkipWithError("the sim package did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls.Direct());
    }
    state.SetItemsProcessed(state.iterations() * type_calls);
}
BENCHMARK(BM_NativeDirect);
}  // namespace
