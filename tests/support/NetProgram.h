#pragma once

#include <string>

class KcWorld;

// The common frame of the test programs that stand for the game in a
// network session: each runs in a folder whose "tarn.ini" names the network
// device, prints its events on standard output, one line each, and takes
// commands on standard input, one a line.

// Prints one line and flushes it, so that a reading test sees it at once.
void KNetPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads "tarn.ini" from the working folder, then creates and initialises the
// device its "network_device" setting of [KcGame] names, with the game's
// application identifier. On failure prints "error <what>" and returns false
// with nothing left made.
bool KNetStartDevice();
// Terminates and destroys the device.
void KNetStopDevice();

// Whole lines from standard input, without waiting for one.
class KcCommandReader
{
public:
    // True with the next whole line (without its line end). At the end of
    // the input the last unended line counts as whole.
    bool Next(std::string& line);
    // The input has ended and every line was taken.
    bool Ended() const { return m_ended && m_pending.empty(); }

private:
    std::string m_pending;
    bool m_ended = false;
};

// A world of count test sims; after each sim the application ticks (the loader's progress step), so a
// client keeps its session alive while it is built.
KcWorld* KMakeTestWorld(const std::string& name, unsigned count);
