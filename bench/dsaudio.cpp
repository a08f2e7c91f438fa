// The sound device: mixing 10 ms of 26 buffered voices (resampled and placed in
// 3-D) with 4 streams, beside a plain sum of 30 arrays of 16-bit samples; and the
// device's tick over 1,000 silent looping sounds, which the round robin bounds.
#include "engine/app/SoundDevice.h"
#include "engine/resources/ResourceManager.h"
#include "platform/dsound/FilterGraph.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// At 44,100 frames a second, 10 ms is 441 frames; in stereo that makes 882 samples, the length of
// the arrays in PlainSumOf30Arrays.
constexpr unsigned frames_10ms = 441;

// A peak of 9,000 keeps one wave well inside 16 bits, yet thirty of them can reach 270,000, so a
// mix has to clip. A looped wave joins smoothly when it holds whole cycles: 440 Hz over 22,050
// frames at 22,050 a second gives exactly 440.
std::vector<int16_t> Sine(unsigned frames, double frequency, unsigned rate)
{
    std::vector<int16_t> samples(frames);
    for (unsigned i = 0; i < frames; ++i) {
        samples[i] = static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * frequency * i / rate));
    }
    return samples;
}

// A mono 16-bit WAV file.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, unsigned rate)
{
    // Writes the low byte first whatever the machine's own order: 44,100 is 0xAC44 and goes out in
    // four bytes as 44 AC 00 00.
    const auto word = [](std::FILE* f, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            std::fputc(static_cast<int>(v >> (8 * i) & 0xFF), f);
        }
    };
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::fputs("RIFF", f);
    // The RIFF size leaves out the 8 bytes up to its own end: 4 for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36. So 4,410 samples, 8,820 bytes of data, give
    // 8,856.
    word(f, 36 + data, 4);
    std::fputs("WAVEfmt ", f);
    word(f, 16, 4);
    word(f, 1, 2);
    word(f, 1, 2);
    word(f, rate, 4);
    word(f, rate * 2, 4);
    word(f, 2, 2);
    word(f, 16, 2);
    std::fputs("data", f);
    word(f, data, 4);
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
}

// The process number keeps two runs at the same time from writing over each other's files.
std::string TempName(const char* name)
{
    return "/tmp/bench_dsaudio_" + std::to_string(getpid()) + "_" + name;
}

void MixVoicesAndStreams(benchmark::State& state)
{
    using namespace dsound;
    // Memory output is chosen before the device is created, so that the loop can ask for each 10
    // ms itself through Layer::Memory() and isn't held to the pace of a sound card.
    Layer::UseMemoryOutput(true);
    Ref<Device> device;
    Device::Create(device);
    device->SetCooperativeLevel(&device, CooperativeLevel::Priority);
    const std::vector<int16_t> samples = Sine(22050, 440.0, 22050);
    const WaveFormat format{format_pcm, 1, 22050, 44100, 2, 16, 0};
    BufferDesc desc;
    desc.flags = buffer_ctrl_3d | buffer_ctrl_volume | buffer_ctrl_frequency | buffer_mute_3d_at_max_distance;
    desc.buffer_bytes = static_cast<uint32_t>(samples.size() * 2);
    desc.format = &format;
    std::vector<Ref<SoundBuffer>> voices;
    for (int i = 0; i < 26; ++i) {
        Ref<SoundBuffer> buffer;
        device->CreateSoundBuffer(desc, buffer);
        void *part1 = nullptr, *part2 = nullptr;
        uint32_t bytes1 = 0, bytes2 = 0;
        // The lock starts at offset 0 and takes the entire buffer, so the first part covers all
        // 44,100 bytes and the copy needs no second part.
        buffer->Lock(0, 0, &part1, &bytes1, &part2, &bytes2, lock_entire_buffer);
        std::copy(samples.begin(), samples.end(), static_cast<int16_t*>(part1));
        buffer->Unlock(part1, bytes1, part2, bytes2);
        Ref<Buffer3D> placed;
        buffer->Get3D(placed);
        placed->SetPosition({static_cast<float>(i % 5) - 2.0f, 0.0f, 3.0f + static_cast<float>(i)}, Apply::Immediate);
        placed->SetVelocity({0.0f, 0.0f, -5.0f}, Apply::Immediate);
        // The rates run from 20,000 to 32,500, so no voice matches 44,100 and the mixer has to
        // resample all 26.
        buffer->SetFrequency(20000 + 500 * static_cast<uint32_t>(i));
        buffer->Play(0, play_looping);
        voices.push_back(buffer);
    }
    const std::string file = TempName("stream.wav");
    WriteWav(file, Sine(44100 * 20, 220.0, 44100), 44100);
    std::vector<Ref<FilterGraph>> streams;
    for (int i = 0; i < 4; ++i) {
        Ref<FilterGraph> graph;
        FilterGraph::Create(graph);
        Ref<Filter> source;
        Ref<Pin> pin;
        graph->AddSourceFilter(file, file, source);
        source->FindPin("Output", pin);
        graph->Render(pin.Get());
        graph->Run();
        streams.push_back(graph);
    }
    MemoryBackend* memory = Layer::Memory();
    unsigned rendered = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memory->Render(frames_10ms).data());
        // Back to the start before the streams run out.
        if ((rendered += frames_10ms) > 44100 * 15) {
            // 1,500 renders make 661,500 frames, which is not yet over the limit; the next one
            // brings the rewind, with nearly 5 of the file's 20 seconds to spare. The clock stops
            // so that seeking isn't counted as mixing.
            state.PauseTiming();
            for (const Ref<FilterGraph>& graph : streams) {
                graph->SetCurrentPosition(0);
            }
            rendered = 0;
            state.ResumeTiming();
        }
    }
    // The streams are released before their file is removed, and the voices before the device that
    // made them. The layer is reset last, when nothing here uses it any more.
    streams.clear();
    voices.clear();
    device = Ref<Device>();
    std::remove(file.c_str());
    Layer::Reset();
}
BENCHMARK(MixVoicesAndStreams);

// The reference: 30 arrays of 10 ms of 16-bit stereo summed in 32 bits and clipped.
void PlainSumOf30Arrays(benchmark::State& state)
{
    std::vector<std::vector<int16_t>> arrays;
    for (int i = 0; i < 30; ++i) {
        std::vector<int16_t> stereo = Sine(2 * frames_10ms, 300.0 + i, 44100);
        arrays.push_back(stereo);
    }
    // Thirty peaks of 9,000 would overflow 16 bits, hence the wider sum. Both buffers are made
    // before the loop, so their allocation isn't timed.
    std::vector<int32_t> sum(2 * frames_10ms);
    std::vector<int16_t> out(2 * frames_10ms);
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0);
        for (const std::vector<int16_t>& array : arrays) {
            for (size_t k = 0; k < sum.size(); ++k) {
                sum[k] += array[k];
            }
        }
        for (size_t k = 0; k < sum.size(); ++k) {
            out[k] = static_cast<int16_t>(std::clamp(sum[k], -32768, 32767));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainSumOf30Arrays);

// state.range(0) silent looping sounds: 16 hold the loop voices, the rest wait.
void TickWithSilentLoops(benchmark::State& state)
{
    const std::string folder = TempName("folder");
    std::string made = "mkdir -p " + folder;
    if (std::system(made.c_str()) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    WriteWav(folder + "/hum.wav", Sine(4410, 100.0, 44100), 44100);
    KcResourceManager::Instance().AddSearchPath(KcString(folder.c_str()));
    KcResourceManager::Instance().Initialise();
    dsound::Layer::UseMemoryOutput(true);
    int window = 0;
    // The chain stops at the first step that fails, so Restore runs only on a device that was
    // created and initialised. The local integer merely gives Initialise an address to take as its
    // window.
    if (!KiSoundDevice::Create("dsaudio.kcSoundDeviceDA") || !KiSoundDevice::Instance()->Initialise(&window) ||
        !KiSoundDevice::Instance()->Restore()) {
        state.SkipWithError("no device");
        return;
    }
    KiSoundDevice& device = *KiSoundDevice::Instance();
    std::vector<KiSound*> sounds;
    for (int64_t i = 0; i < state.range(0); ++i) {
        KiSound* sound = device.CreateSound(KiSound::K_2D, KcString("sound:/hum"), KiSound::C_Effects);
        sound->SetVolume(0.0f);
        sound->Play(1);
        sounds.push_back(sound);
    }
    for (auto _ : state) {
        device.Tick();
    }
    // The sounds belong to this function and are deleted while the device that made them still
    // exists.
    for (KiSound* sound : sounds) {
        delete sound;
    }
    KiSoundDevice::Destroy();
    KcResourceManager::Instance().Terminate();
    dsound::Layer::Reset();
    std::system(("rm -rf " + folder).c_str());
}
// With 16 loop voices, 20 sounds leave 4 waiting and 1,000 leave 984, so the two times show how
// far a tick depends on the number waiting.
BENCHMARK(TickWithSilentLoops)->Arg(20)->Arg(1000);

}
