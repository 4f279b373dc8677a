// The desktop program's start-up checks before its main window: the left-over
// TRIM state is cleaned up (app/startup_trim_state.h), and unless a TRIM still
// counts as running the update server is asked for the latest program
// version. When the answer names another version the user is asked (366,
// caption 367) whether to update now; on Yes the installer the answer names is
// downloaded into the current directory, checked against its announced size
// and CRC, handed to the desktop's opener and the program ends.
//
// Only a download that arrived whole and checked is started: after a failed
// one the user is told, and the program starts as it is.
#pragma once

#include "app/app_state.h"

namespace zel {

class Shell;

// Asks for a newer version, and on Yes downloads and starts its installer.
// True when the installer was started and the program must end now.
bool OfferNewerVersion(const AppState& state, Shell& shell);

// All the start-up checks, in their order. Without a shell (a program that
// has no window to ask in) only the TRIM state is cleaned up. True when the
// program must end now.
bool RunStartupChecks(const AppState& state, Shell* shell);

}  // namespace zel
