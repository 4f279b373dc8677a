#include "tray/zelvane_sys_tray_dlg.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "device/ata_command.h"
#include "log/log.h"
#include "optimize/quarn_registry.h"
#include "platform/format.h"
#include "tray/tray_schedule.h"
#include "tray/tray_strings.h"

namespace zel {

namespace {

// A run's progress goes nowhere unless the program asks for it.
class NoProgress final : public SsdOptimizeProgress {};

}  // namespace

const char* TrayDriveActionName(TrayDriveAction action) {
  switch (action) {
    case TrayDriveAction::NotTakingPart: return "not scheduled (no settings of its own)";
    case TrayDriveAction::ScheduleOff: return "scheduled TRIM off";
    case TrayDriveAction::Trimmed: return "trimmed";
    case TrayDriveAction::NotDue: return "not due";
    case TrayDriveAction::Cancelled: return "due, cancelled (counts as trimmed now)";
    case TrayDriveAction::Postponed: return "due, postponed";
  }
  return "";
}

bool ParseHoursText(const std::string& text, int32_t* value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long number = std::strtoll(start, &end, 10);
  if (number > std::numeric_limits<int32_t>::max()) number = std::numeric_limits<int32_t>::max();
  if (number < std::numeric_limits<int32_t>::min()) number = std::numeric_limits<int32_t>::min();
  *value = static_cast<int32_t>(number);
  // A text with no number at all leaves the whole of it behind.
  return *end == '\0';
}

CZelvaneSysTrayDlg::CZelvaneSysTrayDlg(Shell& shell) : shell_(shell) {
  // The template's controls, in its order.
  struct Declared {
    int id;
    ControlKind kind;
  };
  for (const Declared& d : {Declared{kPerformTrim, ControlKind::Button}, Declared{kCancelTrim, ControlKind::Button},
                            Declared{kPostpone, ControlKind::Button}, Declared{kHoursUp, ControlKind::Button},
                            Declared{kHoursDown, ControlKind::Button}, Declared{kHoursValue, ControlKind::Label},
                            Declared{kHoursLabel, ControlKind::Label}})
    model_.Item(d.id).kind = d.kind;
  model_.Item(kHoursUp).accessibleName = "More hours";
  model_.Item(kHoursDown).accessibleName = "Fewer hours";
}

void CZelvaneSysTrayDlg::OnInitDialog() {
  minimized_ = true;
  model_.SetText(kPostpone, TrayString(kTrayStringPostpone));
  model_.SetText(kPerformTrim, TrayString(kTrayStringPerformTrim));
  model_.SetText(kCancelTrim, TrayString(kTrayStringCancelTrim));
  model_.SetText(kHoursLabel, "Hours");
  model_.SetText(kHoursValue, "1");
  timerRunning_ = true;
}

void CZelvaneSysTrayDlg::OnTimer(uintptr_t id) {
  if (id == kTimerId && timerRunning_) OnBnClickedPerformTrim();
}

void CZelvaneSysTrayDlg::OnCommand(int id) {
  if (outcome_ != Outcome::Open) return;
  switch (id) {
    case kPerformTrim: OnBnClickedPerformTrim(); break;
    case kCancelTrim: OnBnClickedCancelTrim(); break;
    case kPostpone: OnBnClickedPostpone(); break;
    case kHoursUp: OnBnClickedHoursUp(); break;
    case kHoursDown: OnBnClickedHoursDown(); break;
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    default: break;
  }
}

void CZelvaneSysTrayDlg::FillDriveList() {
  drives_.clear();
  ATACommand ata;  // records the operating-system version
  ata.UpdatePhysicalDrivesInfo(drives_);
}

void CZelvaneSysTrayDlg::OnBnClickedPerformTrim() {
  KillTimer();
  checked_.clear();
  foundActiveRun_ = false;
  const int64_t now = NowSeconds();
  if (ReadTrimRunState(now).active) {
    // The desktop program's TRIM runs: the program ends without work.
    foundActiveRun_ = true;
    outcome_ = Outcome::Destroyed;
    return;
  }
  // The list is empty here: this only switches the delete notifications
  // on; a due drive's own TRIM removes its left-over folders.
  drives_.clear();
  DeleteTrimTempFolder(drives_);
  FillDriveList();
  const bool directTrim = UsesDirectTrim();

  NoProgress silent;
  SsdOptimizeProgress& progress = progress_ ? *progress_ : silent;
  const std::atomic<bool> notCancelled{false};
  for (const PhysicalDriveRecord& record : drives_) {
    TrayDriveCheck check{record.PhysicalDriveIndex, record.ModelName, TrayDriveAction::NotTakingPart};
    {
      TrayDriveKey key(record);
      if (key.TakesPart()) {
        check.action = TrayDriveAction::ScheduleOff;
        if (key.ScheduleEnabled()) {
          if (key.Due(now)) {
            MarkTrimStarted(now);
            RunSsdOptimize(record.PhysicalDriveIndex, progress, notCancelled, directTrim);
            if (!directTrim)
              shell_.MessageBox(FixedMessage(TrayString(kTrayStringSsdOptimizationDone),
                                             TrayString(kTrayStringAppTitle)));
            key.RecordTrim(now);
            check.action = TrayDriveAction::Trimmed;
          } else {
            key.RecordCheckWithoutTrim(now);
            check.action = TrayDriveAction::NotDue;
          }
        }
      }
    }  // the drive's subkey is closed here
    MarkTrimEnded();
    checked_.push_back(std::move(check));
  }
  outcome_ = Outcome::Destroyed;
}

void CZelvaneSysTrayDlg::OnBnClickedCancelTrim() {
  KillTimer();
  checked_.clear();
  FillDriveList();
  const int64_t now = NowSeconds();
  for (const PhysicalDriveRecord& record : drives_) {
    TrayDriveCheck check{record.PhysicalDriveIndex, record.ModelName, TrayDriveAction::NotTakingPart};
    TrayDriveKey key(record);
    if (key.TakesPart()) {
      check.action = TrayDriveAction::ScheduleOff;
      if (key.ScheduleEnabled()) {
        check.action = TrayDriveAction::NotDue;
        if (key.Due(now)) {
          key.RecordCancel(now);
          check.action = TrayDriveAction::Cancelled;
        }
      }
    }
    checked_.push_back(std::move(check));
  }
  outcome_ = Outcome::Cancel;
}

void CZelvaneSysTrayDlg::OnBnClickedPostpone() {
  KillTimer();
  checked_.clear();
  FillDriveList();
  const int64_t now = NowSeconds();
  for (const PhysicalDriveRecord& record : drives_) {
    TrayDriveCheck check{record.PhysicalDriveIndex, record.ModelName, TrayDriveAction::NotTakingPart};
    TrayDriveKey key(record);
    if (key.TakesPart()) {
      check.action = TrayDriveAction::ScheduleOff;
      if (key.ScheduleEnabled()) {
        check.action = TrayDriveAction::NotDue;
        if (key.Due(now)) {
          const Control* hours = model_.Find(kHoursValue);
          if (!ParseHoursText(hours ? hours->text : std::string(), &postponement_)) {
            // The dialog stays open; its timer stays stopped.
            ShowFixed(kTrayPostponeErrorText);
            return;
          }
          key.RecordPostpone(now, postponement_);
          check.action = TrayDriveAction::Postponed;
        }
      }
    }
    checked_.push_back(std::move(check));
  }
  outcome_ = Outcome::Cancel;
}

int32_t CZelvaneSysTrayDlg::HoursShown() const {
  const Control* hours = model_.Find(kHoursValue);
  int32_t value = 0;
  ParseHoursText(hours ? hours->text : std::string(), &value);
  return value;
}

void CZelvaneSysTrayDlg::SetHoursShown(int32_t hours) { model_.SetText(kHoursValue, Format("%d", hours)); }

void CZelvaneSysTrayDlg::OnBnClickedHoursUp() {
  int32_t hours = HoursShown();
  if (hours < kMaxHours) ++hours;
  SetHoursShown(hours);
}

void CZelvaneSysTrayDlg::OnBnClickedHoursDown() {
  int32_t hours = HoursShown();
  if (hours > kMinHours) --hours;
  SetHoursShown(hours);
}

void CZelvaneSysTrayDlg::OnOK() {
  ShowFixed(kTrayScheduleDoneText);
  KillTimer();
  outcome_ = Outcome::Ok;
}

void CZelvaneSysTrayDlg::OnCancel() {
  KillTimer();
  outcome_ = Outcome::Cancel;
}

void CZelvaneSysTrayDlg::ShowFixed(const std::string& text) {
  shell_.MessageBox(FixedMessage(text, TrayString(kTrayStringAppTitle)));
}

}  // namespace zel
