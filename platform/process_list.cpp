#include "platform/process_list.h"

#include <unistd.h>

#include "platform/errors.h"
#include "platform/platform.h"

namespace zel::platform {

namespace {

// The process list of a platform that does not say: this process alone,
// named after the program's file; the lock is always granted.
class OnlyThisProcess final : public ProcessList {
 public:
  bool SnapshotProcesses(std::vector<ProcessEntry>* processes) override {
    std::string path = Current().Sys().GetModuleFileName();
    size_t slash = path.find_last_of("/\\");
    processes->assign(1, ProcessEntry{GetCurrentProcessId(),
                                      slash == std::string::npos ? path : path.substr(slash + 1)});
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  uint32_t GetCurrentProcessId() override { return static_cast<uint32_t>(::getpid()); }
  std::intptr_t LockProgramInstance(const std::string&) override { return 1; }
};

}  // namespace

ProcessList& Platform::ProcessList() {
  static OnlyThisProcess only;
  return only;
}

}  // namespace zel::platform
