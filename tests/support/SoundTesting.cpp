/*
 * Makes sound files with outside tools and measures the samples rendered from them. MakeWav and
 * MakeMp3 run a script and an encoder; ParseSamples and ReadRawSamples turn text or raw bytes into
 * 16-bit samples. Channel splits stereo so that the frequency measure sees one signal, while Rms
 * and MaxDifference take any sequence.
 */
#include "SoundTesting.h"

#include "SupportScript.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

std::string MakeWav(const std::string& path, unsigned rate, unsigned channels, unsigned bits, unsigned frames,
                    const std::string& kind)
{
    return RunSupportScript("make_wav.py", "'" + path + "' " + std::to_string(rate) + " " + std::to_string(channels) +
                                               " " + std::to_string(bits) + " " + std::to_string(frames) + " " + kind);
}

bool HaveLame()
{
    // The shell's exit status answers the question; the output is discarded to keep the test log
    // quiet.
    return std::system("command -v lame >/dev/null 2>&1") == 0;
}

bool MakeMp3(const std::string& wav, const std::string& mp3)
{
    return std::system(("lame --quiet '" + wav + "' '" + mp3 + "'").c_str()) == 0;
}

std::vector<int16_t> ParseSamples(const std::string& text)
{
    std::istringstream in(text);
    std::vector<int16_t> samples;
    int value = 0;
    // Reading ends at the first token that is not an integer, and the samples before it are kept.
    while (in >> value) {
        samples.push_back(static_cast<int16_t>(value));
    }
    return samples;
}

std::vector<int16_t> ReadRawSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An odd last byte is dropped, and a file that cannot be opened gives no samples.
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Both bytes go through uint8_t so that a negative char does not spread its sign into the
        // other byte: 0x34 then 0x12 gives 0x1234.
        samples[i] =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

std::vector<int16_t> Channel(const std::vector<int16_t>& stereo, unsigned channel)
{
    std::vector<int16_t> one;
    for (size_t i = channel; i < stereo.size(); i += 2) {
        one.push_back(stereo[i]);
    }
    return one;
}

double ZeroCrossingFrequency(const std::vector<int16_t>& samples, unsigned rate)
{
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Only the step from below zero to zero or above counts, which is once per period for a
        // plain sine.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods. Crossings at samples 100, 200 and 300 at a rate of 22050
    // give 2 * 22050 / 200 = 220.5 Hz; with fewer than two there is no period to measure.
    return crossings < 2 ? 0.0 : static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

double Rms(const std::vector<int16_t>& samples)
{
    double sum = 0.0;
    for (const int16_t s : samples) {
        // Squared as double, so that long loud signals cannot overflow the sum.
        sum += static_cast<double>(s) * s;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    if (a.size() != b.size()) {
        return -1;
    }
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // The subtraction is done in int, so even -32768 against 32767 gives 65535 without
        // wrapping.
        worst = std::max(worst, std::abs(a[i] - b[i]));
    }
    return worst;
}
