/*
 * Plays CD audio through the cdaudio layer, keeping a device id and a usable flag. The flag holds
 * the outcome of the last open or play attempt; Stop and the queries need it as well as a ready
 * drive. A failed play clears it, and they then fail until Open, Play or PlayRange succeeds. Times
 * are seconds in floats outside and whole milliseconds towards the layer, whose time format is set
 * before each ranged play or time query.
 */
#include "drivers/mcicdaudio/CDAudioDeviceMCI.h"

#include "platform/cdaudio/CDAudio.h"

#include <cmath>
#include <limits>

KM_DEFINE_CLASS(kcCDAudioDeviceMCI, KiCDAudioDevice);

namespace
{

constexpr int ok = KiCDAudioDevice::S_Success, failed = KiCDAudioDevice::S_Failure;

int Answer(cdaudio::Result result)
{
    return result == cdaudio::Result::Ok ? ok : failed;
}

// Seconds as whole milliseconds, truncated; false for a time no position can
// have (negative, not a number, or beyond the counter).
bool ToMs(float seconds, uint32_t& ms)
{
    const double value = static_cast<double>(seconds) * 1000.0;
    // The range is checked before the cast, as converting a double that does not fit into uint32_t
    // is undefined. 1.5 seconds gives 1500, -0.1 is refused.
    if (!std::isfinite(value) || value < 0.0 || value > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    ms = static_cast<uint32_t>(value);
    return true;
}

}

kcCDAudioDeviceMCI::kcCDAudioDeviceMCI()
{
    Open();
}

kcCDAudioDeviceMCI::~kcCDAudioDeviceMCI()
{
    Stop();
    cdaudio::CloseAll();
}

int kcCDAudioDeviceMCI::Open()
{
    // Stop needs the old id, so it comes before the close. On the first open the flag is still
    // false and Stop does not reach the layer.
    Stop();
    cdaudio::CloseAll();
    // The old id died with the close: until the open succeeds there is no device.
    m_device_id = 0;
    m_usable = cdaudio::Open(true, m_device_id) == cdaudio::Result::Ok;
    return m_usable ? ok : failed;
}

bool kcCDAudioDeviceMCI::Ready() const
{
    uint32_t ready = 0;
    // An id of 0 means no device and is answered without asking the layer.
    return m_device_id != 0 && cdaudio::Status(m_device_id, cdaudio::Item::Ready, ready) == cdaudio::Result::Ok &&
           ready != 0;
}

bool kcCDAudioDeviceMCI::HasCurrentTrack()
{
    int track = 0;
    return CurrentTrack(track) == ok && track != 0;
}

bool kcCDAudioDeviceMCI::IsOpen()
{
    return m_usable;
}

int kcCDAudioDeviceMCI::PlayMs(uint32_t from, uint32_t to)
{
    // If the format cannot be set nothing is played, since from and to would be read in another
    // unit.
    m_usable = cdaudio::SetTimeFormat(m_device_id, cdaudio::TimeFormat::Milliseconds) == cdaudio::Result::Ok &&
               cdaudio::Play(m_device_id, from, to) == cdaudio::Result::Ok;
    return m_usable ? ok : failed;
}

int kcCDAudioDeviceMCI::PlayRange(float from, float to)
{
    // A drive that is not ready fails the call but leaves the flag as it was; a bad time or a
    // refused play clears it.
    if (!Ready()) {
        return failed;
    }
    uint32_t from_ms = 0, to_ms = 0;
    if (!ToMs(from, from_ms) || !ToMs(to, to_ms)) {
        m_usable = false;
        return failed;
    }
    return PlayMs(from_ms, to_ms);
}

int kcCDAudioDeviceMCI::PlayTrack(int track)
{
    if (!Ready()) {
        return failed;
    }
    // Whole milliseconds from the drive, not seconds in a float, so that the
    // play really ends where the track does.
    int count = 0;
    uint32_t start = 0, length = 0;
    // The track is checked against the count before its times are asked for. Track 0 must not
    // reach Ms, which would answer for the whole disc.
    if (NumberOfTracks(count) != ok || track < 1 || track > count || !Ms(cdaudio::Item::Position, track, start) ||
        !Ms(cdaudio::Item::Length, track, length)) {
        m_usable = false;
        return failed;
    }
    // A track that starts at 150000 ms and lasts 200000 ms plays from 150000 to 350000.
    return PlayMs(start, start + length);
}

int kcCDAudioDeviceMCI::Play()
{
    if (!Ready()) {
        return failed;
    }
    // From 0 to 0 in whatever time format was set last.
    m_usable = cdaudio::Play(m_device_id, 0, 0) == cdaudio::Result::Ok;
    return m_usable ? ok : failed;
}

int kcCDAudioDeviceMCI::Stop()
{
    return UsableAndReady() ? Answer(cdaudio::Stop(m_device_id)) : failed;
}

int kcCDAudioDeviceMCI::Pause()
{
    // Pausing is the same as stopping: no position is kept here to resume from.
    return Stop();
}

int kcCDAudioDeviceMCI::CurrentTrack(int& track)
{
    uint32_t value = 0;
    // On failure track is left untouched, so a caller must look at the result before using it.
    if (!UsableAndReady() || cdaudio::Status(m_device_id, cdaudio::Item::CurrentTrack, value) != cdaudio::Result::Ok) {
        return failed;
    }
    track = static_cast<int>(value);
    return ok;
}

bool kcCDAudioDeviceMCI::Ms(cdaudio::Item item, int track, uint32_t& ms)
{
    if (!UsableAndReady() || track < 0 ||
        cdaudio::SetTimeFormat(m_device_id, cdaudio::TimeFormat::Milliseconds) != cdaudio::Result::Ok) {
        return false;
    }
    // Track 0 stands for the disc: its Position is where the drive is now, while a track's
    // Position is where that track starts.
    const cdaudio::Result result = track == 0
                                       ? cdaudio::Status(m_device_id, item, ms)
                                       : cdaudio::TrackStatus(m_device_id, item, static_cast<uint32_t>(track), ms);
    return result == cdaudio::Result::Ok;
}

int kcCDAudioDeviceMCI::SecondsOf(cdaudio::Item item, int track, float& seconds)
{
    uint32_t ms = 0;
    if (!Ms(item, track, ms)) {
        return failed;
    }
    seconds = static_cast<float>(ms / 1000.0);
    return ok;
}

int kcCDAudioDeviceMCI::Position(float& seconds)
{
    return SecondsOf(cdaudio::Item::Position, 0, seconds);
}

int kcCDAudioDeviceMCI::TrackPosition(float& seconds)
{
    int track = 0;
    float position = 0.0f, start = 0.0f;
    // The current track comes first because TrackStart needs its number. Position counts from the
    // start of the disc, so 200 seconds in a track that starts at 150 gives 50.
    if (CurrentTrack(track) != ok || Position(position) != ok || TrackStart(track, start) != ok) {
        return failed;
    }
    seconds = position - start;
    return ok;
}

int kcCDAudioDeviceMCI::Reserved1()
{
    return S_Unsupported;
}

int kcCDAudioDeviceMCI::Reserved2()
{
    return S_Unsupported;
}

int kcCDAudioDeviceMCI::NumberOfTracks(int& tracks)
{
    uint32_t value = 0;
    if (!UsableAndReady() ||
        cdaudio::Status(m_device_id, cdaudio::Item::NumberOfTracks, value) != cdaudio::Result::Ok) {
        return failed;
    }
    tracks = static_cast<int>(value);
    return ok;
}

int kcCDAudioDeviceMCI::Length(float& seconds)
{
    return SecondsOf(cdaudio::Item::Length, 0, seconds);
}

int kcCDAudioDeviceMCI::TrackLength(int track, float& seconds)
{
    // Numbers below 1 are refused here because SecondsOf would take 0 for the whole disc; one
    // above the track count is passed on to the layer.
    return track < 1 ? failed : SecondsOf(cdaudio::Item::Length, track, seconds);
}

int kcCDAudioDeviceMCI::TrackStart(int track, float& seconds)
{
    return track < 1 ? failed : SecondsOf(cdaudio::Item::Position, track, seconds);
}

int kcCDAudioDeviceMCI::TrackEnd(int track, float& seconds)
{
    float start = 0.0f, length = 0.0f;
    // The output is written only when both queries succeed.
    if (TrackStart(track, start) != ok || TrackLength(track, length) != ok) {
        return failed;
    }
    seconds = start + length;
    return ok;
}
