// The desktop program's start on the demo machine, offscreen: the time from
// the process's start to the first painted frame of the main window, the part
// of it after the drive discovery, and the resident memory at that frame.
//
// Each iteration starts build/bin/SSDZelvane --machine demo with the start-up
// probe (ZELVANE_STARTUP_PROBE, app/qt/startup_probe.h), which prints one line
// at the first frame and ends the program. The iteration's time is measured
// here, from just before the process is spawned to the arrival of that line;
// the counters carry the program's own figures (means over the iterations).
//
//   build/benchmarks/bench_startup --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Probe {
  bool ok = false;
  double toFrameMs = 0;        // measured here: spawn to the line
  long long afterDiscoveryMs = 0;
  long long residentKb = 0;
};

// Runs the program once; the probe's line is read from its standard output.
Probe RunOnce(const std::string& program) {
  Probe probe;
  int out[2];
  if (pipe(out) != 0) return probe;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) == 0 || std::strncmp(*e, "ZELVANE_", 8) == 0) continue;
    env.emplace_back(*e);
  }
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  env.emplace_back("ZELVANE_STARTUP_PROBE=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string machineOption = "--machine";
  std::string demo = "demo";
  std::string name = program;
  char* argv[] = {name.data(), machineOption.data(), demo.data(), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return probe;
  }
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    if (text.find('\n') != std::string::npos) break;
  }
  const auto lineAt = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long since = 0;
  probe.ok = std::sscanf(text.c_str(),
                         "first-frame after-discovery-ms=%lld since-process-start-ms=%lld resident-kB=%lld",
                         &probe.afterDiscoveryMs, &since, &probe.residentKb) == 3;
  probe.toFrameMs = std::chrono::duration<double, std::milli>(lineAt - start).count();
  return probe;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const std::string program = std::string(ZEL_BIN_DIR) + "/SSDZelvane";
  double afterDiscovery = 0, resident = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    Probe p = RunOnce(program);
    if (!p.ok) {
      state.SkipWithError("SSDZelvane did not report its first frame");
      return;
    }
    state.SetIterationTime(p.toFrameMs / 1000.0);
    afterDiscovery += static_cast<double>(p.afterDiscoveryMs);
    resident += static_cast<double>(p.residentKb);
    ++runs;
  }
  if (runs == 0) return;
  state.counters["after_discovery_ms"] = afterDiscovery / static_cast<double>(runs);
  state.counters["resident_MB"] = resident / static_cast<double>(runs) / 1024.0;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
