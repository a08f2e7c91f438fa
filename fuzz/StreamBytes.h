/*
 * Writes the bytes to a temporary file, plays it through a filter graph into memory, checks the
 * reported position and removes the file.
 */
#pragma once

#include "platform/dsound/FilterGraph.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Plays arbitrary bytes as a stream file of the given extension (".wav" or
// ".mp3") through the stream player on the memory output, for a bounded
// number of blocks, rewinding once half-way.
inline void PlayStreamBytes(const uint8_t* data, size_t size, const char* extension)
{
    // Made on the first call and shared by later ones; the memory output is chosen before the
    // device is created.
    static dsound::Ref<dsound::Device> device = [] {
        dsound::Layer::UseMemoryOutput(true);
        dsound::Ref<dsound::Device> made;
        dsound::Device::Create(made);
        made->SetCooperativeLevel(&made, dsound::CooperativeLevel::Priority);
        return made;
    }();
    const std::string path = "/tmp/stream_fuzz_" + std::to_string(getpid()) + extension;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        // The graph, source and pin live in this inner block, so that they are gone before the
        // file is removed.
        dsound::Ref<dsound::FilterGraph> graph;
        dsound::FilterGraph::Create(graph);
        dsound::Ref<dsound::Filter> source;
        dsound::Ref<dsound::Pin> pin;
        // Bytes that cannot be opened or rendered are no failure; they only skip the playing.
        if (dsound::Succeeded(graph->AddSourceFilter(path, path, source)) &&
            dsound::Succeeded(source->FindPin("Output", pin)) && dsound::Succeeded(graph->Render(pin.Get()))) {
            graph->SetVolume(-600);
            graph->SetBalance(2500);
            graph->Run();
            dsound::MemoryBackend* memory = dsound::Layer::Memory();
            int64_t duration = 0, position = 0;
            for (int block = 0; block < 8; ++block) {
                memory->Render(2048);
                graph->GetCurrentPosition(position);
                graph->GetDuration(duration);
                // The position must stay between 0 and the duration, also after the rewind;
                // anything else stops the run.
                if (position > duration || position < 0) {
                    __builtin_trap();
                }
                // The rewind follows the fifth block, so the last three play from the start again.
                if (block == 4) {
                    graph->SetCurrentPosition(0);
                }
            }
            graph->StopWhenReady();
            memory->Render(16);
        }
    }
    std::remove(path.c_str());
}
