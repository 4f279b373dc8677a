#include "platform/sim/sim_processes_services.h"

#include "platform/errors.h"
#include "platform/format.h"
#include "platform/sim/machine.h"
#include "platform/text.h"

namespace zel::sim {

using namespace zel::platform;

namespace {

bool IsProgram(const std::string& word, const char* name) {
  return EqualsNoCaseAscii(word, name) || EqualsNoCaseAscii(word, std::string(name) + ".exe");
}

// A service name as the command line gives it, without its quotes.
std::string Unquoted(const std::string& word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') return word.substr(1, word.size() - 2);
  return word;
}

bool StartTypeOf(const std::string& word, uint32_t* type) {
  if (EqualsNoCaseAscii(word, "disabled")) *type = SERVICE_DISABLED;
  else if (EqualsNoCaseAscii(word, "auto")) *type = SERVICE_AUTO_START;
  else if (EqualsNoCaseAscii(word, "demand")) *type = SERVICE_DEMAND_START;
  else return false;
  return true;
}

bool Finish(std::string* output, const std::string& text) {
  if (output) *output = text;
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool NetStop(SimMachine& machine, const std::string& name, std::string* output) {
  Services& scm = machine.Services();
  SC_HANDLE manager = scm.OpenSCManagerW("", SC_MANAGER_CONNECT);
  if (manager == 0) return Finish(output, "System error 5 has occurred.\r\n\r\nAccess is denied.\r\n");
  SC_HANDLE service = scm.OpenServiceW(manager, name, SERVICE_STOP | SERVICE_QUERY_STATUS);
  std::string text;
  if (service == 0) {
    text = "The service name is invalid.\r\n";
  } else {
    SERVICE_STATUS status;
    text = scm.ControlService(service, SERVICE_CONTROL_STOP, &status)
               ? "The " + name + " service was stopped successfully.\r\n"
               : Format("System error %u has occurred.\r\n", static_cast<unsigned>(GetLastError()));
    scm.CloseServiceHandle(service);
  }
  scm.CloseServiceHandle(manager);
  return Finish(output, text);
}

bool ScConfig(SimMachine& machine, const std::string& name, uint32_t startType, std::string* output) {
  Services& scm = machine.Services();
  bool changed = false;
  SC_HANDLE manager = scm.OpenSCManagerW("", SC_MANAGER_CONNECT);
  if (manager != 0) {
    SC_HANDLE service = scm.OpenServiceW(manager, name, SERVICE_CHANGE_CONFIG);
    if (service != 0) {
      changed = scm.ChangeServiceConfigW(service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE);
      scm.CloseServiceHandle(service);
    }
    scm.CloseServiceHandle(manager);
  }
  Registry& reg = machine.Reg();
  HKEY key = 0;
  if (reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\services\\" + name, 0, KEY_ALL_ACCESS,
                        &key) == ERROR_SUCCESS) {
    uint8_t bytes[4] = {static_cast<uint8_t>(startType), 0, 0, 0};
    changed = reg.RegSetValueExW(key, "Start", REG_DWORD, bytes, 4) == ERROR_SUCCESS || changed;
    reg.RegCloseKey(key);
  }
  return Finish(output, changed ? "[SC] ChangeServiceConfig SUCCESS\r\n"
                                : "[SC] OpenService FAILED 1060:\r\n\r\nThe specified service does not "
                                  "exist as an installed service.\r\n");
}

}  // namespace

bool IsServiceCommand(const std::vector<std::string>& w) {
  if (w.size() == 3 && IsProgram(w[0], "net") && EqualsNoCaseAscii(w[1], "stop")) return true;
  uint32_t type = 0;
  return w.size() == 5 && IsProgram(w[0], "sc") && EqualsNoCaseAscii(w[1], "config") &&
         EqualsNoCaseAscii(w[3], "start=") && StartTypeOf(w[4], &type);
}

bool RunServiceCommand(SimMachine& machine, const std::vector<std::string>& w, std::string* output) {
  if (w.size() == 3) return NetStop(machine, Unquoted(w[2]), output);
  uint32_t type = 0;
  StartTypeOf(w[4], &type);
  return ScConfig(machine, Unquoted(w[2]), type, output);
}

}  // namespace zel::sim
