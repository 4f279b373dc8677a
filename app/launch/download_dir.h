// The desktop program's download folder: "--download-dir DIR" makes DIR the
// program's current directory before it starts, so the files the program
// puts in the current directory (downloaded firmware images and installers,
// Decrypted.log, the report's diskpart script) land in a folder the user
// chose and can reach. A desktop entry starts the program this way
// (docs/desktop-program.md, "The download folder"); without the option the
// program stays where it was started.
#pragma once

#include <string>
#include <vector>

namespace zel {

// Removes "--download-dir DIR" / "--download-dir=DIR" from `args` (args[0]
// stays) into `dir`. The error text when the option has no folder; empty
// otherwise (`dir` stays empty when the option is absent).
std::string TakeDownloadDir(std::vector<std::string>& args, std::string* dir);

// Makes `dir` the current directory. A missing last level is created (its
// parent must exist); when the program runs as root for a user (PKEXEC_UID,
// SUDO_UID) and the parent is that user's, the new folder is given to that
// user, so the user can read and remove what lands in it. Paths the other
// options named (a machine file, --registry-out) were taken before, from the
// folder the program was started in. The error text, or empty when the
// folder is the current directory now.
std::string EnterDownloadDir(const std::string& dir);

}  // namespace zel
