#pragma once

#include "platform/d3d7/RefCounted.h"
#include "platform/dsound/Backend.h"
#include "platform/dsound/Format.h"
#include "platform/dsound/Mixer.h"
#include "platform/dsound/Result.h"

#include <memory>
#include <string>
#include <vector>

// A DirectSound-shaped layer: a device object, sound buffers (primary and
// secondary), their 3-D interfaces and the listener, over the mixer.
namespace dsound
{

using d3d7::Ref;
using d3d7::RefCounted;

class SoundBuffer;
class Buffer3D;
class Listener;

enum class CooperativeLevel
{
    None,
    Normal,
    Priority,
    Exclusive
};

// Buffer description flags.
constexpr uint32_t buffer_primary = 0x1, buffer_static = 0x2, buffer_ctrl_3d = 0x10, buffer_ctrl_frequency = 0x20,
                   buffer_ctrl_pan = 0x40, buffer_ctrl_volume = 0x80, buffer_get_current_position2 = 0x10000,
                   buffer_mute_3d_at_max_distance = 0x20000, buffer_loc_defer = 0x40000;
// Play flags.
constexpr uint32_t play_looping = 0x1, play_terminate_by_distance = 0x10;
// Status bits.
constexpr uint32_t status_playing = 0x1, status_buffer_lost = 0x2, status_looping = 0x4;
// Lock flags.
constexpr uint32_t lock_entire_buffer = 0x2;
// Capability flags.
constexpr uint32_t caps_primary_mono = 0x1, caps_primary_stereo = 0x2, caps_primary_8bit = 0x4,
                   caps_primary_16bit = 0x8;
// How a 3-D setting applies.
enum class Apply
{
    Immediate,
    Deferred
};

struct Caps
{
    uint32_t flags = 0;
};

struct BufferDesc
{
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t buffer_bytes = 0;
    const WaveFormat* format = nullptr;
};

// The sound device. The output opens when it is created: the memory backend
// when the layer is told so, else SDL audio.
class Device : public RefCounted
{
public:
    static Result Create(Ref<Device>& out);

    Result SetCooperativeLevel(void* window, CooperativeLevel level);
    Result Compact();
    Result GetCaps(Caps& caps) const;
    Result CreateSoundBuffer(const BufferDesc& desc, Ref<SoundBuffer>& out);
    Result DuplicateSoundBuffer(SoundBuffer* original, Ref<SoundBuffer>& out);

    CooperativeLevel Level() const { return m_level; }
    void* Window() const { return m_p_window; }
    unsigned Compactions() const { return m_compactions; }
    // Empty unless the output fell back to SDL's dummy driver.
    const std::string& OutputNote() const { return m_note; }
    Mixer& GetMixer() { return m_mixer; }
    Backend& Output() { return *m_output; }

    // 3-D buffers and the listener whose deferred settings wait for a commit.
    void Track(SoundBuffer* buffer);
    void Untrack(SoundBuffer* buffer);
    void CommitDeferred();
    ListenerState& PendingListener() { return m_pending_listener; }

private:
    Device();
    ~Device() override;

    Mixer m_mixer;
    std::unique_ptr<Backend> m_output;
    std::string m_note;
    CooperativeLevel m_level = CooperativeLevel::None;
    void* m_p_window = nullptr;
    unsigned m_compactions = 0;
    std::vector<SoundBuffer*> m_tracked;
    ListenerState m_pending_listener;
};

// A buffer of samples. The primary buffer stands for the output (format,
// play state, listener); a secondary buffer is a voice of the mixer.
class SoundBuffer : public RefCounted, public Voice
{
public:
    Result Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                uint32_t flags);
    Result Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
    Result SetFormat(const WaveFormat& format);
    Result GetFormat(WaveFormat& format) const;
    Result SetVolume(int32_t millibels);
    Result GetVolume(int32_t& millibels) const;
    Result SetPan(int32_t pan);
    Result GetPan(int32_t& pan) const;
    Result SetFrequency(uint32_t hz);
    Result GetFrequency(uint32_t& hz) const;
    Result SetCurrentPosition(uint32_t byte);
    Result GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    Result Play(uint32_t priority, uint32_t flags);
    Result Stop();
    Result GetStatus(uint32_t& status) const;
    Result Restore();
    // The 3-D interface of a secondary buffer made with 3-D control.
    Result Get3D(Ref<Buffer3D>& out);
    // The listener of a primary buffer made with 3-D control.
    Result GetListener(Ref<Listener>& out);

    // What the device does when another program takes the sound hardware:
    // the buffer stops and refuses to play until restored.
    void MarkLost();
    uint32_t Flags() const { return m_flags; }
    uint32_t Bytes() const { return static_cast<uint32_t>(m_samples ? m_samples->size() : 0); }
    uint32_t PlayPriority() const { return m_priority; }
    uint32_t PlayFlags() const { return m_play_flags; }

    bool Mix(int32_t* out, unsigned frames, const ListenerState& listener) override;

private:
    friend class Device;
    friend class Buffer3D;

    SoundBuffer(Ref<Device> device, uint32_t flags, const WaveFormat& format, uint32_t bytes);
    ~SoundBuffer() override;
    bool IsPrimary() const { return (m_flags & buffer_primary) != 0; }
    bool Has(uint32_t control) const { return (m_flags & control) != 0; }
    uint32_t Frames() const { return m_format.block_align ? Bytes() / m_format.block_align : 0; }
    // Stops and leaves the mixer; the caller holds the mixer lock.
    void Halt();

    Ref<Device> m_device;
    uint32_t m_flags;
    std::shared_ptr<std::vector<uint8_t>> m_samples;
    bool m_locked = false;
    int32_t m_volume = 0, m_pan = 0;
    uint32_t m_frequency = 0;  // 0: the format's rate
    double m_position = 0.0;
    bool m_playing = false, m_lost = false;
    uint32_t m_priority = 0, m_play_flags = 0;
    // 3-D: what the mixer uses, and what waits for a commit.
    Params3D m_applied, m_pending;
    WaveFormat m_format;
};

class Buffer3D : public RefCounted
{
public:
    Result SetPosition(const Vector3& position, Apply apply);
    Result SetVelocity(const Vector3& velocity, Apply apply);
    Result SetMinDistance(float distance, Apply apply);
    Result SetMaxDistance(float distance, Apply apply);
    Result SetMode(Mode3D mode, Apply apply);
    // The values set, committed or not.
    const Params3D& Settings() const { return m_buffer->m_pending; }
    // The values the mixer uses.
    Params3D Committed() const;

private:
    friend class SoundBuffer;
    explicit Buffer3D(Ref<SoundBuffer> buffer) : m_buffer(std::move(buffer)) {}
    template<typename Change>
    Result Set(Change change, Apply apply);

    Ref<SoundBuffer> m_buffer;
};

class Listener : public RefCounted
{
public:
    Result SetPosition(const Vector3& position, Apply apply);
    Result SetVelocity(const Vector3& velocity, Apply apply);
    Result SetOrientation(const Vector3& front, const Vector3& top, Apply apply);
    Result SetDistanceFactor(float factor, Apply apply);
    Result SetRolloffFactor(float factor, Apply apply);
    Result SetDopplerFactor(float factor, Apply apply);
    Result CommitDeferredSettings();
    const ListenerState& Settings() const { return m_device->PendingListener(); }
    ListenerState Committed() const;

private:
    friend class SoundBuffer;
    explicit Listener(Ref<Device> device) : m_device(std::move(device)) {}
    template<typename Change>
    Result Set(Change change, Apply apply);

    Ref<Device> m_device;
};

// What tests set up beneath the layer.
class Layer
{
public:
    // Memory output off, no failures.
    static void Reset();
    // Devices made from now on render into memory.
    static void UseMemoryOutput(bool memory);
    // The live device's memory output; null without one.
    static MemoryBackend* Memory();
    // The live device (the one made last and not yet gone); null without one.
    static Device* Live();
    // Device::Create fails while set.
    static void FailDeviceCreation(bool fail);
    // Filter graphs cannot be made while set.
    static void FailGraphCreation(bool fail);
    static bool GraphCreationFails();

private:
    friend class Device;
    static bool m_memory, m_fail_device, m_fail_graph;
    static Device* m_p_live;
};

}
