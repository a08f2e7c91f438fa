#pragma once

#include "platform/dsound/DirectSound.h"
#include "platform/dsound/StreamReader.h"

#include <condition_variable>
#include <string>
#include <vector>

// The stream player: a filter graph shaped after the calls a streamed sound
// makes. A source filter stands for a file; rendering its "Output" pin
// connects a decoder to the graph's audio renderer, a stream voice of the
// live sound device's mixer. Times are in units of 100 ns.
namespace dsound
{

enum class GraphState
{
    Stopped,
    Paused,
    Running
};

class Filter;
class StreamVoice;

class Pin : public RefCounted
{
public:
    Filter* Owner() const { return m_filter.Get(); }
    const std::string& Name() const { return m_name; }

private:
    friend class Filter;
    Pin(Ref<Filter> filter, std::string name) : m_filter(std::move(filter)), m_name(std::move(name)) {}

    Ref<Filter> m_filter;
    std::string m_name;
};

class Filter : public RefCounted
{
public:
    const std::string& Name() const { return m_name; }
    // The file a source filter reads; empty for the renderer.
    const std::string& File() const { return m_file; }
    Result FindPin(const std::string& name, Ref<Pin>& out);

private:
    friend class FilterGraph;
    Filter(std::string name, std::string file) : m_name(std::move(name)), m_file(std::move(file)) {}

    std::string m_name, m_file;
};

class FilterGraph : public RefCounted
{
public:
    // Fails when the layer is told to refuse graphs.
    static Result Create(Ref<FilterGraph>& out);

    // Graph building.
    Result AddSourceFilter(const std::string& file, const std::string& name, Ref<Filter>& out);
    Result AddFilter(Filter* filter, const std::string& name);
    Result RemoveFilter(Filter* filter);
    Result EnumFilters(std::vector<Ref<Filter>>& out) const;
    // Connects the source's file to the audio renderer (made on first use);
    // false when the file does not decode or there is no sound device.
    Result Render(Pin* pin);
    // Connects samples that come from no file (a stream of our own) to the
    // audio renderer, as Render does for a source's file.
    Result RenderStream(std::unique_ptr<StreamReader> reader);

    // Media control.
    Result Run();
    Result Pause();
    Result Stop();
    // Stops once the block under way has been mixed: until then the state is
    // in transition.
    Result StopWhenReady();
    // Intermediate while a transition is under way after waiting up to
    // timeout_ms for it (no wait without an output thread).
    Result GetState(unsigned timeout_ms, GraphState& state);

    // Media seeking.
    Result GetDuration(int64_t& duration) const;
    Result GetCurrentPosition(int64_t& position) const;
    Result GetStopPosition(int64_t& position) const;
    Result SetCurrentPosition(int64_t position);

    // Basic audio: volume -10000..0 and balance -10000..10000, in hundredths
    // of a decibel.
    Result SetVolume(int32_t volume);
    Result GetVolume(int32_t& volume) const;
    Result SetBalance(int32_t balance);
    Result GetBalance(int32_t& balance) const;

private:
    FilterGraph() = default;
    ~FilterGraph() override;
    bool Contains(const Filter* filter) const;
    Result Connect(std::unique_ptr<StreamReader> reader, const Filter* source);
    // The voice, with the mixer locked; null before a render.
    template<typename Action>
    auto WithVoice(Action action) const;

    std::vector<Ref<Filter>> m_filters;
    Ref<Filter> m_renderer;
    Ref<Device> m_device;
    StreamVoice* m_p_voice = nullptr;
    GraphState m_state = GraphState::Stopped;
    int32_t m_volume = 0, m_balance = 0;
};

}
