// The tray program's application: the single-instance check and the modal
// run of its dialog through a host (the Qt window, or the run without a
// display that acts as the dialog's timer would).
#pragma once

#include <string>

#include "app/dialog/shell.h"
#include "tray/zelvane_sys_tray_dlg.h"

namespace zel {

// Exit statuses of the program.
inline constexpr int kTrayExitDone = 0;             // the dialog ran and ended (whatever was chosen)
inline constexpr int kTrayExitCouldNotRun = 2;      // bad options, a machine that cannot be used
inline constexpr int kTrayExitAnotherInstance = 3;  // another instance runs; nothing was done

// The name of the program's own lock (platform::ProcessList::LockProgramInstance).
inline constexpr const char* kTrayInstanceLockName = "ZelvaneSysTray";

enum class TrayInstance {
  Only,           // no other instance: go on
  SameName,       // a process of the application title's name runs with another id
  Locked,         // another process holds the program's own lock
  LockUnavailable // the lock could not be made (the check by name found none): go on
};

// The check: a process whose executable is named exactly "QUARN SSD Zelvane
// Scheduled Trim.exe" (case-sensitive) with another process id than this
// one, then the program's own lock, which tells instances apart where the
// executable has another name. A successful lock is held until the process
// ends.
TrayInstance CheckTrayInstance();

// Runs the dialog: shows it and returns when it has ended.
class TrayDialogHost {
 public:
  virtual ~TrayDialogHost() = default;
  // The message boxes of the dialog.
  virtual Shell& DialogShell() = 0;
  // Shows the initialised dialog (minimized) and runs it until Ended() is
  // not Open: starts its timer while TimerRunning(), routes clicks and
  // Escape to OnCommand.
  virtual void RunModal(CZelvaneSysTrayDlg& dialog) = 0;
};

class CZelvaneSysTrayApp {
 public:
  // The single-instance check, then the dialog built, initialised and run
  // modally. kTrayExitAnotherInstance when another instance runs (nothing
  // shown, nothing done), else kTrayExitDone.
  int InitInstance(TrayDialogHost& host);
  // What the check found.
  TrayInstance Instance() const { return instance_; }

 private:
  TrayInstance instance_ = TrayInstance::Only;
};

}  // namespace zel
