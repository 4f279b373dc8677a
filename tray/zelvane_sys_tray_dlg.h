// The tray program's dialog without a toolkit: its controls as a dialog
// model, the one-shot timer, and the handlers of Perform Trim, Cancel Trim,
// Postpone and the hours buttons. The window toolkit (or the program running
// without a display) renders the model, starts the timer while TimerRunning()
// says so, routes clicks to OnCommand and ends when Ended() is not Open.
//
// Perform (the timer's work) runs the due drives' TRIMs one after the other
// on the calling thread, keeping the run state (TrimInProgress, TrimStartAt)
// the desktop program shares; Cancel marks the due drives as trimmed now;
// Postpone moves them by the hours shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/dialog/dialog_model.h"
#include "app/dialog/shell.h"
#include "device/drive_record.h"
#include "optimize/free_space_trim.h"

namespace zel {

// What a handler did with one drive of the list, in list order.
enum class TrayDriveAction {
  NotTakingPart,  // another maker's drive, or no subkey that opens
  ScheduleOff,    // ScheduledTrimEnable is not 1
  Trimmed,        // due: trimmed, counted and stamped (Perform)
  NotDue,         // Perform: counted as a check without TRIM; Cancel, Postpone: left alone
  Cancelled,      // due: stamped as trimmed now (Cancel)
  Postponed,      // due: moved by the postponement (Postpone)
};
const char* TrayDriveActionName(TrayDriveAction action);

struct TrayDriveCheck {
  int32_t disk = 0;  // PhysicalDriveIndex
  std::string model;
  TrayDriveAction action = TrayDriveAction::NotTakingPart;
};

class CZelvaneSysTrayDlg {
 public:
  static constexpr int kTemplateId = 102;
  // Control ids of the dialog.
  static constexpr int kPerformTrim = 1000;
  static constexpr int kCancelTrim = 1001;
  static constexpr int kPostpone = 3;
  static constexpr int kHoursUp = 1123;
  static constexpr int kHoursDown = 1124;
  static constexpr int kHoursValue = 1110;
  static constexpr int kHoursLabel = 1111;
  // The one timer: id and period.
  static constexpr uintptr_t kTimerId = 101;
  static constexpr uint32_t kTimerPeriodMs = 10000;
  // The postponement stays between these with the hours buttons.
  static constexpr int32_t kMinHours = 1;
  static constexpr int32_t kMaxHours = 10;

  // How the dialog ended: still open; its window destroyed (Perform, which
  // ends the program); ended with OK or with Cancel.
  enum class Outcome { Open, Destroyed, Ok, Cancel };

  // `shell` shows the message boxes and must outlive the dialog.
  explicit CZelvaneSysTrayDlg(Shell& shell);

  DialogModel& Model() { return model_; }
  const DialogModel& Model() const { return model_; }

  // Texts on the buttons and labels, shown minimized, timer 101 started.
  void OnInitDialog();
  bool Minimized() const { return minimized_; }
  // Whether timer 101 runs; a killed timer never fires.
  bool TimerRunning() const { return timerRunning_; }
  // WM_TIMER: timer 101 runs Perform.
  void OnTimer(uintptr_t id);
  // A command from the window: the buttons, IDOK and IDCANCEL (Escape).
  void OnCommand(int id);

  void OnBnClickedPerformTrim();
  void OnBnClickedCancelTrim();
  void OnBnClickedPostpone();
  void OnBnClickedHoursUp();
  void OnBnClickedHoursDown();
  // The OK command: "Schedule Trim done!", then the dialog ends with OK.
  void OnOK();
  // The framework's Cancel (Escape): the dialog ends, nothing is written.
  void OnCancel();

  Outcome Ended() const { return outcome_; }
  // The last postponement taken from the hours text (0 before Postpone).
  int32_t Postponement() const { return postponement_; }
  // What the last Perform, Cancel or Postpone did with each drive; empty
  // when Perform ended because a TRIM run was active.
  const std::vector<TrayDriveCheck>& Checked() const { return checked_; }
  // True when the last Perform found another TRIM run active and did nothing.
  bool FoundActiveRun() const { return foundActiveRun_; }

  // Where the TRIM of a due drive reports its progress (none by default).
  void SetTrimProgress(SsdOptimizeProgress* progress) { progress_ = progress; }

 private:
  void KillTimer() { timerRunning_ = false; }
  // Empties the drive list and fills it by discovery.
  void FillDriveList();
  int32_t HoursShown() const;
  void SetHoursShown(int32_t hours);
  void ShowFixed(const std::string& text);

  Shell& shell_;
  DialogModel model_{kTemplateId};
  PhysicalDriveTable drives_;
  bool minimized_ = false;
  bool timerRunning_ = false;
  int32_t postponement_ = 0;
  Outcome outcome_ = Outcome::Open;
  std::vector<TrayDriveCheck> checked_;
  bool foundActiveRun_ = false;
  SsdOptimizeProgress* progress_ = nullptr;
};

// The hours text as the platform's base-10 conversion reads it: blanks, a
// sign and digits; true when no character remains after the number. An
// empty text reads as 0; a number beyond 32 bits is held at the nearest end.
bool ParseHoursText(const std::string& text, int32_t* value);

}  // namespace zel
