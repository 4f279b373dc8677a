#include "platform/processes.h"

#include "platform/errors.h"

namespace zel::platform {

uint32_t Processes::WinExec(const std::string& commandLine, uint32_t /*showCommand*/) {
  // Nothing of the command is shown or kept; what counts is that it started.
  std::string ignored;
  if (RunAndCapture(commandLine, &ignored)) return 33;
  const uint32_t error = GetLastError();
  return error != 0 && error < 32 ? error : ERROR_FILE_NOT_FOUND;
}

}  // namespace zel::platform
