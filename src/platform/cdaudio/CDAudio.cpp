/*
 * Presents a folder of numbered WAV files as one continuous audio disc that commands open, play
 * and query by device id. Open scans the folder into the Drive that all commands share, and Play
 * wraps a copy of that disc in a DiscReader, which a filter graph pulls samples from. Status goes
 * the other way, turning the graph's position back into a disc frame, then a track or
 * milliseconds. Callers speak milliseconds, the disc counts frames, and the graph has its own
 * finer unit.
 */
#include "platform/cdaudio/CDAudio.h"

#include "platform/dsound/FilterGraph.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace cdaudio
{

namespace
{

// Graph positions count in these units, so one is 100 nanoseconds.
constexpr uint64_t units_per_second = 10000000;

struct Track
{
    std::string path;
    // Both count frames, start from the beginning of the disc; the track ends just before start +
    // frames.
    uint64_t start = 0, frames = 0;
};

// The tracks found in order; the first missing or damaged one ends the disc,
// and so does one whose rate or channels differ from the first's, since the
// disc plays as one stream.
struct Disc
{
    std::vector<Track> tracks;
    uint32_t rate = 0;
    uint16_t channels = 0;

    // While scanning, this is also where the next track starts.
    uint64_t Frames() const { return tracks.empty() ? 0 : tracks.back().start + tracks.back().frames; }
    // Milliseconds rounded up, so that a position made from milliseconds reads back the same.
    uint32_t Ms(uint64_t frame) const { return static_cast<uint32_t>((frame * 1000 + rate - 1) / rate); }
    // Rounds down to pair with Ms rounding up: at 44100 Hz, 1 ms gives frame 44, and Ms(44) gives
    // 1 again.
    uint64_t Frame(uint32_t ms) const { return static_cast<uint64_t>(ms) * rate / 1000; }
    // The track holding the frame; the last one at the end of the disc.
    size_t TrackAt(uint64_t frame) const
    {
        size_t i = 0;
        // A frame equal to a track's end belongs to the next track. With no tracks the result is
        // 0, which is not a valid index.
        while (i + 1 < tracks.size() && frame >= tracks[i].start + tracks[i].frames) {
            ++i;
        }
        return i;
    }
};

std::string TrackPath(const std::filesystem::path& folder, size_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "track%02zu.wav", number);
    return (folder / name).string();
}

Disc ScanDisc(const std::filesystem::path& folder)
{
    Disc disc;
    for (size_t number = 1;; ++number) {
        Track track{TrackPath(folder, number)};
        const std::unique_ptr<dsound::StreamReader> reader = dsound::OpenWavReader(track.path);
        // The first track has nothing to match, as the disc's rate and channels are still zero
        // then.
        if (!reader || reader->Frames() == 0 ||
            (number > 1 && (reader->Rate() != disc.rate || reader->Channels() != disc.channels))) {
            return disc;
        }
        disc.rate = reader->Rate();
        disc.channels = reader->Channels();
        // Must come before the push_back, while Frames() still gives the end of the previous
        // track.
        track.start = disc.Frames();
        track.frames = reader->Frames();
        disc.tracks.push_back(std::move(track));
    }
}

// The disc from a frame up to an end frame as one stream, each track opened
// when it is reached. A track that reads short ends the stream.
class DiscReader : public dsound::StreamReader
{
public:
    DiscReader(const Disc& disc, uint64_t end) : m_disc(disc)
    {
        m_rate = disc.rate;
        m_channels = disc.channels;
        // The end is a disc position, not a length: the stream begins at disc frame 0, and Seek
        // moves to where playback starts.
        m_frames = end;
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        uint32_t done = 0;
        while (done < frames && m_at < m_frames) {
            const Track& track = m_disc.tracks[m_index];
            if (!m_reader && !OpenTrack(m_index)) {
                break;
            }
            // Stops at the track's end or the stream's, whichever is nearer. With 10 frames left
            // in a track and 30 requested, one pass reads 10 and the next takes 20 from the
            // following track.
            const uint64_t left = std::min(m_frames, track.start + track.frames) - m_at;
            const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(frames - done, left));
            // Samples are interleaved, so the offset is frames times channels.
            const uint32_t got = m_reader->Read(out + static_cast<size_t>(done) * m_channels, want);
            done += got;
            m_at += got;
            if (got < want) {
                // Pulling the end in to the current position makes later reads return 0 too.
                m_frames = m_at;
            } else if (m_at == track.start + track.frames && m_index + 1 < m_disc.tracks.size()) {
                m_reader.reset();
                ++m_index;
            }
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        // The end itself is accepted; reading from there gives 0 frames.
        if (frame > m_frames) {
            return false;
        }
        m_index = m_disc.TrackAt(frame);
        // Set before OpenTrack, which seeks within the file to m_at less the track's start.
        m_at = frame;
        return OpenTrack(m_index);
    }

private:
    bool OpenTrack(size_t index)
    {
        const Track& track = m_disc.tracks[index];
        m_reader = dsound::OpenWavReader(track.path);
        return m_reader && m_reader->Seek(m_at - track.start);
    }

    // A copy, so the stream keeps its track list when CloseAll or a new scan replaces the drive's
    // disc.
    const Disc m_disc;
    std::unique_ptr<dsound::StreamReader> m_reader;
    size_t m_index = 0;
    uint64_t m_at = 0;
};

// The one drive and the devices opened on it.
struct Drive
{
    std::map<uint32_t, bool> devices;  // id -> shareable
    // CloseAll does not reset this, so an id from before it is not matched to a newly opened
    // device.
    uint32_t next_id = 1;
    Disc disc;
    dsound::Ref<dsound::FilterGraph> playback;

    // The run folder is the current one.
    static std::filesystem::path Folder() { return "cdaudio"; }
    uint64_t PlayFrame() const
    {
        int64_t position = 0;
        if (!playback || playback->GetCurrentPosition(position) != dsound::Result::Ok) {
            return 0;
        }
        // Rounds up so a position just short of a frame counts as that frame: 9977 units at 44100
        // Hz is 43.9986 frames and gives 44.
        return (static_cast<uint64_t>(position) * disc.rate + units_per_second - 1) / units_per_second;
    }
    void Halt()
    {
        if (playback) {
            playback->Stop();
        }
    }
};

Drive& TheDrive()
{
    static Drive drive;
    return drive;
}

// The checks every command but open and close makes: an open device, and for
// most a disc in the drive.
Result Check(uint32_t id, bool need_disc)
{
    const Drive& drive = TheDrive();
    if (drive.devices.count(id) == 0) {
        return Result::BadDevice;
    }
    return need_disc && drive.disc.tracks.empty() ? Result::NotReady : Result::Ok;
}

}

Result Open(bool shareable, uint32_t& id)
{
    Drive& drive = TheDrive();
    std::error_code error;
    if (!std::filesystem::is_directory(drive.Folder(), error)) {
        return Result::NoDrive;
    }
    const bool held = std::any_of(drive.devices.begin(), drive.devices.end(), [](const auto& d) { return !d.second; });
    // Several devices can be open together only if all of them are shareable.
    if (held || (!shareable && !drive.devices.empty())) {
        return Result::Busy;
    }
    // Later devices join the disc already scanned, so changes in the folder show only after
    // CloseAll. An empty disc still opens.
    if (drive.devices.empty()) {
        drive.disc = ScanDisc(drive.Folder());
    }
    id = drive.next_id++;
    drive.devices[id] = shareable;
    return Result::Ok;
}

Result CloseAll()
{
    Drive& drive = TheDrive();
    drive.playback = dsound::Ref<dsound::FilterGraph>();
    drive.devices.clear();
    drive.disc = Disc();
    return Result::Ok;
}

Result Play(uint32_t id, uint32_t from, uint32_t to)
{
    if (const Result checked = Check(id, true); checked != Result::Ok) {
        return checked;
    }
    Drive& drive = TheDrive();
    const Disc& disc = drive.disc;
    // Checked before the halt, so a refused range leaves current playback running.
    if (from > to || to > disc.Ms(disc.Frames())) {
        return Result::OutOfRange;
    }
    drive.Halt();
    drive.playback = dsound::Ref<dsound::FilterGraph>();
    const uint64_t start = disc.Frame(from);
    // The rounded-up length can pass the last frame: 1000 frames at 44100 Hz is 23 ms, which
    // converts to frame 1014 and is cut to 1000.
    const uint64_t end = std::min(disc.Frames(), disc.Frame(to));
    dsound::Ref<dsound::FilterGraph> graph;
    if (dsound::FilterGraph::Create(graph) != dsound::Result::Ok ||
        graph->RenderStream(std::make_unique<DiscReader>(disc, end)) != dsound::Result::Ok ||
        graph->SetCurrentPosition(static_cast<int64_t>((start * units_per_second + disc.rate - 1) / disc.rate)) !=
            dsound::Result::Ok ||
        graph->Run() != dsound::Result::Ok) {
        return Result::CannotPlay;
    }
    // Kept only once running; after a failure there is no playback and the position reads 0.
    drive.playback = graph;
    return Result::Ok;
}

Result Stop(uint32_t id)
{
    if (const Result checked = Check(id, true); checked != Result::Ok) {
        return checked;
    }
    TheDrive().Halt();
    return Result::Ok;
}

Result SetTimeFormat(uint32_t id, TimeFormat format)
{
    if (const Result checked = Check(id, false); checked != Result::Ok) {
        return checked;
    }
    return format == TimeFormat::Milliseconds ? Result::Ok : Result::BadTimeFormat;
}

Result Status(uint32_t id, Item item, uint32_t& value)
{
    // Ready must be answerable without a disc, so it alone skips that check.
    if (const Result checked = Check(id, item != Item::Ready); checked != Result::Ok) {
        return checked;
    }
    const Drive& drive = TheDrive();
    const Disc& disc = drive.disc;
    switch (item) {
    case Item::Ready: value = disc.tracks.empty() ? 0 : 1; break;
    case Item::CurrentTrack: value = static_cast<uint32_t>(disc.TrackAt(drive.PlayFrame()) + 1); break;
    case Item::Position: value = disc.Ms(drive.PlayFrame()); break;
    case Item::NumberOfTracks: value = static_cast<uint32_t>(disc.tracks.size()); break;
    case Item::Length: value = disc.Ms(disc.Frames()); break;
    }
    return Result::Ok;
}

Result TrackStatus(uint32_t id, Item item, uint32_t track, uint32_t& value)
{
    if (const Result checked = Check(id, true); checked != Result::Ok) {
        return checked;
    }
    const Disc& disc = TheDrive().disc;
    if (track < 1 || track > disc.tracks.size() || (item != Item::Position && item != Item::Length)) {
        return Result::OutOfRange;
    }
    const Track& t = disc.tracks[track - 1];
    // Subtracting rounded positions makes track lengths add up to the disc's. Two 100-frame tracks
    // at 44100 Hz give 3 and 2 ms, total 5, where rounding each alone would give 6.
    value = item == Item::Position ? disc.Ms(t.start) : disc.Ms(t.start + t.frames) - disc.Ms(t.start);
    return Result::Ok;
}

}
