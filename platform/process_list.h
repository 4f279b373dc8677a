// The machine's running processes as the platform's process snapshot lists
// them, this process's id, and a lock a program holds to run only once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::platform {

// One entry of the snapshot (PROCESSENTRY32W): the process id and the file
// name of its executable, without its folder.
struct ProcessEntry {
  uint32_t th32ProcessID = 0;
  std::string szExeFile;
  bool operator==(const ProcessEntry&) const = default;
};

class ProcessList {
 public:
  virtual ~ProcessList() = default;

  // The processes running now (CreateToolhelp32Snapshot, Process32First,
  // Process32Next). False with the last error set when the platform cannot
  // list them.
  virtual bool SnapshotProcesses(std::vector<ProcessEntry>* processes) = 0;
  virtual uint32_t GetCurrentProcessId() = 0;

  // A lock of the program's own, held until the process ends: a token (never
  // 0) when this process now holds the lock named `name`; 0 when another
  // process holds it (last error ERROR_ALREADY_EXISTS) or the lock cannot be
  // made (another last error). A platform whose programs are told apart by
  // their executable's name alone needs no lock and always grants it.
  virtual std::intptr_t LockProgramInstance(const std::string& name) = 0;
};

}  // namespace zel::platform
