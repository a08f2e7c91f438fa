/*
 * Implements a DirectSound-like device, its buffers and their 3-D controls on top of a software
 * mixer. A device owns the mixer and one output, which is either SDL or memory as Layer's switches
 * choose. Playing a secondary buffer adds it to the mixer, which draws samples through
 * SoundBuffer::Mix until the sound ends or is stopped. The mixer's mutex guards the state that
 * mixing reads, so setters take it before they write. 3-D settings exist twice, pending and
 * applied; mixing uses the applied ones, and a commit copies the pending ones over them.
 */
#include "platform/dsound/DirectSound.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace dsound
{

// Process-wide switches, read when a device is created; changing m_memory later does not move an
// existing device to another output.
bool Layer::m_memory = false, Layer::m_fail_device = false, Layer::m_fail_graph = false;
Device* Layer::m_p_live = nullptr;

void Layer::Reset()
{
    // The live device stays as it is; only the switches go back to their defaults.
    m_memory = m_fail_device = m_fail_graph = false;
}

void Layer::UseMemoryOutput(bool memory)
{
    m_memory = memory;
}

MemoryBackend* Layer::Memory()
{
    // Null when there is no live device and also when the live one plays through SDL, so callers
    // must check.
    return m_p_live ? dynamic_cast<MemoryBackend*>(&m_p_live->Output()) : nullptr;
}

Device* Layer::Live()
{
    return m_p_live;
}

void Layer::FailDeviceCreation(bool fail)
{
    m_fail_device = fail;
}

void Layer::FailGraphCreation(bool fail)
{
    m_fail_graph = fail;
}

bool Layer::GraphCreationFails()
{
    return m_fail_graph;
}

// ---- device -----------------------------------------------------------------

Device::Device() = default;

Device::~Device()
{
    // Closing comes first, while the mixer still exists, because it may wait for a mix under way.
    // For the same reason the mixer lock must not be held here.
    if (m_output) {
        m_output->Close();
    }
    // A newer device may have taken the live slot, and destroying an older one must not clear it.
    if (Layer::m_p_live == this) {
        Layer::m_p_live = nullptr;
    }
}

// The out reference and the live pointer change only once an output exists, so a failed call
// leaves both as they were.
Result Device::Create(Ref<Device>& out)
{
    if (Layer::m_fail_device) {
        return Result::NoDriver;
    }
    Ref<Device> device(new Device());
    if (Layer::m_memory) {
        device->m_output = std::make_unique<MemoryBackend>(device->m_mixer);
    } else {
        device->m_output = OpenSdlBackend(device->m_mixer, device->m_note);
        if (!device->m_output) {
            return Result::NoDriver;
        }
    }
    Layer::m_p_live = device.Get();
    out = device;
    return Result::Ok;
}

Result Device::SetCooperativeLevel(void* window, CooperativeLevel level)
{
    // None is refused, so a device that has been given a level can't return to having none.
    if (!window || level == CooperativeLevel::None) {
        return Result::InvalidParam;
    }
    m_p_window = window;
    m_level = level;
    return Result::Ok;
}

Result Device::Compact()
{
    // Levels are compared by order, so the enum must keep rising from None upwards.
    if (m_level < CooperativeLevel::Priority) {
        return Result::PriorityLevelNeeded;
    }
    ++m_compactions;
    return Result::Ok;
}

Result Device::GetCaps(Caps& caps) const
{
    caps.flags = caps_primary_mono | caps_primary_stereo | caps_primary_8bit | caps_primary_16bit;
    return Result::Ok;
}

Result Device::CreateSoundBuffer(const BufferDesc& desc, Ref<SoundBuffer>& out)
{
    // The caller must set size to exactly 36; any other value is refused before the rest is read.
    if (desc.size != 36) {
        return Result::InvalidParam;
    }
    WaveFormat format;
    const bool primary = (desc.flags & buffer_primary) != 0;
    if (primary) {
        // The primary buffer holds no samples of its own, so a size or a format is an error here;
        // its format is changed later through SetFormat.
        if (desc.buffer_bytes != 0 || desc.format || (desc.flags & (buffer_ctrl_frequency | buffer_ctrl_pan))) {
            return Result::InvalidParam;
        }
        // Two channels of 16 bits make 4 bytes a frame, and 22050 * 4 = 88200 bytes a second.
        format = {format_pcm, 2, 22050, 88200, 4, 16, 0};
    } else {
        // The null test must come first. An unplayable format gives BadFormat, while a missing
        // one, or a buffer shorter than one frame, gives InvalidParam.
        if (!desc.format || !desc.format->IsPlayable() || desc.buffer_bytes < desc.format->block_align) {
            return desc.format && !desc.format->IsPlayable() ? Result::BadFormat : Result::InvalidParam;
        }
        // A 3-D voice is placed as one point: it must be mono, and has no pan.
        if ((desc.flags & buffer_ctrl_3d) && (desc.format->channels != 1 || (desc.flags & buffer_ctrl_pan))) {
            return Result::InvalidParam;
        }
        format = *desc.format;
    }
    SoundBuffer* buffer =
        new (std::nothrow) SoundBuffer(Ref<Device>::Share(this), desc.flags, format, primary ? 0 : desc.buffer_bytes);
    // The nothrow covers only the object. When its sample memory can't be had, the constructor
    // swallows the exception and leaves the buffer without samples, which shows here as a size
    // mismatch.
    if (!buffer || (!primary && buffer->Bytes() != desc.buffer_bytes)) {
        if (buffer) {
            buffer->Release();
        }
        return Result::OutOfMemory;
    }
    out = Ref<SoundBuffer>(buffer);
    return Result::Ok;
}

Result Device::DuplicateSoundBuffer(SoundBuffer* original, Ref<SoundBuffer>& out)
{
    // A copy must stay on the same device, since its mixer and lock come from there.
    if (!original || original->IsPrimary() || original->m_device.Get() != this) {
        return Result::InvalidParam;
    }
    // Zero bytes stops the constructor from allocating, because the copy takes the original's
    // memory instead.
    SoundBuffer* copy =
        new (std::nothrow) SoundBuffer(Ref<Device>::Share(this), original->m_flags, original->m_format, 0);
    if (!copy) {
        return Result::OutOfMemory;
    }
    // The samples are shared and not cloned, so bytes written through either buffer are heard in
    // both. The playing state and position are not carried over.
    copy->m_samples = original->m_samples;
    copy->m_volume = original->m_volume;
    copy->m_pan = original->m_pan;
    copy->m_frequency = original->m_frequency;
    // Both sets start from the original's pending values, so settings still deferred there already
    // apply to the copy.
    copy->m_applied = copy->m_pending = original->m_pending;
    out = Ref<SoundBuffer>(copy);
    return Result::Ok;
}

void Device::Track(SoundBuffer* buffer)
{
    // The list holds plain pointers, as counted ones would keep every 3-D buffer alive. The
    // buffer's destructor takes it off again.
    m_tracked.push_back(buffer);
}

void Device::Untrack(SoundBuffer* buffer)
{
    // Removing a buffer that was never tracked does nothing, so the destructor can call this for
    // 2-D buffers as well.
    m_tracked.erase(std::remove(m_tracked.begin(), m_tracked.end(), buffer), m_tracked.end());
}

void Device::CommitDeferred()
{
    // One lock spans all buffers and the listener, so a mix hears either the whole old scene or
    // the whole new one.
    std::lock_guard<std::mutex> lock(m_mixer.Mutex());
    for (SoundBuffer* buffer : m_tracked) {
        buffer->m_applied = buffer->m_pending;
    }
    m_mixer.Listener() = m_pending_listener;
}

// ---- buffers ----------------------------------------------------------------

SoundBuffer::SoundBuffer(Ref<Device> device, uint32_t flags, const WaveFormat& format, uint32_t bytes)
    : m_device(std::move(device)), m_flags(flags), m_format(format)
{
    if (bytes) {
        m_samples = std::make_shared<std::vector<uint8_t>>();
        try {
            // Silence is the middle value 0x80 for unsigned 8-bit samples and 0 for signed 16-bit
            // ones.
            m_samples->assign(bytes, format.bits_per_sample == 8 ? 0x80 : 0);
        } catch (const std::bad_alloc&) {
            m_samples.reset();
        }
    }
    // On a primary buffer the 3-D flag gives access to the listener, so there are no voice
    // settings to commit.
    if (Has(buffer_ctrl_3d) && !IsPrimary()) {
        m_device->Track(this);
    }
}

SoundBuffer::~SoundBuffer()
{
    // The lock keeps a mix from using the buffer while it goes away. It is released at the end of
    // this body, before m_device is dropped, which matters because that may destroy the device and
    // the mutex with it.
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_device->GetMixer().Remove(this);
    m_device->Untrack(this);
}

// Expects the caller to hold the mixer lock and takes none itself, as the mutex is not recursive.
// The position is kept, so a later Play goes on from there.
void SoundBuffer::Halt()
{
    m_playing = false;
    m_device->GetMixer().Remove(this);
}

Result SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                         uint32_t* bytes2, uint32_t flags)
{
    if (IsPrimary() || !part1 || !bytes1 || m_locked) {
        return Result::InvalidCall;
    }
    if (m_lost) {
        return Result::BufferLost;
    }
    const uint32_t size = Bytes();
    // The flag overrides whatever offset and length were passed.
    if (flags & lock_entire_buffer) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) {
        return Result::InvalidParam;
    }
    // A lock running past the end wraps to the start, as the buffer is a ring.
    const uint32_t first = std::min(bytes, size - offset);
    *part1 = m_samples->data() + offset;
    *bytes1 = first;
    // With 1000 bytes, a lock of 300 at 900 gives 100 bytes in part1 and 200 from the start in
    // part2.
    if (part2 && bytes2) {
        *part2 = first < bytes ? m_samples->data() : nullptr;
        *bytes2 = bytes - first;
    } else if (first < bytes) {
        // A wrapping lock needs room for the second part. m_locked is still false here, so the
        // caller has nothing to unlock even though part1 was filled in.
        return Result::InvalidParam;
    }
    m_locked = true;
    return Result::Ok;
}

Result SoundBuffer::Unlock(void* part1, uint32_t, void*, uint32_t)
{
    // Only part1 is checked, and it may point anywhere inside the buffer. The sizes are ignored
    // because the caller wrote straight into the samples.
    if (!m_locked || !m_samples || part1 < static_cast<void*>(m_samples->data()) ||
        part1 >= static_cast<void*>(m_samples->data() + m_samples->size())) {
        return Result::InvalidParam;
    }
    m_locked = false;
    return Result::Ok;
}

Result SoundBuffer::SetFormat(const WaveFormat& format)
{
    if (!IsPrimary()) {
        return Result::InvalidCall;
    }
    if (m_device->Level() < CooperativeLevel::Priority) {
        return Result::PriorityLevelNeeded;
    }
    if (!format.IsPlayable()) {
        return Result::BadFormat;
    }
    // Only recorded for GetFormat; mixing keeps to output_rate.
    m_format = format;
    return Result::Ok;
}

Result SoundBuffer::GetFormat(WaveFormat& format) const
{
    format = m_format;
    return Result::Ok;
}

Result SoundBuffer::SetVolume(int32_t millibels)
{
    if (!Has(buffer_ctrl_volume)) {
        return Result::ControlUnavailable;
    }
    // Hundredths of a decibel below full volume: 0 leaves the sound as it is and -10000 is 100 dB
    // down.
    if (millibels < -10000 || millibels > 0) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_volume = millibels;
    return Result::Ok;
}

Result SoundBuffer::GetVolume(int32_t& millibels) const
{
    if (!Has(buffer_ctrl_volume)) {
        return Result::ControlUnavailable;
    }
    millibels = m_volume;
    return Result::Ok;
}

Result SoundBuffer::SetPan(int32_t pan)
{
    if (!Has(buffer_ctrl_pan)) {
        return Result::ControlUnavailable;
    }
    if (pan < -10000 || pan > 10000) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_pan = pan;
    return Result::Ok;
}

Result SoundBuffer::GetPan(int32_t& pan) const
{
    if (!Has(buffer_ctrl_pan)) {
        return Result::ControlUnavailable;
    }
    pan = m_pan;
    return Result::Ok;
}

Result SoundBuffer::SetFrequency(uint32_t hz)
{
    if (!Has(buffer_ctrl_frequency) || IsPrimary()) {
        return Result::ControlUnavailable;
    }
    // Zero is let through outside the range, as it means the format's own rate; GetFrequency then
    // reports that rate.
    if (hz != 0 && (hz < min_frequency || hz > max_frequency)) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_frequency = hz;
    return Result::Ok;
}

Result SoundBuffer::GetFrequency(uint32_t& hz) const
{
    if (!Has(buffer_ctrl_frequency)) {
        return Result::ControlUnavailable;
    }
    hz = m_frequency ? m_frequency : m_format.samples_per_sec;
    return Result::Ok;
}

Result SoundBuffer::SetCurrentPosition(uint32_t byte)
{
    if (IsPrimary()) {
        return Result::InvalidCall;
    }
    if (byte >= Bytes()) {
        return Result::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    // The position is kept in frames, so a byte inside a frame rounds down: with 4-byte frames,
    // byte 10 becomes frame 2 and reads back as 8.
    m_position = byte / m_format.block_align;
    return Result::Ok;
}

Result SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
    if (IsPrimary()) {
        return Result::InvalidCall;
    }
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    // The cast drops the fraction that resampling leaves in the position. Both cursors report this
    // same place.
    const uint32_t at = static_cast<uint32_t>(m_position) * m_format.block_align;
    if (play) {
        *play = at;
    }
    if (write) {
        *write = at;
    }
    return Result::Ok;
}

Result SoundBuffer::Play(uint32_t priority, uint32_t flags)
{
    if (m_device->Level() == CooperativeLevel::None) {
        return Result::PriorityLevelNeeded;
    }
    if (m_lost) {
        return Result::BufferLost;
    }
    // The primary is only marked as playing and never joins the mixer, since it has no samples to
    // mix.
    if (IsPrimary()) {
        if (!(flags & play_looping)) {
            return Result::InvalidParam;
        }
        m_playing = true;
        return Result::Ok;
    }
    // Flags and state are set under the same lock as the add, so the first mix already sees them.
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    m_priority = priority;
    m_play_flags = flags;
    m_playing = true;
    m_device->GetMixer().Add(this);
    return Result::Ok;
}

Result SoundBuffer::Stop()
{
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    Halt();
    return Result::Ok;
}

Result SoundBuffer::GetStatus(uint32_t& status) const
{
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    // Looping is reported only while playing, although the flags of the last Play remain stored.
    status = (m_playing ? status_playing : 0) | (m_lost ? status_buffer_lost : 0) |
             (m_playing && (m_play_flags & play_looping) ? status_looping : 0);
    return Result::Ok;
}

Result SoundBuffer::Restore()
{
    if (m_device->Level() < CooperativeLevel::Priority) {
        return Result::PriorityLevelNeeded;
    }
    // Only the mark is cleared: the samples are not refilled and playback does not resume by
    // itself.
    m_lost = false;
    return Result::Ok;
}

void SoundBuffer::MarkLost()
{
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    // Halting and marking share one lock. Lock and Play then refuse the buffer until Restore.
    Halt();
    m_lost = true;
}

Result SoundBuffer::Get3D(Ref<Buffer3D>& out)
{
    if (IsPrimary() || !Has(buffer_ctrl_3d)) {
        return Result::NoInterface;
    }
    // The control object holds a reference to the buffer, and the settings live in the buffer, so
    // several controls see the same values.
    out = Ref<Buffer3D>(new Buffer3D(Ref<SoundBuffer>::Share(this)));
    return Result::Ok;
}

Result SoundBuffer::GetListener(Ref<Listener>& out)
{
    if (!IsPrimary() || !Has(buffer_ctrl_3d)) {
        return Result::NoInterface;
    }
    out = Ref<Listener>(new Listener(m_device));
    return Result::Ok;
}

// Adds this voice to out and tells whether it is still playing. It takes no lock, so the caller
// must hold the mixer's, which the setters use.
bool SoundBuffer::Mix(int32_t* out, unsigned frames, const ListenerState& listener)
{
    if (!m_playing || !m_samples) {
        return false;
    }
    const uint32_t rate = m_frequency ? m_frequency : m_format.samples_per_sec;
    // Source frames to advance per output frame: 22050 Hz into 44100 Hz gives 0.5.
    double step = static_cast<double>(rate) / output_rate;
    Gains gains;
    const float volume = GainOfMillibels(m_volume);
    // A 3-D voice gets its left and right gains from its placement, which can also scale the rate;
    // m_pan plays no part.
    if (Has(buffer_ctrl_3d)) {
        const Placement placed = Place(m_applied, listener, Has(buffer_mute_3d_at_max_distance));
        gains = placed.gains;
        step *= placed.rate_scale;
    } else {
        gains = PanGains(m_pan);
    }
    gains.left *= volume;
    gains.right *= volume;
    const SourceView view{m_samples->data(), Frames(), m_format.channels, m_format.bits_per_sample};
    const bool looping = (m_play_flags & play_looping) != 0;
    const unsigned mixed =
        MixSource(view, m_position, step, gains, looping ? SourceEnd::Wrap : SourceEnd::Hold, out, frames);
    // A one-shot sound is over when it ran short or when it ended exactly with this block.
    // Rewinding lets the next Play start at the beginning.
    if (!looping && (mixed < frames || m_position >= Frames())) {
        m_playing = false;
        m_position = 0.0;
        return false;
    }
    return true;
}

// ---- 3-D --------------------------------------------------------------------

template<typename Change>
Result Buffer3D::Set(Change change, Apply apply)
{
    // The change goes to the pending set in both cases, so a later commit can't undo an immediate
    // one. Setting a deferred position and then an immediate velocity applies the velocity alone,
    // and the position waits for the commit.
    std::lock_guard<std::mutex> lock(m_buffer->m_device->GetMixer().Mutex());
    change(m_buffer->m_pending);
    if (apply == Apply::Immediate) {
        change(m_buffer->m_applied);
    }
    return Result::Ok;
}

Result Buffer3D::SetPosition(const Vector3& position, Apply apply)
{
    return Set([&](Params3D& p) { p.position = position; }, apply);
}

Result Buffer3D::SetVelocity(const Vector3& velocity, Apply apply)
{
    return Set([&](Params3D& p) { p.velocity = velocity; }, apply);
}

Result Buffer3D::SetMinDistance(float distance, Apply apply)
{
    // Written as a negated test so that NaN is refused along with zero and negative distances.
    if (!(distance > 0.0f)) {
        return Result::InvalidParam;
    }
    return Set([&](Params3D& p) { p.min_distance = distance; }, apply);
}

Result Buffer3D::SetMaxDistance(float distance, Apply apply)
{
    if (!(distance > 0.0f)) {
        return Result::InvalidParam;
    }
    return Set([&](Params3D& p) { p.max_distance = distance; }, apply);
}

Result Buffer3D::SetMode(Mode3D mode, Apply apply)
{
    return Set([&](Params3D& p) { p.mode = mode; }, apply);
}

Params3D Buffer3D::Committed() const
{
    std::lock_guard<std::mutex> lock(m_buffer->m_device->GetMixer().Mutex());
    // A copy of what mixing uses, without changes still deferred.
    return m_buffer->m_applied;
}

template<typename Change>
Result Listener::Set(Change change, Apply apply)
{
    // Works like Buffer3D::Set, but the pending state sits in the device and the applied one in
    // the mixer, so all listener objects of a device share them.
    Mixer& mixer = m_device->GetMixer();
    std::lock_guard<std::mutex> lock(mixer.Mutex());
    change(m_device->PendingListener());
    if (apply == Apply::Immediate) {
        change(mixer.Listener());
    }
    return Result::Ok;
}

Result Listener::SetPosition(const Vector3& position, Apply apply)
{
    return Set([&](ListenerState& l) { l.position = position; }, apply);
}

Result Listener::SetVelocity(const Vector3& velocity, Apply apply)
{
    return Set([&](ListenerState& l) { l.velocity = velocity; }, apply);
}

Result Listener::SetOrientation(const Vector3& front, const Vector3& top, Apply apply)
{
    // Both vectors change in one step, so no mix pairs a new front with an old top. They are
    // stored as given, without normalising.
    return Set(
        [&](ListenerState& l) {
            l.front = front;
            l.top = top;
        },
        apply);
}

Result Listener::SetDistanceFactor(float factor, Apply apply)
{
    if (!(factor > 0.0f)) {
        return Result::InvalidParam;
    }
    return Set([&](ListenerState& l) { l.distance_factor = factor; }, apply);
}

Result Listener::SetRolloffFactor(float factor, Apply apply)
{
    // Both ends are allowed, and the negation also refuses NaN.
    if (!(factor >= 0.0f && factor <= 10.0f)) {
        return Result::InvalidParam;
    }
    return Set([&](ListenerState& l) { l.rolloff_factor = factor; }, apply);
}

Result Listener::SetDopplerFactor(float factor, Apply apply)
{
    if (!(factor >= 0.0f && factor <= 10.0f)) {
        return Result::InvalidParam;
    }
    return Set([&](ListenerState& l) { l.doppler_factor = factor; }, apply);
}

Result Listener::CommitDeferredSettings()
{
    // Commits the deferred settings of every tracked 3-D buffer on the device, and not just the
    // listener's.
    m_device->CommitDeferred();
    return Result::Ok;
}

ListenerState Listener::Committed() const
{
    std::lock_guard<std::mutex> lock(m_device->GetMixer().Mutex());
    return m_device->GetMixer().Listener();
}

}
