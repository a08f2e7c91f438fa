#pragma once

#include <initializer_list>
#include <string>

#include "support/TempFolder.h"

// Runs of the game's application by the launcher, headless, in a folder of
// their own that holds a copy of the generated universe.
namespace gamerun
{
// Copies the universe into the folder without the screenshots and saves of
// the runs made in it.
void CopyUniverse(const std::string& universe, const KcTempFolder& folder);
// Puts a flight's act package over the sample act in the folder's copy and
// copies the flight's event scripts beside it.
void UseAct(const KcTempFolder& folder, const std::string& act, const std::string& events_folder,
            std::initializer_list<const char*> events);
// The shell command that runs the game in the folder on the event script for
// at most the frames, on the stepped clock (33 ms a frame) from seed 1. The
// prefix (environment assignments, then perhaps a wrapper such as xvfb-run)
// goes before the launcher, which the shell becomes, so that signals and the
// exit status are the game's own.
std::string Command(const std::string& loader, const KcTempFolder& folder, const std::string& events, unsigned frames,
                    const std::string& prefix = "");
// The command's exit status, its output discarded; -1 when it did not exit.
int Run(const std::string& command);
// The file name of a run's screenshot by its number: "shot0007.bmp".
std::string ShotName(unsigned shot);
}  // namespace gamerun
