#pragma once

#include <functional>
#include <istream>
#include <string>

#include "support/NetTesting.h"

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

// A bounded search of one address for a session, polled once a pass; the
// first session found is joined through the program's own join.
class KcSessionSearch
{
public:
    // Prints "searching ADDRESS", or "error cannot search ADDRESS" when the
    // program has joined already or the address is refused.
    void Begin(const std::string& address, bool joined);
    // One pass: with a session found, ends the search and joins it through
    // join (index 0), printing "joining NAME" or "error cannot join NAME";
    // after the last pass without one, "error no session found".
    void Poll(const std::function<bool()>& join);
    bool IsSearching() const { return m_passes_left > 0; }

private:
    static constexpr unsigned m_passes = 1000;
    unsigned m_passes_left = 0;
};

// A world of count test sims; after each sim the application ticks (the loader's progress step), so a
// client keeps its session alive while it is built.
KcWorld* KMakeTestWorld(const std::string& name, unsigned count);

// A sim of the test programs' worlds, made from an INI template whose
// "Properties" section may set, besides the sim's own: transmit (sent to
// clients; default 1), update (its updates sent too; default 1) and drift (a
// velocity it starts with, "(x, y, z)"). Registered as "KcNetProgramSim".
class KcNetProgramSim : public KcNetTestSim
{
    KM_DECLARE_CLASS(KcNetProgramSim);
    KM_DECLARE_PROPERTIES()

    KcObject* Clone() const override;
    bool Load(const KcINIFile& ini) override;

    bool m_transmit = true;
    bool m_update = true;
    tVector m_drift{KZero};
};

// The ship of a test client's player: both programs count sims of this class
// as player sims. Registered as "KcNetProgramShip".
class KcNetProgramShip : public KcNetProgramSim
{
    KM_DECLARE_CLASS(KcNetProgramShip);

    KcObject* Clone() const override;
};

// A sim made from the template at that URL, or null; traced as "error".
KiSim* KNetCreateSim(const std::string& url);
// True for sims of the ship class.
bool KNetIsShip(const KiSim* sim);
// One line per sim of the world, in its order, then "end":
// "sim ID ROLE REMOTE X Y Z TEMPLATE NAME".
void KNetPrintSims(const KcWorld* world);
// The name of the sim with that id, or "-" when there is none.
std::string KNetSimName(unsigned id);
// "move X Y Z" or "velocity X Y Z" (the command and the words after it) for
// the sim; false, printing "error", when the sim is null or the words are
// not three numbers.
bool KNetSteer(KiSim* sim, const std::string& command, std::istream& words);
// The first sim of the world made from the template, or null.
KiSim* KNetFindSim(KcWorld* world, const std::string& url);
