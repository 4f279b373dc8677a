#include "tray/zelvane_sys_tray_app.h"

#include <vector>

#include "platform/platform.h"
#include "tray/tray_strings.h"

namespace zel {

using namespace zel::platform;

TrayInstance CheckTrayInstance() {
  ProcessList& list = Current().ProcessList();
  const std::string name = TrayString(kTrayStringAppTitle) + ".exe";
  std::vector<ProcessEntry> processes;
  if (list.SnapshotProcesses(&processes)) {
    const uint32_t self = list.GetCurrentProcessId();
    for (const ProcessEntry& p : processes)
      if (p.szExeFile == name && p.th32ProcessID != self) return TrayInstance::SameName;
  }
  if (list.LockProgramInstance(kTrayInstanceLockName) != 0) return TrayInstance::Only;
  return GetLastError() == ERROR_ALREADY_EXISTS ? TrayInstance::Locked : TrayInstance::LockUnavailable;
}

int CZelvaneSysTrayApp::InitInstance(TrayDialogHost& host) {
  instance_ = CheckTrayInstance();
  if (instance_ == TrayInstance::SameName || instance_ == TrayInstance::Locked) return kTrayExitAnotherInstance;
  CZelvaneSysTrayDlg dialog(host.DialogShell());
  dialog.OnInitDialog();
  host.RunModal(dialog);
  return kTrayExitDone;
}

}  // namespace zel
