/*
 * Measures storing and loading through the two archive kinds: one small update through
 * KcBitArchive, and an array of 10000 mixed values through KcFileArchive over a memory file. The
 * same Serialise call serves both directions, the archive's mode deciding whether fields are
 * written or filled in. The load benchmarks therefore first store their data outside the timed
 * loop, then read those bytes back on each pass. Throughput is reported from the stored size.
 */
#include <benchmark/benchmark.h>

#include "engine/resources/MemoryFile.h"
#include "engine/utils/BitArchive.h"
#include "engine/utils/FileArchive.h"
#include "engine/utils/Value.h"

namespace
{
// What a sim update carries: flag bits, an id, a time stamp, position,
// velocity and angular velocity vectors and an orientation.
struct SimUpdate
{
    bool flags[4] = {true, false, true, true};
    unsigned id = 0x01000005;
    float time = 12.5f;
    KcGenericVector<float> position{1.0f, 2.0f, 3.0f};
    KcGenericVector<float> velocity{-4.0f, 0.5f, 9.0f};
    KcGenericVector<float> spin{0.0f, 0.1f, 0.2f};
    float orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};

    // Runs for storing and loading alike, so the order here is the packet layout: both sides must
    // visit the fields in the same sequence. Fields are visited by reference or pointer because a
    // load writes into them.
    void Serialise(KcBitArchive& archive)
    {
        for (bool& flag : flags) {
            archive.SerialiseBit(flag);
        }
        archive << id << time;
        for (KcGenericVector<float>* v : {&position, &velocity, &spin}) {
            archive << v->x << v->y << v->z;
        }
        for (float& f : orientation) {
            archive << f;
        }
    }
};

void BitArchiveStoreSimUpdate(benchmark::State& state)
{
    SimUpdate update;
    KcBitArchive archive(KcArchive::Store);
    for (auto _ : state) {
        // Starts the packet afresh; each pass then stores the same fields, which lets the size
        // after the last pass stand for all of them in the byte total.
        archive.Reset();
        update.Serialise(archive);
        benchmark::DoNotOptimize(archive.Bytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.ByteCount()));
}
BENCHMARK(BitArchiveStoreSimUpdate);

void BitArchiveLoadSimUpdate(benchmark::State& state)
{
    SimUpdate update;
    KcBitArchive packet(KcArchive::Store);
    update.Serialise(packet);
    KcBitArchive archive(KcArchive::Load);
    // The bits are handed over once, before timing; each pass relies on Reset to return to their
    // start.
    archive.SetBits(packet.Bytes(), packet.BitCount());
    SimUpdate loaded;
    for (auto _ : state) {
        archive.Reset();
        loaded.Serialise(archive);
        benchmark::DoNotOptimize(loaded.time);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.ByteCount()));
}
BENCHMARK(BitArchiveLoadSimUpdate);

// Integers, floats, vectors and short strings in turn.
KcArray<KcValue> MakeValues(unsigned count)
{
    KcArray<KcValue> values;
    for (unsigned i = 0; i < count; ++i) {
        // For example, 4 gives the integer 4, 5 gives 2.5, 6 a vector and 7 a string; 10000 values
        // hold 2500 of each kind.
        switch (i % 4) {
        case 0: values.Add(KcValue(static_cast<int>(i))); break;
        case 1: values.Add(KcValue(i * 0.5f)); break;
        case 2: values.Add(KcValue(KcGenericVector<float>(1.0f, 2.0f, 3.0f))); break;
        default: values.Add(KcValue(KcString("value"))); break;
        }
    }
    return values;
}

void FileArchiveStoreValues(benchmark::State& state)
{
    KcArray<KcValue> values = MakeValues(10000);
    unsigned size = 0;
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(nullptr, KiFile::mode_write, 0, false);
        KcFileArchive archive(&file, KcArchive::Store);
        values.Serialise(archive);
        // Read inside the loop because the file is destroyed at the end of each pass.
        size = file.Size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(FileArchiveStoreValues);

// The stored bytes of the values, for loading.
class cStoredValues : public KcMemoryFile
{
public:
    // Takes a non-const array because Serialise can also load into it.
    explicit cStoredValues(KcArray<KcValue>& values)
    {
        Open(nullptr, KiFile::mode_write, 0, false);
        KcFileArchive archive(this, KcArchive::Store);
        values.Serialise(archive);
    }
    const unsigned char* Content() const { return Buffer(); }
};

void FileArchiveLoadValues(benchmark::State& state)
{
    KcArray<KcValue> values = MakeValues(10000);
    // Declared outside the loop so that its buffer outlives every file opened on it below.
    const cStoredValues stored(values);
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(const_cast<unsigned char*>(stored.Content()), KiFile::mode_read, stored.Size(), false);
        KcFileArchive archive(&file, KcArchive::Load);
        KcArray<KcValue> loaded;
        loaded.Serialise(archive);
        benchmark::DoNotOptimize(loaded.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.Size()));
}
BENCHMARK(FileArchiveLoadValues);
}  // namespace
