/*
 * Plays a decoded audio stream as one voice of the live device's mixer, controlled through a small
 * graph of filters. Rendering opens a reader for a source file and hands it to a StreamVoice,
 * which is made at the first successful connection. Run adds that voice to the mixer, whose render
 * calls then pull decoded blocks through it; Pause and Stop take it out again but keep its place
 * in the stream. The voice also writes the graph's state, so while it is in the mixer both are
 * changed under the mixer lock, which WithVoice takes.
 */
#include "platform/dsound/FilterGraph.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace dsound
{

namespace
{

constexpr uint32_t block_frames = 4096;
constexpr int64_t units_per_second = 10000000;

// The suffix must be given in lower case, as the text's characters alone are folded: "A.WAV"
// matches ".wav".
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    if (text.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        // The cast matters for characters above 127: a plain char may be negative there, which
        // tolower does not accept.
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) {
            return false;
        }
    }
    return true;
}

// The extension alone picks the decoder. Other names give null, which Connect turns into
// CannotRender.
std::unique_ptr<StreamReader> OpenReader(const std::string& file)
{
    if (EndsWith(file, ".wav")) {
        return OpenWavReader(file);
    }
    if (EndsWith(file, ".mp3")) {
        return OpenMp3Reader(file);
    }
    return nullptr;
}

}

// The audio renderer's voice: decodes a block at a time and mixes it like a
// buffer, keeping the last frame of each block to interpolate into the next.
class StreamVoice : public Voice
{
public:
    explicit StreamVoice(GraphState& state) : m_state(state) {}

    void Connect(std::unique_ptr<StreamReader> reader, const Filter* source)
    {
        m_reader = std::move(reader);
        m_p_source = source;
        Restart(0);
    }
    bool IsConnectedTo(const Filter* filter) const { return m_reader && m_p_source == filter; }
    void Disconnect() { Connect(nullptr, nullptr); }
    bool Connected() const { return m_reader != nullptr; }

    // Makes the given frame the new origin and drops what was decoded. The empty window forces a
    // Refill in the next Mix, so no old samples are heard. Without a reader it just resets the
    // fields, as Disconnect needs.
    bool Restart(uint64_t frame)
    {
        m_window.clear();
        m_base = frame;
        m_pos = 0.0;
        m_eof = m_ended = false;
        return !m_reader || m_reader->Seek(frame);
    }

    uint64_t Frames() const { return m_reader ? m_reader->Frames() : 0; }
    uint32_t Rate() const { return m_reader ? m_reader->Rate() : 0; }
    // The position can step past the last frame while the end is played out, so it is capped at
    // the stream's length.
    uint64_t Position() const { return m_ended ? Frames() : std::min(Frames(), m_base + static_cast<uint64_t>(m_pos)); }

    // Runs inside Mixer::Render with the mixer lock held, which is why it may write the graph's
    // state. Returning false makes the mixer drop the voice.
    bool Mix(int32_t* out, unsigned frames, const ListenerState&) override
    {
        // Carries out StopWhenReady: the state changes here, and a GetState that is waiting wakes
        // up.
        if (m_stopping) {
            m_state = GraphState::Stopped;
            m_stopping = false;
            m_settled.notify_all();
            return false;
        }
        // A finished or disconnected voice stays in the mixer and adds nothing. The graph thus
        // remains Running, and a seek or a new connection is heard without another Run.
        if (!m_reader || m_ended) {
            return true;
        }
        const float volume = GainOfMillibels(m_volume);
        Gains gains = PanGains(m_balance);
        gains.left *= volume;
        gains.right *= volume;
        // Source frames to advance per output frame: a 22050 Hz stream gives 0.5.
        const double step = static_cast<double>(m_reader->Rate()) / output_rate;
        unsigned done = 0;
        while (done < frames && !m_ended) {
            // Built anew in each pass, because Refill resizes the window and may move its data.
            const SourceView view{reinterpret_cast<const uint8_t*>(m_window.data()), WindowFrames(),
                                  m_reader->Channels(), 16};
            // While more may follow, mixing stops at the window's last frame, whose successor is
            // not decoded yet. After the end of the stream that frame is held instead, so that it
            // is still heard.
            done += MixSource(view, m_pos, step, gains, m_eof ? SourceEnd::Hold : SourceEnd::Refill, out + 2 * done,
                              frames - done);
            // Too few frames means the window is used up: either the stream is over or the next
            // block is due.
            if (done < frames) {
                if (m_eof) {
                    m_ended = true;
                } else {
                    Refill();
                }
            }
        }
        return true;
    }

    int32_t m_volume = 0, m_balance = 0;
    bool m_stopping = false;
    // Waited on with the mixer's mutex in GetState; signalled when m_stopping is cleared by Mix or
    // Stop.
    std::condition_variable m_settled;

private:
    uint32_t WindowFrames() const
    {
        return m_reader ? static_cast<uint32_t>(m_window.size() / m_reader->Channels()) : 0;
    }

    // The next block after the last frame of the one before.
    void Refill()
    {
        const uint16_t channels = m_reader->Channels();
        const uint32_t old_frames = WindowFrames();
        const uint32_t kept = old_frames ? 1 : 0;
        // Mixing stopped at or after the last frame, so the position stays at zero or above once
        // rebased. With 4096 frames and a position of 4095.25, frame 4095 becomes frame 0, m_base
        // grows by 4095 and the position becomes 0.25.
        if (old_frames) {
            m_window.erase(m_window.begin(), m_window.end() - channels);
            m_base += old_frames - 1;
            m_pos -= old_frames - 1;
        }
        m_window.resize(static_cast<size_t>(kept + block_frames) * channels);
        // The reader may deliver less than a full block; the window is then cut to what came. Zero
        // frames alone counts as the end of the stream.
        const uint32_t got = m_reader->Read(m_window.data() + kept * channels, block_frames);
        m_window.resize(static_cast<size_t>(kept + got) * channels);
        if (got == 0) {
            m_eof = true;
            // Nothing was kept and nothing came, as after a seek to the very end, so there is no
            // last frame to hold.
            if (m_window.empty()) {
                m_ended = true;
            }
        }
    }

    // Refers to the graph's own m_state; the graph deletes the voice, so the reference stays
    // valid.
    GraphState& m_state;
    std::unique_ptr<StreamReader> m_reader;
    const Filter* m_p_source = nullptr;
    std::vector<int16_t> m_window;
    // Stream frame number of the window's first frame; m_pos counts on from there, in frames with
    // a fraction.
    uint64_t m_base = 0;
    double m_pos = 0.0;
    bool m_eof = false, m_ended = false;

    friend class FilterGraph;
};

// Pins are made on request and hold a reference to their filter. A filter without a file, such as
// the renderer, has none.
Result Filter::FindPin(const std::string& name, Ref<Pin>& out)
{
    if (m_file.empty() || name != "Output") {
        return Result::PinNotFound;
    }
    out = Ref<Pin>(new Pin(Ref<Filter>::Share(this), name));
    return Result::Ok;
}

Result FilterGraph::Create(Ref<FilterGraph>& out)
{
    if (Layer::GraphCreationFails()) {
        return Result::NoInterface;
    }
    out = Ref<FilterGraph>(new FilterGraph());
    return Result::Ok;
}

FilterGraph::~FilterGraph()
{
    if (m_p_voice) {
        {
            // Once Remove returns under the lock, no Mix call is running and none can follow, so
            // the voice can be deleted.
            std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
            m_device->GetMixer().Remove(m_p_voice);
        }
        delete m_p_voice;
    }
}

template<typename Action>
auto FilterGraph::WithVoice(Action action) const
{
    // Without a voice there may be no device either, so there is no mixer to lock; the action then
    // updates the graph's own fields alone.
    if (!m_p_voice) {
        return action(static_cast<StreamVoice*>(nullptr));
    }
    // The mutex is not recursive: an action must not call anything that locks it again.
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    return action(m_p_voice);
}

bool FilterGraph::Contains(const Filter* filter) const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Ref<Filter>& f) { return f.Get() == filter; });
}

// Opening the file merely proves that it can be read; whether it decodes shows at Render.
Result FilterGraph::AddSourceFilter(const std::string& file, const std::string& name, Ref<Filter>& out)
{
    std::FILE* probe = std::fopen(file.c_str(), "rb");
    if (!probe) {
        return Result::FileNotFound;
    }
    std::fclose(probe);
    Ref<Filter> filter(new Filter(name, file));
    m_filters.push_back(filter);
    out = filter;
    return Result::Ok;
}

// Takes the filter under a new name, replacing the one it had. Null and filters already in the
// graph are refused.
Result FilterGraph::AddFilter(Filter* filter, const std::string& name)
{
    if (!filter || Contains(filter)) {
        return Result::InvalidParam;
    }
    filter->m_name = name;
    m_filters.push_back(Ref<Filter>::Share(filter));
    return Result::Ok;
}

Result FilterGraph::RemoveFilter(Filter* filter)
{
    if (!Contains(filter)) {
        return Result::InvalidParam;
    }
    // Taking a filter out breaks its connections.
    WithVoice([&](StreamVoice* voice) {
        // Removing either end breaks the connection. A stream from RenderStream has no source
        // filter, so for it just the renderer counts.
        if (voice && (voice->IsConnectedTo(filter) || filter == m_renderer.Get())) {
            voice->Disconnect();
        }
        return 0;
    });
    // Contains has succeeded above, so find_if cannot return end here.
    m_filters.erase(
        std::find_if(m_filters.begin(), m_filters.end(), [&](const Ref<Filter>& f) { return f.Get() == filter; }));
    return Result::Ok;
}

// Hands out a copy in the order of adding, including the renderer once something was rendered.
Result FilterGraph::EnumFilters(std::vector<Ref<Filter>>& out) const
{
    out = m_filters;
    return Result::Ok;
}

Result FilterGraph::Render(Pin* pin)
{
    if (!pin || !Contains(pin->Owner()) || pin->Owner()->File().empty()) {
        return Result::InvalidParam;
    }
    return Connect(OpenReader(pin->Owner()->File()), pin->Owner());
}

Result FilterGraph::RenderStream(std::unique_ptr<StreamReader> reader)
{
    return Connect(std::move(reader), nullptr);
}

// Replaces whatever was connected and starts at frame 0. It does not start playback by itself,
// since the voice enters the mixer in Run.
Result FilterGraph::Connect(std::unique_ptr<StreamReader> reader, const Filter* source)
{
    Device* device = Layer::Live();
    // The graph stays bound to the device of its first connection; if another one is live now,
    // rendering fails.
    if (!device || (m_device && m_device.Get() != device) || !reader) {
        return Result::CannotRender;
    }
    if (!m_device) {
        m_device = Ref<Device>::Share(device);
        m_p_voice = new StreamVoice(m_state);
        // Volume and balance may have been set before there was a voice to take them.
        m_p_voice->m_volume = m_volume;
        m_p_voice->m_balance = m_balance;
    }
    // The renderer may have been removed from the graph since the last connection; a fresh one
    // then takes its place.
    if (!m_renderer || !Contains(m_renderer.Get())) {
        m_renderer = Ref<Filter>(new Filter("Audio Renderer", ""));
        m_filters.push_back(m_renderer);
    }
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_p_voice->Connect(std::move(reader), source);
    return Result::Ok;
}

// Also resumes after Pause or Stop, from where the voice left off, and cancels a stop that is
// still pending. Running twice is harmless, as the mixer ignores a voice it already has.
Result FilterGraph::Run()
{
    return WithVoice([&](StreamVoice* voice) {
        m_state = GraphState::Running;
        if (voice) {
            voice->m_stopping = false;
            m_device->GetMixer().Add(voice);
        }
        return Result::Ok;
    });
}

Result FilterGraph::Pause()
{
    return WithVoice([&](StreamVoice* voice) {
        m_state = GraphState::Paused;
        if (voice) {
            voice->m_stopping = false;
            m_device->GetMixer().Remove(voice);
        }
        return Result::Ok;
    });
}

Result FilterGraph::Stop()
{
    return WithVoice([&](StreamVoice* voice) {
        m_state = GraphState::Stopped;
        if (voice) {
            voice->m_stopping = false;
            m_device->GetMixer().Remove(voice);
            // The voice has left the mixer, so no Mix call would wake a waiting GetState.
            voice->m_settled.notify_all();
        }
        return Result::Ok;
    });
}

Result FilterGraph::StopWhenReady()
{
    return WithVoice([&](StreamVoice* voice) {
        // With the voice out of the mixer no Mix call would complete the stop, so it takes effect
        // at once.
        if (voice && m_state == GraphState::Running && m_device->GetMixer().Contains(voice)) {
            voice->m_stopping = true;
        } else {
            m_state = GraphState::Stopped;
        }
        return Result::Ok;
    });
}

Result FilterGraph::GetState(unsigned timeout_ms, GraphState& state)
{
    if (!m_p_voice) {
        state = m_state;
        return Result::Ok;
    }
    std::unique_lock<std::mutex> lock(m_device->GetMixer().Mutex());
    // Waiting releases the mixer lock, which lets the output thread run Mix. Without such a thread
    // the wait could only time out.
    if (m_p_voice->m_stopping && m_device->Output().Threaded()) {
        m_p_voice->m_settled.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                      [&] { return !m_p_voice->m_stopping; });
    }
    state = m_state;
    return m_p_voice->m_stopping ? Result::Intermediate : Result::Ok;
}

Result FilterGraph::GetDuration(int64_t& duration) const
{
    duration = WithVoice([](StreamVoice* voice) -> int64_t {
        // 66150 frames at 44100 Hz give 15000000 units, or 1.5 seconds.
        return voice && voice->Rate() ? static_cast<int64_t>(voice->Frames() * units_per_second / voice->Rate()) : 0;
    });
    return Result::Ok;
}

Result FilterGraph::GetCurrentPosition(int64_t& position) const
{
    position = WithVoice([](StreamVoice* voice) -> int64_t {
        return voice && voice->Rate() ? static_cast<int64_t>(voice->Position() * units_per_second / voice->Rate()) : 0;
    });
    return Result::Ok;
}

Result FilterGraph::GetStopPosition(int64_t& position) const
{
    return GetDuration(position);
}

Result FilterGraph::SetCurrentPosition(int64_t position)
{
    if (position < 0) {
        return Result::InvalidParam;
    }
    return WithVoice([&](StreamVoice* voice) {
        if (!voice || !voice->Connected()) {
            return Result::Ok;
        }
        // Whole seconds and the remainder are converted apart, so that a large position is not
        // multiplied by the rate in one go and overflows. At 44100 Hz, 15000000 gives 44100 +
        // 22050 = frame 66150.
        const uint64_t frame = static_cast<uint64_t>(position) / units_per_second * voice->Rate() +
                               static_cast<uint64_t>(position) % units_per_second * voice->Rate() / units_per_second;
        // The range is checked first, so a position past the end leaves playback untouched. The
        // end itself is allowed.
        return frame <= voice->Frames() && voice->Restart(frame) ? Result::Ok : Result::InvalidParam;
    });
}

Result FilterGraph::SetVolume(int32_t volume)
{
    if (volume < -10000 || volume > 0) {
        return Result::InvalidParam;
    }
    return WithVoice([&](StreamVoice* voice) {
        // The graph keeps its own copy, for GetVolume and for a voice made later.
        m_volume = volume;
        if (voice) {
            voice->m_volume = volume;
        }
        return Result::Ok;
    });
}

Result FilterGraph::GetVolume(int32_t& volume) const
{
    volume = m_volume;
    return Result::Ok;
}

Result FilterGraph::SetBalance(int32_t balance)
{
    if (balance < -10000 || balance > 10000) {
        return Result::InvalidParam;
    }
    return WithVoice([&](StreamVoice* voice) {
        m_balance = balance;
        if (voice) {
            voice->m_balance = balance;
        }
        return Result::Ok;
    });
}

Result FilterGraph::GetBalance(int32_t& balance) const
{
    balance = m_balance;
    return Result::Ok;
}

}
