/*
 * Plays one sound file through a filter graph, while the class steers the graph and mirrors its
 * state in a few flags. The constructor makes the graph, opens the request and registers with the
 * device; the destructor undoes this. Play and Resume just set the graph running: looping and
 * noticing the end depend on regular calls to Update. Without a graph, the volume, pan and loop
 * settings are still stored but nothing plays.
 */
#include "drivers/dsaudio/StreamingSoundDA.h"

#include "drivers/dsaudio/Settings.h"
#include "drivers/dsaudio/SoundDeviceDA.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeFileSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using dsound::GraphState;
using dsound::Ref;
using dsound::Succeeded;

KM_DEFINE_ABSTRACT_CLASS(kcStreamingSoundDA, KiSound);

namespace
{

// How long a stream going away waits for its graph to settle.
constexpr auto settle_limit = std::chrono::seconds(1);

}

kcStreamingSoundDA::kcStreamingSoundDA(const KcString& request, int category) : m_category(category)
{
    Ref<dsound::FilterGraph> graph;
    if (!Succeeded(dsound::FilterGraph::Create(graph))) {
        return;
    }
    m_graph = graph;
    Open(request);
    if (kcSoundDeviceDA* device = kcSoundDeviceDA::Device()) {
        // Registration does not depend on a file having been opened; the destructor unregisters
        // whenever a graph exists.
        device->AddSound(this, true);
    }
}

kcStreamingSoundDA::~kcStreamingSoundDA()
{
    if (!m_graph) {
        return;
    }
    // While GetState still reports a transition, the loop polls for up to settle_limit before the
    // filters are released.
    if (!IsStopped()) {
        m_graph->Stop();
        const auto deadline = std::chrono::steady_clock::now() + settle_limit;
        GraphState state;
        while (m_graph->GetState(1, state) == dsound::Result::Intermediate &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_source = Ref<dsound::Filter>();
    m_graph = Ref<dsound::FilterGraph>();
    if (kcSoundDeviceDA* device = kcSoundDeviceDA::Device()) {
        device->RemoveSound(this, true);
    }
}

KcString kcStreamingSoundDA::FindFile(const KcString& request)
{
    // A prefix ending in a colon is dropped: "a:b" looks for "b.wav", then "b.mp3".
    const int colon = request.Find(':');
    const KcString path = colon < 0 ? request : request.Mid(static_cast<unsigned>(colon + 1), request.Length());
    const KcResourceManager& resources = KcResourceManager::Instance();
    KcString file = resources.FindFullFilename(path + ".wav");
    if (file.Length() == 0) {
        file = resources.FindFullFilename(path + ".mp3");
    }
    // The player opens the name as the file system spells it.
    return file.Length() ? KnFileSystemWin32::NativePath(file) : file;
}

void kcStreamingSoundDA::Open(const KcString& request)
{
    if (!m_graph || !IsStopped() || request.Length() == 0) {
        return;
    }
    const KcString file = FindFile(request);
    if (file.Length() == 0) {
        return;
    }
    Ref<dsound::Filter> source;
    if (!Succeeded(m_graph->AddSourceFilter(file.CString(), file.CString(), source))) {
        return;
    }
    Ref<dsound::Pin> output;
    if (!Succeeded(source->FindPin("Output", output))) {
        m_graph->RemoveFilter(source.Get());
        return;
    }
    // The previous file's source leaves the graph; the renderer stays for reuse.
    std::vector<Ref<dsound::Filter>> filters;
    // Taking out each filter and adding it back breaks the old pin connections, so Render can
    // build a new path; the old source is not added back.
    m_graph->EnumFilters(filters);
    for (const Ref<dsound::Filter>& filter : filters) {
        m_graph->RemoveFilter(filter.Get());
        if (filter.Get() != m_source.Get()) {
            m_graph->AddFilter(filter.Get(), filter->Name());
        }
    }
    m_source = source;
    if (Succeeded(m_graph->Render(output.Get())) && Rewind()) {
        // The graph gets the stored volume again; the name changes only if rendering and rewinding
        // both worked.
        SetVolume(m_volume);
        SetName(request);
    }
}

bool kcStreamingSoundDA::Play(int loop)
{
    m_loop = loop == 1;
    Rewind();
    // While paused, this call rewinds and records the loop mode but does not start the graph.
    if (m_graph && !m_paused) {
        m_graph->Run();
        m_playing = true;
    }
    return m_playing;
}

void kcStreamingSoundDA::Stop()
{
    if (m_graph) {
        m_graph->StopWhenReady();
    }
    // Otherwise Update could rewind the file at its end instead of letting it stop.
    m_loop = false;
}

void kcStreamingSoundDA::Pause()
{
    if (m_paused) {
        return;
    }
    if (m_graph && m_playing) {
        m_graph->Pause();
    }
    m_paused = true;
}

bool kcStreamingSoundDA::Resume()
{
    if (m_paused) {
        if (m_graph && m_playing) {
            m_graph->Run();
        }
        m_paused = false;
    }
    return m_playing;
}

float kcStreamingSoundDA::Duration()
{
    int64_t duration = 0;
    if (!m_graph || !Succeeded(m_graph->GetDuration(duration))) {
        return 0.0f;
    }
    // The graph counts in units of 100 ns, so 25000000 becomes 2.5 seconds.
    return static_cast<float>(static_cast<double>(duration) * 1e-7);
}

void kcStreamingSoundDA::SetVolume(float volume)
{
    // NaN would pass through clamp unchanged, so it is turned into silence first.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (m_graph) {
        m_graph->SetVolume(std::clamp(dsaudio::Millibels(m_volume, m_category), -10000, 0));
    }
}

void kcStreamingSoundDA::SetPan(float pan)
{
    m_pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    if (m_graph) {
        // Balance runs from -10000 to 10000, so a pan of -0.5 becomes -5000.
        m_graph->SetBalance(static_cast<int32_t>(m_pan * 10000.0f));
    }
}

bool kcStreamingSoundDA::IsStopped()
{
    if (!m_graph) {
        return true;
    }
    GraphState state = GraphState::Stopped;
    // Waits about 1 ms at most; a state still changing, or a failed query, counts as not stopped.
    const dsound::Result result = m_graph->GetState(1, state);
    return result != dsound::Result::Intermediate && Succeeded(result) && state == GraphState::Stopped;
}

bool kcStreamingSoundDA::AtEnd()
{
    if (IsStopped()) {
        return true;
    }
    int64_t current = 0, stop = 0;
    m_graph->GetCurrentPosition(current);
    m_graph->GetStopPosition(stop);
    return current >= stop;
}

bool kcStreamingSoundDA::Rewind()
{
    return m_graph && Succeeded(m_graph->SetCurrentPosition(0));
}

void kcStreamingSoundDA::Update()
{
    if (IsStopped()) {
        m_playing = false;
    } else if (AtEnd()) {
        if (m_loop) {
            Rewind();
        } else {
            // m_playing stays set here and clears on a later update, once the graph has stopped.
            m_graph->StopWhenReady();
        }
    }
}
