// Loading a generated 10 MB TMO2 model with morph targets and frames against
// a raw read of the same bytes, and evaluating cached channel expressions
// against reading the raw channel values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/Model.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/MemoryFile.h"
#include "engine/utils/Map.h"
#include "support/RecordingGraphicsDevice.h"

namespace
{
constexpr unsigned surfaces = 8;
// Vertices take 8 * 12000 * 32 bytes, about 3.1 MB; the morph deltas, 24 bytes a vertex for 3
// targets, about 6.9 MB; the indices another 0.2 MB.
constexpr unsigned vertices_per_surface = 12000;  // 8 floats each: about 10 MB in all
constexpr unsigned targets = 3;
// Both channel benchmarks do this many reads per iteration, so their times compare directly.
constexpr unsigned evaluations = 10000;

// Appends the highest byte first, whatever the byte order of the machine; the cast keeps the low 8
// bits of each shift.
void Big32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

void BigFloat(std::string& out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Big32(out, bits);
}

// Copies the value's bytes as they lie in memory. Vertices, indices and deltas are written this
// way, while the header fields and the frame data go through the big-endian helpers.
template<class T>
void Little(std::string& out, T value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);  // this machine is little-endian
    out.append(bytes, sizeof value);
}

// The stored size is that of the data alone. Odd data is followed by a zero byte that the size
// leaves out: 21 bytes are stored as size 21 and take up 22.
void Chunk(std::string& out, const char* id, const std::string& data)
{
    out.append(id, 4);
    Big32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2)
        out += '\0';
}

// Builds the body first, because the size after "FORM" must be known before the body is appended.
// That size counts the "TMO2" tag as well as the chunks. The data string is reused, so each chunk
// starts by assigning or clearing it.
std::string ModelFile()
{
    std::string body = "TMO2", data;
    Big32(data, 1);
    Big32(data, surfaces);
    Big32(data, 1);
    // The terminator is added by hand, since a std::string made from a literal stops before it.
    data += std::string("Hull.iff") + '\0';
    Chunk(body, "OHDR", data);
    for (unsigned s = 0; s < surfaces; ++s) {
        data = std::string(1, '\0');
        for (float f : {1.0f - s * 0.1f, 1.0f, 1.0f, 1.0f})
            BigFloat(data, f);
        // The first layer alone gets 1.0 and a count of 1; the other two are written as zeros.
        for (unsigned layer = 0; layer < 3; ++layer) {
            BigFloat(data, layer == 0 ? 1.0f : 0.0f);
            Big32(data, layer == 0 ? 1 : 0);
            Big32(data, 0);
        }
        data += '\0';
        Big32(data, vertices_per_surface);
        Big32(data, 0);
        Chunk(body, "SHDR", data);
        data.clear();
        for (unsigned v = 0; v < vertices_per_surface; ++v)
            for (float f : {float(v % 200), float(v / 200), float(s), 0.0f, 0.0f, 1.0f, v * 0.01f, s * 0.1f})
                Little(data, f);
        Chunk(body, "VERT", data);
        data = std::string(2, '\0');
        // Steps through whole triangles: 12000 vertices give 4000 of them, the last using 11997 to
        // 11999, which fits the 16-bit index.
        for (unsigned t = 0; t + 2 < vertices_per_surface; t += 3)
            for (unsigned i = 0; i < 3; ++i)
                Little(data, static_cast<std::uint16_t>(t + i));
        Chunk(body, "INDX", data);
    }
    // One chunk for each target and surface, with all the surfaces of a target together. Each
    // vertex gets six floats, of which the third alone is not zero: 0.5, 1.0 and 1.5 for the three
    // targets.
    for (unsigned t = 0; t < targets; ++t) {
        for (unsigned s = 0; s < surfaces; ++s) {
            data = std::string(8, '\0');
            for (unsigned v = 0; v < vertices_per_surface; ++v)
                for (unsigned i = 0; i < 6; ++i)
                    Little(data, i == 2 ? 0.5f * (t + 1) : 0.0f);
            Chunk(body, "DELT", data);
        }
    }
    data.clear();
    Big32(data, 50);
    Big32(data, targets);
    for (unsigned c = 0; c < targets; ++c) {
        // Each channel gets 50 keys at 0, 2, 4 up to 98, whose last value switches between 0 and
        // 1, so neighbouring keys differ.
        for (unsigned k = 0; k < 50; ++k) {
            Big32(data, c);
            data += std::string("Morph") + '\0';
            Big32(data, k * 2);
            data += '\1';
            for (float f : {0.0f, 0.0f, 0.0f, k % 2 ? 1.0f : 0.0f})
                BigFloat(data, f);
        }
    }
    Chunk(body, "FRAM", data);
    std::string file = "FORM";
    Big32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// Built on the first call and kept, so that generating the model is not repeated. The benchmarks
// take their own copies, as they pass a writable pointer to Open().
const std::string& File()
{
    static const std::string file = ModelFile();
    return file;
}

// The recording surface works out its blended mesh, bounds and mean normal
// whenever its radius is read after a change: at load that blends every
// vertex with every target, which a device's own surface leaves to the first
// draw. This one measures its radius as a device does, over the base
// positions in one pass, so that the load is timed as the engine meets it.
class KcBenchSurface : public KcRecordingSurface
{
public:
    void SetGeometry(unsigned vertex_count, const void* vertices, const cVertexDeclaration& declaration,
                     unsigned index_count, const unsigned short* indices) override
    {
        // The base class still records the geometry; the radius below is worked out in addition to
        // that.
        KcRecordingSurface::SetGeometry(vertex_count, vertices, declaration, index_count, indices);
        // The stride is counted in floats, as p is stepped in floats. With fewer than three to a
        // vertex there is no full position, the loop does not run and the radius becomes 0.
        const unsigned stride = declaration.Size() / sizeof(float);
        const auto* p = static_cast<const float*>(vertices);
        float largest = 0.0f;
        for (unsigned v = 0; stride >= 3 && v < vertex_count; ++v, p += stride)
            largest = std::max(largest, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Squared lengths are compared in the loop and one root is taken at the end. For the last
        // generated surface the farthest vertex is (199, 59, 7), a radius of about 207.7.
        m_radius = std::sqrt(largest);
    }
    float Radius() override { return m_radius; }

private:
    float m_radius = 0.0f;
};

class KcBenchModelDevice : public KcRecordingGraphicsDevice
{
    KM_DECLARE_CLASS(KcBenchModelDevice);

public:
    KiSurface* CreateSurface() override { return new KcBenchSurface; }
};
KM_DEFINE_CLASS(KcBenchModelDevice, KcRecordingGraphicsDevice);

// Creation is tried once, on the first call, and its result is kept: after a failure later calls
// return null without trying again.
KiGraphicsDevice* Device()
{
    static KiGraphicsDevice* device =
        KiGraphicsDevice::Create(KcBenchModelDevice::StaticClassName()) ? KiGraphicsDevice::Instance() : nullptr;
    return device;
}

void BM_LoadModel(benchmark::State& state)
{
    // Called for its effect, not its result: the device has to be there before the model is
    // loaded.
    Device();
    std::string bytes = File();
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
        KcModel model;
        model.SetName("model:/models/bench");
        if (!model.Load(&file) || model.Surfaces().Count() != surfaces)
            state.SkipWithError("the model did not load");
        benchmark::DoNotOptimize(model.Radius());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

// The reference: reading the same bytes from the memory file into a buffer.
void BM_ReadModelBytes(benchmark::State& state)
{
    std::string bytes = File();
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        KcMemoryFile file;
        file.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
        file.Read(copy.data(), static_cast<unsigned>(copy.size()));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadModelBytes)->Unit(benchmark::kMillisecond);

// The channels sit on the root while the benchmarks ask the leaf, so a read has to find its value
// on the parent.
struct sTree
{
    KcSceneNode m_root;
    KcSceneNode* m_leaf = new KcSceneNode;
    sTree()
    {
        m_root.AddChannel("pulse1", 0.5f);
        m_root.AddChannel("speed", -0.25f);
        m_root.AddChild(m_leaf);
    }
};

void BM_EvaluateChannels(benchmark::State& state)
{
    sTree tree;
    const char* descriptions[] = {"pulse1", "pulse1?+ speed?a", "speed?-o(2)", "pulse1 speed?s(1)"};
    std::vector<KcChannelEvaluator> evaluators(evaluations);
    // Expressions are set before the timed loop, which leaves evaluation alone to be measured.
    // Each of the four descriptions goes to 2500 evaluators.
    for (unsigned i = 0; i < evaluations; ++i)
        evaluators[i].SetChannel(descriptions[i % 4]);
    for (auto _ : state) {
        float sum = 0;
        for (KcChannelEvaluator& evaluator : evaluators)
            sum += evaluator.Evaluate(tree.m_leaf);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateChannels);

// The reference: looking up each raw channel value a description names.
void BM_ReadChannelValues(benchmark::State& state)
{
    sTree tree;
    // The keys are made ahead of the loop, so that building them is not counted as lookup time.
    const KcMapKey<KcString> keys[] = {KcMapKey<KcString>(KcString("pulse1")), KcMapKey<KcString>(KcString("speed"))};
    for (auto _ : state) {
        float sum = 0;
        for (unsigned i = 0; i < evaluations; ++i)
            sum += tree.m_leaf->ChannelValue(keys[i % 2]);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadChannelValues);
}  // namespace
