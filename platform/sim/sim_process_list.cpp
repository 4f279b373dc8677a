// The running processes of the simulated machine: this process, named after
// the machine's program path, and the processes its file lists in the
// `processes` section, so a test can put another instance of a program on
// the machine. Programs on the simulated machine are told apart by their
// executable's name alone, as the platform's own programs are, so the
// single-instance lock is always granted.
#include <unistd.h>

#include "platform/errors.h"
#include "platform/sim/json_util.h"
#include "platform/sim/machine.h"

namespace zel::sim {

using namespace zel::platform;

namespace {

// The executable names a snapshot reports are at most MAX_PATH characters.
constexpr size_t kMaxExeFileChars = 259;

class SimProcessList final : public ProcessList {
 public:
  SimProcessList(SimMachine& machine, std::vector<ProcessEntry> listed)
      : machine_(machine), listed_(std::move(listed)) {}

  bool SnapshotProcesses(std::vector<ProcessEntry>* processes) override {
    const std::string& path = machine_.ProgramPath();
    size_t slash = path.find_last_of("/\\");
    processes->clear();
    processes->push_back({GetCurrentProcessId(), slash == std::string::npos ? path : path.substr(slash + 1)});
    processes->insert(processes->end(), listed_.begin(), listed_.end());
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  uint32_t GetCurrentProcessId() override { return static_cast<uint32_t>(::getpid()); }
  std::intptr_t LockProgramInstance(const std::string&) override { return 1; }

 private:
  SimMachine& machine_;
  std::vector<ProcessEntry> listed_;
};

}  // namespace

std::unique_ptr<ProcessList> MakeSimProcessList(SimMachine& machine, const Json& section) {
  CheckKeys(section, {"running", "comment"}, "processes");
  std::vector<ProcessEntry> listed;
  if (section.contains("running")) {
    const Json& running = section["running"];
    if (!running.is_array()) throw FixtureError("processes.running: expected a list");
    for (size_t i = 0; i < running.size(); ++i) {
      std::string where = "processes.running[" + std::to_string(i) + "]";
      const Json& entry = running[i];
      CheckKeys(entry, {"name", "pid", "comment"}, where);
      ProcessEntry process;
      process.szExeFile = TextOr(entry, "name", "", where);
      if (process.szExeFile.empty() || process.szExeFile.size() > kMaxExeFileChars)
        throw FixtureError(where + ".name: expected the executable's file name (1 to 259 characters)");
      process.th32ProcessID = static_cast<uint32_t>(IntegerOr(entry, "pid", 1000 + static_cast<int64_t>(i), 1, 0xFFFFFFFF, where));
      listed.push_back(std::move(process));
    }
  }
  return std::make_unique<SimProcessList>(machine, std::move(listed));
}

}  // namespace zel::sim
