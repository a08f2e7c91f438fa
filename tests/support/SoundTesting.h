#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Fixtures and checks for sound tests: WAV files from Python's wave module,
// MP3 files from lame, and measures of rendered 16-bit stereo.

// A 16- or 8-bit PCM WAV of frames frames: kind "sine FREQUENCY AMPLITUDE"
// or "noise SEED AMPLITUDE". Empty on success, else what the writer said.
std::string MakeWav(const std::string& path, unsigned rate, unsigned channels, unsigned bits, unsigned frames,
                    const std::string& kind);
// True when lame is on the path.
bool HaveLame();
// Encodes a WAV into an MP3 with lame; false when it failed.
bool MakeMp3(const std::string& wav, const std::string& mp3);
// Whitespace-separated integers from a tool's output.
std::vector<int16_t> ParseSamples(const std::string& text);
// 16-bit little-endian samples of a raw file.
std::vector<int16_t> ReadRawSamples(const std::string& path);
// One channel (0 left, 1 right) of interleaved stereo.
std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, unsigned channel);
// Frequency from the rising zero crossings of one channel.
double ZeroCrossingFrequency(const std::vector<int16_t>& samples, unsigned rate);
double Rms(const std::vector<int16_t>& samples);
// The largest difference between two equally long sequences; -1 when the lengths differ.
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b);
