// The start-up probe: with ZELVANE_STARTUP_PROBE set in the environment, the
// desktop program reports when the main window has painted its first frame
// and ends there. One line goes to standard output:
//
//   first-frame after-discovery-ms=N since-process-start-ms=N resident-kB=N
//
// after-discovery-ms counts from the hand-over to the window (the start-up
// and the first drive discovery are done), since-process-start-ms from the
// process's start as the kernel recorded it (10 ms steps), resident-kB is the
// program's resident memory at that moment. The start-up benchmark
// (benchmarks/startup.cpp) runs the program with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace zel::qt {

// Whether the environment asks for the probe.
bool StartupProbeRequested();

// Watches `window` for its first paint; then prints the line and quits the
// application's event loop. `handedOver` is when the window's building began.
void InstallStartupProbe(QWidget& window, std::chrono::steady_clock::time_point handedOver);

// This process's resident memory in kB (VmRSS of /proc/self/status), and
// the milliseconds since the process started; none where they cannot be read.
std::optional<int64_t> ResidentKilobytes();
std::optional<int64_t> MillisecondsSinceProcessStart();

}  // namespace zel::qt
