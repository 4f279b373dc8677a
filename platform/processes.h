// Processes and named objects of the seam: the command lines the system
// starts and named mutexes. (Windows found by title: platform/windows.h.)
#pragma once

#include <cstdint>
#include <string>

namespace zel::platform {

class Processes {
 public:
  virtual ~Processes() = default;

  // Starts a command line with standard output and error captured (the
  // platform's CreateProcessW with an inherited pipe) and collects everything
  // it writes until it ends. False with the last error set when it cannot start.
  virtual bool RunAndCapture(const std::string& commandLine, std::string* output) = 0;

  // CreateMutexW (not owned); the handle stays valid until the process ends
  // or it is closed. Returns 0 on failure.
  virtual std::intptr_t CreateMutexW(const std::string& name) = 0;

  // Starts a command line without a window of its own in the show state
  // given (SW_HIDE is 0), as the platform's WinExec does; its output and
  // result are not looked at. Returns a value above 31 when it started, else
  // an error number. A backend carries the command out as RunAndCapture
  // does, unless it has a better way.
  virtual uint32_t WinExec(const std::string& commandLine, uint32_t showCommand);
};

}  // namespace zel::platform
