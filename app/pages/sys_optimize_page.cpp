#include "app/pages/sys_optimize_page.h"

#include <cstdlib>

#include "app/dialog/shell.h"
#include "app/pages/sys_optimize_worker_link.h"
#include "device/ata_command.h"
#include "log/log.h"
#include "optimize/os_optimize.h"
#include "optimize/quarn_registry.h"
#include "platform/format.h"
#include "platform/worker.h"

namespace zel {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kLightBlue = RGB(1, 181, 251);
constexpr int kOsOptimizationRunning = 291;
constexpr int kRestoreDone = 292;
constexpr int kApplyDone = 293;
constexpr int kNotQuarn = 357;
constexpr int32_t kFewestDays = 7;
constexpr int32_t kMostDays = 30;
// Busy states of the page.
constexpr int32_t kIdle = 0, kSsdBusy = 1, kOsBusy = 2;

bool IsWindowsXp() {
  ATACommand ata;
  return ata.OsVersion.dwMajorVersion == 5 && ata.OsVersion.dwMinorVersion == 1;
}

}  // namespace

SsdOptimizeRequest& CSysOptimizationPage::RequestBlock() {
  return platform::ProgramRequestBlock<SsdOptimizeRequest>();
}

CSysOptimizationPage::CSysOptimizationPage(AppState& state, Shell& shell, uint16_t languageId)
    : Page(IDD, kTitleString, shell, languageId), state_(state), link_(SysOptimizeWorkerLink::Program()) {
  link_.Attach();
  struct Made {
    int id;
    ControlKind kind;
  } made[] = {
      {kSsdTitle, ControlKind::Label},      {kModel, ControlKind::Label},
      {kSsdText, ControlKind::Label},       {kProgress, ControlKind::ProgressBar},
      {kRun, ControlKind::Button},          {kOsTitle, ControlKind::Label},
      {kBasic, ControlKind::Button},        {kAdvance, ControlKind::Button},
      {kOptionLabel, ControlKind::Label},   {kOptionText, ControlKind::Label},
      {kRestore, ControlKind::Button},      {kApply, ControlKind::Button},
      {kScheduleTitle, ControlKind::Label}, {kScheduleText, ControlKind::Label},
      {kScheduleCheck, ControlKind::CheckBox}, {kDays, ControlKind::Label},
      {kDaysLabel, ControlKind::Label},     {kDaysUp, ControlKind::Button},
      {kDaysDown, ControlKind::Button},     {kScheduleApply, ControlKind::Button},
  };
  for (const Made& m : made) Model().Item(m.id).kind = m.kind;
}

CSysOptimizationPage::~CSysOptimizationPage() { link_.Detach(); }

bool CSysOptimizationPage::OnInitDialog() {
  SetBackgroundBitmap(kBackgroundBitmap);
  const uint16_t lang = LanguageId();
  const std::string face = PageFontFace(lang);
  const ControlFont buttonFont{face, lang == 1049 ? 8 : 11, false};
  const ControlFont titleFont{face, 11, false};
  const ControlFont textFont{face, 9, false};
  struct Text {
    int id, stringId;
    COLORREF colour;
    bool title;
  } texts[] = {
      {kSsdTitle, 280, kWhite, true},      {kSsdText, 282, kGrey, false},
      {kOsTitle, 283, kWhite, true},       {kOptionLabel, 288, kGrey, false},
      {kScheduleTitle, 281, kWhite, true}, {kScheduleText, 363, kGrey, false},
  };
  for (const Text& t : texts) {
    Control& c = Model().Item(t.id);
    c.text = String(t.stringId);
    c.colour = t.colour;
    c.font = t.title ? titleFont : textFont;
  }
  Model().Item(kModel).colour = kLightBlue;
  Model().Item(kModel).font = titleFont;
  Model().Item(kOptionText).colour = kGrey;
  Model().Item(kOptionText).font = textFont;
  Model().SetText(kRun, String(266));
  Model().SetText(kBasic, String(284));
  Model().SetText(kAdvance, String(285));
  Model().SetText(kRestore, String(286));
  Model().SetText(kApply, String(287));
  Model().SetText(kDaysLabel, "Days");
  Model().SetText(kScheduleApply, "Apply");
  Model().Item(kDaysUp).accessibleName = "Interval up";
  Model().Item(kDaysDown).accessibleName = "Interval down";
  Model().Item(kScheduleCheck).accessibleName = String(281);
  for (int id : {kRun, kBasic, kAdvance, kRestore, kApply, kScheduleApply}) Model().Item(id).font = buttonFont;
  Model().Item(kDays).font = ControlFont{face, 12, false};
  Model().Item(kDaysLabel).font = textFont;
  Control& bar = Model().Item(kProgress);
  bar.rangeLow = 0;
  bar.rangeHigh = 100;
  bar.position = 0;
  ShowDays(kFewestDays);
  LayOut();
  OnBnClickedButtonBasic();
  for (int id : {kScheduleTitle, kScheduleText, kScheduleCheck, kDaysUp, kDaysDown, kDays, kDaysLabel,
                 kScheduleApply, kProgress})
    Model().Show(id, false);
  return true;
}

void CSysOptimizationPage::OnSize(int width, int height) {
  Page::OnSize(width, height);
  LayOut();
}

void CSysOptimizationPage::LayOut() {
  struct Place {
    int id, x, y, w, h;
  } places[] = {
      {kSsdTitle, 21, 10, 200, 20},       {kModel, 24, 45, 250, 36},
      {kSsdText, 24, 80, 250, 85},        {kProgress, 24, 140, 250, 16},
      {kRun, 25, 166, 0, 0},              {kOsTitle, 21, 222, 200, 20},
      {kBasic, 21, 250, 0, 0},            {kAdvance, 117, 250, 0, 0},
      {kOptionLabel, 30, 292, 170, 20},   {kOptionText, 30, 310, 500, 80},
      {kRestore, 56, 361, 0, 0},          {kApply, 186, 361, 0, 0},
      {kScheduleTitle, 290, 10, 260, 20}, {kScheduleText, 290, 50, 250, 85},
      {kScheduleCheck, 290, 166, 0, 0},   {kDays, 380, 170, 25, 22},
      {kDaysLabel, 405, 170, 40, 22},     {kDaysUp, 450, 166, 0, 0},
      {kDaysDown, 450, 183, 0, 0},        {kScheduleApply, 480, 170, 0, 0},
  };
  for (const Place& p : places) Model().Item(p.id).rect = {p.x, p.y, p.w, p.h};
}

const PhysicalDriveRecord* CSysOptimizationPage::SelectedDrive() const {
  if (state_.SelectedDrive < 0 ||
      static_cast<size_t>(state_.SelectedDrive) >= state_.PhysicalDriveTable.size())
    return nullptr;
  return &state_.PhysicalDriveTable[state_.SelectedDrive];
}

int32_t CSysOptimizationPage::BusyState() const { return link_.Busy(); }

void CSysOptimizationPage::RefreshForSelectedDrive() {
  const PhysicalDriveRecord* drive = SelectedDrive();
  Model().SetText(kModel, drive ? drive->ModelName : std::string());
  if (!drive) return;
  const ScheduledTrimShown shown = ReadScheduledTrimSettingForPage(*drive);
  Model().Item(kScheduleCheck).checked = shown.enable != 0;
  ShowDays(static_cast<int32_t>(shown.days));
}

bool CSysOptimizationPage::RefuseWhileBusy() {
  const int32_t busy = BusyState();
  if (busy == kIdle) return false;
  ShowString(UserShell(), LanguageId(), busy == kSsdBusy ? kStringSsdOptimizationRunning : kOsOptimizationRunning);
  return true;
}

void CSysOptimizationPage::ShowLevelText(bool basic) {
  const bool xp = IsWindowsXp();
  Model().SetText(kOptionText, String(basic ? (xp ? 326 : 327) : (xp ? 328 : 329)));
}

void CSysOptimizationPage::OnBnClickedButtonBasic() {
  if (Model().Item(kBasic).pushed) return;
  if (RefuseWhileBusy()) return;
  Model().Item(kBasic).pushed = true;
  Model().Item(kAdvance).pushed = false;
  ShowLevelText(true);
}

void CSysOptimizationPage::OnBnClickedButtonAdvance() {
  if (Model().Item(kAdvance).pushed) return;
  if (RefuseWhileBusy()) return;
  Model().Item(kAdvance).pushed = true;
  Model().Item(kBasic).pushed = false;
  ShowLevelText(false);
}

void CSysOptimizationPage::OnBnClickedButtonApply() {
  if (RefuseWhileBusy()) return;
  const int32_t level = Model().Item(kBasic).pushed ? kOptimizeBasic : kOptimizeAdvance;
  link_.SetBusyState(kOsBusy);
  StorePreviousOptimizeValue();
  ApplyOptimizeValue(level);
  link_.SetBusyState(kIdle);
  ShowString(UserShell(), LanguageId(), kApplyDone);
}

void CSysOptimizationPage::OnBnClickedButtonRestore() {
  if (RefuseWhileBusy()) return;
  const int32_t level = Model().Item(kBasic).pushed ? kOptimizeBasic : kOptimizeAdvance;
  link_.SetBusyState(kOsBusy);
  RestorePreviousOptimizeValue(level);
  link_.SetBusyState(kIdle);
  ShowString(UserShell(), LanguageId(), kRestoreDone);
}

void CSysOptimizationPage::OnBnClickedButtonRun() {
  const PhysicalDriveRecord* drive = SelectedDrive();
  if (!drive) return;
  const int refusal =
      StartSsdOptimize(BusyState(), drive->PhysicalDriveIndex, state_.PhysicalDriveTable, NowSeconds());
  if (refusal != 0) {
    ShowString(UserShell(), LanguageId(), refusal);
    return;
  }
  SsdOptimizeRequest& request = RequestBlock();
  request.DriveNumber = drive->PhysicalDriveIndex;
  request.Page = &link_;
  request.OperationCode = kSsdOptimizationOperationCode;
  // Busy from here on, so no click between now and the worker's start gets
  // through; the worker sets it again and resets it at its end.
  link_.SetBusyState(kSsdBusy);
  if (!StartSsdOptimizeWorker(request, state_.RunningOperationCode)) {
    // No worker will end the run: end it here, so it does not block the
    // next one for an hour.
    link_.SetBusyState(kIdle);
    MarkTrimEnded();
  }
}

int32_t CSysOptimizationPage::DaysShown() const {
  const Control* days = Model().Find(kDays);
  return days ? static_cast<int32_t>(std::atoi(days->text.c_str())) : 0;
}

void CSysOptimizationPage::ShowDays(int32_t days) { Model().SetText(kDays, Format("%d", days)); }

void CSysOptimizationPage::OnBnClickedButtonDaysUp() {
  int32_t days = DaysShown();
  if (days < kMostDays) ++days;
  ShowDays(days);
}

void CSysOptimizationPage::OnBnClickedButtonDaysDown() {
  int32_t days = DaysShown();
  if (days > kFewestDays) --days;
  ShowDays(days);
}

void CSysOptimizationPage::OnBnClickedCheckScheduledTrim() {
  if (RefuseWhileBusy()) return;
  SaveSchedule();
}

void CSysOptimizationPage::OnBnClickedButtonScheduleApply() { SaveSchedule(); }

void CSysOptimizationPage::SaveSchedule() {
  intervalDays_ = DaysShown();
  const PhysicalDriveRecord* selected = SelectedDrive();
  if (!selected) return;
  const PhysicalDriveRecord drive = *selected;
  if (!IsQuarnDrive(drive)) {
    LogTraceF("Not QUARN's product, not support scheduled trim:%s", drive.DevicePath.c_str());
    ShowString(UserShell(), LanguageId(), kNotQuarn);
    return;
  }
  SaveScheduledTrimSetting(Model().Item(kScheduleCheck).checked ? 1 : 0, static_cast<uint32_t>(intervalDays_),
                           drive);
}

void CSysOptimizationPage::SyncWithWorker() {
  const SysOptimizeWorkerLink::View view = link_.Look();
  Model().Enable(kRun, view.runEnabled);
  Control& bar = Model().Item(kProgress);
  bar.visible = view.barVisible;
  // The bar counts filler files: far below the 32-bit limit, but clamped all the same.
  auto clamp = [](uint64_t v) { return static_cast<int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); };
  bar.rangeLow = clamp(view.rangeLow);
  bar.rangeHigh = clamp(view.rangeHigh);
  bar.position = clamp(view.position);
  std::deque<int> messages = link_.TakeMessages();
  for (int id : messages) {
    MessageBoxRequest box = StringMessage(LanguageId(), id);
    box.owned = false;  // the worker's box has no owner window
    UserShell().MessageBox(box);
  }
  if (!messages.empty()) link_.MessagesShown(messages.size());
}

}  // namespace zel
