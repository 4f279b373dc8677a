// The System Optimization page: SSD Optimization (the free-space TRIM of the
// selected drive, with a progress bar) and OS Optimization (Basic or Advance,
// Apply and Restore). It also carries the scheduled-TRIM group (check box,
// interval in days with up and down, Apply, explanation), hidden from the
// start and never shown again, whose settings are still loaded on every
// drive refresh and saved by its controls.
//
// The TRIM worker drives the page's Run button, progress bar, busy state and
// completion message itself, from its own thread. It does so through a link
// that lives as long as the program (a worker is never joined, so it may
// outlast the page): the link keeps what the worker set, and the page takes
// it into its model, and shows the worker's message, on the user-interface
// thread in SyncWithWorker, which the main window calls as it drains its
// queue. The worker waits until its message was shown, as it would wait for
// a message box of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "app/app_state.h"
#include "app/dialog/page.h"
#include "optimize/ssd_optimize_run.h"

namespace zel {

class SysOptimizeWorkerLink;

class CSysOptimizationPage final : public Page {
 public:
  static constexpr int IDD = 132;
  static constexpr int kTitleString = 245;
  static constexpr int kBackgroundBitmap = 187;
  // Controls.
  static constexpr int kSsdTitle = 1091, kModel = 1093, kSsdText = 1094, kProgress = 1127, kRun = 1041;
  static constexpr int kOsTitle = 1103, kBasic = 1104, kAdvance = 1105, kOptionLabel = 1106,
                       kOptionText = 1107, kRestore = 1108, kApply = 1109;
  static constexpr int kScheduleTitle = 1092, kScheduleText = 1095, kScheduleCheck = 1118, kDays = 1110,
                       kDaysLabel = 1111, kDaysUp = 1123, kDaysDown = 1124, kScheduleApply = 1132;

  // `state` must outlive the page.
  CSysOptimizationPage(AppState& state, Shell& shell, uint16_t languageId);
  ~CSysOptimizationPage() override;

  bool OnInitDialog() override;
  void OnSize(int width, int height) override;
  // The main window selected another drive (or shows the page): the model
  // label and the drive's scheduled-TRIM settings.
  void RefreshForSelectedDrive();

  void OnBnClickedButtonRun();
  void OnBnClickedButtonBasic();
  void OnBnClickedButtonAdvance();
  void OnBnClickedButtonApply();
  void OnBnClickedButtonRestore();
  // The check box was clicked: the model already holds its new state.
  void OnBnClickedCheckScheduledTrim();
  void OnBnClickedButtonDaysUp();
  void OnBnClickedButtonDaysDown();
  void OnBnClickedButtonScheduleApply();

  // On the user-interface thread: takes what the TRIM worker set into the
  // model and shows its message, if one waits.
  void SyncWithWorker();

  // 0 idle, 1 SSD optimization running, 2 OS optimization running.
  int32_t BusyState() const;
  // The interval in days last taken from the days label.
  int32_t IntervalDays() const { return intervalDays_; }

  // The TRIM worker's request block, living as long as the program.
  static SsdOptimizeRequest& RequestBlock();

 private:
  const PhysicalDriveRecord* SelectedDrive() const;
  void LayOut();
  // Shows 290 or 291 and answers true while the page is busy.
  bool RefuseWhileBusy();
  void ShowLevelText(bool basic);
  int32_t DaysShown() const;
  void ShowDays(int32_t days);
  void SaveSchedule();

  AppState& state_;
  SysOptimizeWorkerLink& link_;
  int32_t intervalDays_ = 0;
};

}  // namespace zel
