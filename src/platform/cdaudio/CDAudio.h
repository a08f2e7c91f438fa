#pragma once

#include <cstdint>

// A CD-audio layer shaped after the commands a CD player device sends. The
// disc is the folder "cdaudio" in the run folder holding "track01.wav",
// "track02.wav" and so on without gaps; track n starts where the one before
// ends. Without the folder there is no drive. Positions are milliseconds;
// playback is a stream of the live sound device's mixer.
namespace cdaudio
{

enum class Result
{
    Ok = 0,
    NoDrive,  // no folder to stand for the drive
    BadDevice,  // the id names no open device
    Busy,  // the drive is held by a device opened without sharing
    NotReady,  // no disc: the folder has no first track
    OutOfRange,  // a position or track beyond the disc
    BadTimeFormat,  // only milliseconds are offered
    CannotPlay  // no sound device to play through
};

enum class TimeFormat
{
    Milliseconds,
    MinuteSecondFrame
};

enum class Item
{
    Ready,  // 1 with a disc, else 0
    CurrentTrack,  // the track the play position is in
    Position,  // the play position; for a track, its start
    NumberOfTracks,
    Length  // the disc's length; for a track, its own
};

// Opens the drive; the id is written on success.
Result Open(bool shareable, uint32_t& id);
// Closes every device opened and stops their playback.
Result CloseAll();
// Plays from one position up to another.
Result Play(uint32_t id, uint32_t from, uint32_t to);
Result Stop(uint32_t id);
Result SetTimeFormat(uint32_t id, TimeFormat format);
// The item for the disc; value is written on success.
Result Status(uint32_t id, Item item, uint32_t& value);
// The position (start) or length of one track, numbered from 1.
Result TrackStatus(uint32_t id, Item item, uint32_t track, uint32_t& value);

}
