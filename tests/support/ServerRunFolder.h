#pragma once

#include <string>

#include "support/TempFolder.h"

// A run folder for the dedicated server on the sample universe: its
// resources and its "tarn.ini" with the game and query ports left to the
// system, so that servers of tests beside each other never meet. The first
// text replaced is replaced; extra lines end the file.
void KMakeServerRunFolder(const KcTempFolder& folder, const std::string& universe, const std::string& replaced = "",
                          const std::string& replacement = "", const std::string& extra = "");

// The port the server in the folder hosts the named session on, from its
// log; 0 when it says none.
unsigned KHostedPort(const KcTempFolder& folder, const std::string& session);

// A UDP port of 127.0.0.1 the system had free a moment ago, for a game that
// must be told its port before it starts.
int KFreeGamePort();

// The game port of the copy of the universe in the folder: its servers host
// there and its games look for them there.
void KSetGamePort(const KcTempFolder& folder, int port);
