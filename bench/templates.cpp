/*
 * Times filling an object's members from INI values, and applying modifiers to them and taking
 * them off again. The property table of BenchTemplated links each key to a member, and the
 * benchmarks pass sections holding those keys to the object's read calls. The INI data is built in
 * memory before each timed loop, so no file access is measured.
 */
#include <benchmark/benchmark.h>

#include "engine/resources/INIFile.h"
#include "engine/utils/Object.h"

// A class shaped like a small sim template: a few scalars, a vector, a colour
// and an array.
class BenchTemplated : public KcObject
{
    KM_DECLARE_CLASS(BenchTemplated);
    KM_DECLARE_PROPERTIES()

    int m_hit_points = 100;
    float m_mass = 1.0f;
    float m_thrust = 1.0f;
    bool m_armed = false;
    KcString m_model;
    KcGenericVector<float> m_extent{1.0f, 1.0f, 1.0f};
    KcColour m_tint;
    KcArray<int> m_hard_points;
};

KM_DEFINE_CLASS(BenchTemplated, KcObject);
// Each row ties a member to its key and value type. The type has to match the member's
// declaration, and the key has to match the one MakeTemplate sets, so a renamed key must change in
// both places.
KM_BEGIN_PROPERTIES(BenchTemplated)
KM_PROPERTY(BenchTemplated, m_hit_points, "hit_points", KtInt, 3),
    KM_PROPERTY(BenchTemplated, m_mass, "mass", KtFloat, 3),
    KM_PROPERTY(BenchTemplated, m_thrust, "thrust", KtFloat, 3),
    KM_PROPERTY(BenchTemplated, m_armed, "armed", KtBool, 3),
    KM_PROPERTY(BenchTemplated, m_model, "model", KtString, 3),
    KM_PROPERTY(BenchTemplated, m_extent, "extent", KtVector, 3),
    KM_PROPERTY(BenchTemplated, m_tint, "tint", KtColour, 3),
    KM_PROPERTY(BenchTemplated, m_hard_points, "hard_points", KtIntArray, 3),
    KM_END_PROPERTIES(BenchTemplated, KcObject);

namespace
{
const char* const section = "Properties";

KcINIFile MakeTemplate()
{
    KcINIFile ini;
    ini.SetValue(section, "hit_points", "250");
    ini.SetValue(section, "mass", "12.5");
    ini.SetValue(section, "thrust", "400");
    ini.SetValue(section, "armed", "1");
    ini.SetValue(section, "model", "lwo:/ships/fighter");
    ini.SetValue(section, "extent", "(2,1,4)");
    ini.SetValue(section, "tint", "(0.5,0.5,1)");
    // Array elements are set one by one through an index: elements 0 to 3 get the values 0 to 3.
    for (unsigned i = 0; i < 4; ++i)
        ini.SetValue(section, "hard_points", i, static_cast<int>(i));
    return ini;
}

void ReadProperties(benchmark::State& state)
{
    const KcINIFile ini = MakeTemplate();
    BenchTemplated object;
    for (auto _ : state) {
        object.ReadProperties(ini, section);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadProperties);

void ReadAndRemoveModifiers(benchmark::State& state)
{
    KcINIFile ini;
    ini.SetValue(section, "hit_points", "*2");
    ini.SetValue(section, "mass", "+1.5");
    ini.SetValue(section, "thrust", "/4");
    BenchTemplated object;
    for (auto _ : state) {
        object.ReadModifiers(ini, section);
        // Undoes the modifiers before the next pass, so that they do not pile up on the reused
        // object. With the default of 100 hit points, "*2" gives 200 and removal brings back 100;
        // left in place, it would give 400 on the second pass. One reported item is therefore both
        // calls together.
        object.RemoveModifiers(ini, section);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadAndRemoveModifiers);
}  // namespace
