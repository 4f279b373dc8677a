// The Utilities page's buttons other than the security erase: Firmware
// Update, Zelvane Upgrade, Export Log and Decrypt Log. Each runs on the
// user-interface thread and ends before the page reacts again; none sets the
// running-operation code, each refuses while it is not 0.
#include <string>

#include "app/dialog/shell.h"
#include "app/dialog/string_table.h"
#include "app/pages/utility_page.h"
#include "log/log.h"
#include "maintenance/firmware.h"
#include "maintenance/update_server.h"
#include "platform/format.h"
#include "report/log_decrypt.h"
#include "report/system_report.h"

namespace zel {
namespace {

// The firmware update's questions and messages as the page's boxes.
class PageFirmwareUi final : public FirmwareUpdateUi {
 public:
  PageFirmwareUi(Shell& shell, uint16_t languageId) : shell_(shell), languageId_(languageId) {}

  std::string String(int32_t id) override { return LoadStringW(languageId_, id); }
  void Message(const std::string& text) override { shell_.MessageBox(FixedMessage(text)); }
  bool Confirm(const std::string& text) override { return AskYesNo(shell_, text); }
  bool ChooseImageFile(const std::string& filter, std::string* path) override {
    FileOpenRequest request;
    request.filter = filter;
    request.hideReadOnly = true;
    // Only an image that exists can be written to the drive.
    request.mustExist = true;
    std::optional<std::string> chosen = shell_.FileOpen(request);
    if (!chosen || chosen->empty()) return false;
    *path = *chosen;
    return true;
  }

 private:
  Shell& shell_;
  uint16_t languageId_;
};

// The dialog of Export Log and Decrypt Log: a name that does not exist yet
// may be typed.
std::optional<std::string> AskForLogFile(Shell& shell) {
  FileOpenRequest request;
  request.filter = CUtilityPage::kLogFileFilter;
  request.hideReadOnly = true;
  request.mustExist = false;
  std::optional<std::string> chosen = shell.FileOpen(request);
  if (chosen && chosen->empty()) return std::nullopt;
  return chosen;
}

}  // namespace

bool CUtilityPage::RefuseWhileBusy() {
  if (state_.RunningOperationCode.load() == 0) return false;
  ShowString(UserShell(), LanguageId(), 247);
  return true;
}

void CUtilityPage::OnBnClickedButtonUpdateFw() {
  // The update refuses by itself while another operation runs (247); it
  // works on a copy of the selected drive.
  const PhysicalDriveRecord* selected = SelectedDrive();
  if (!selected) {
    RefuseWhileBusy();
    return;
  }
  const PhysicalDriveRecord drive = *selected;
  FirmwareUpdateOptions options;
  options.RunningOperationCode = state_.RunningOperationCode.load();
  for (size_t i = 1; i < state_.CommandLine.size(); ++i)
    if (state_.CommandLine[i] == "-UpgradeFw") options.UpgradeFwSwitch = true;
  options.Language = LanguageId();
  options.ToolVersion = state_.SystemInfo.ToolVersion;
  PageFirmwareUi ui(UserShell(), LanguageId());
  const FirmwareUpdateOutcome outcome = UpdateFirmware(drive, options, ui);

  // A manual update that changed the revision: the drive's entry becomes the
  // drive as read again, and the page shows it.
  if (outcome.Refreshed) {
    for (PhysicalDriveRecord& entry : state_.PhysicalDriveTable)
      if (entry.PhysicalDriveIndex == drive.PhysicalDriveIndex) entry = outcome.Fresh;
    RefreshForSelectedDrive();
  }
}

void CUtilityPage::OnBnClickedButtonZelvaneUpgrade() {
  if (RefuseWhileBusy()) return;
  const std::string& own = state_.SystemInfo.ToolVersion;
  const ProgramVersionCheck check = CheckLatestZelvane(LanguageId(), own);
  if (check.State == ProgramVersionState::ServerFailed) {
    const std::string text = Format("Event ID: %03d\n", 1) + String(351);
    LogTrace(text);
    UserShell().MessageBox(FixedMessage(text));
    return;
  }
  const std::string versions = Format("\nCurrent Zelvane Version: %s\nThe latest version: %s",
                                      own.c_str(), check.LatestVersion.c_str());
  if (check.State == ProgramVersionState::Latest) {
    LogTraceF("Zelvane version\n%s", versions.c_str());
    ShowString(UserShell(), LanguageId(), 356);
    return;
  }
  LogTraceF("Download Zelvane URL:%s", check.Address.c_str());
  LogTraceF("Download Zelvane cmd:%s", check.Address.c_str());
  // An answer without an address has nothing to open.
  if (!check.Address.empty()) DownloadLatestZelvane(check.Address);
  LogTraceF("Zelvane version\n%s", versions.c_str());
  MessageBoxRequest box = StringMessage(LanguageId(), 348);
  box.text += versions;
  UserShell().MessageBox(box);
}

void CUtilityPage::OnBnClickedButtonExportLog() {
  if (RefuseWhileBusy()) return;
  std::optional<std::string> path = AskForLogFile(UserShell());
  if (!path) return;
  std::string refusal;
  if (WriteSystemReport(*path, state_.PhysicalDriveTable, state_.BuildNumber, state_.SystemInfo,
                        state_.HbaList, &refusal)) {
    ShowString(UserShell(), LanguageId(), 316);
    return;
  }
  // "Done" for a report that is not there would send the user off with
  // nothing to hand to support.
  UserShell().MessageBox(FixedMessage(
      refusal.empty() ? "The log file could not be written to " + *path + "."
                      : "The log file was not written: " + *path + " is " + refusal +
                            ", not a regular file.",
      String(302)));
}

void CUtilityPage::OnBnClickedButtonDecryptLog() {
  if (RefuseWhileBusy()) return;
  std::optional<std::string> path = AskForLogFile(UserShell());
  if (!path) return;
  std::string reason;
  switch (DecryptLogFile(*path, &reason)) {
    case DecryptResult::Written:
      ShowString(UserShell(), LanguageId(), 320);
      return;
    case DecryptResult::CannotRead:
      UserShell().MessageBox(FixedMessage(
          *path + " could not be read (" + reason + "); nothing was written.", String(302)));
      return;
    case DecryptResult::CannotWrite:
      UserShell().MessageBox(
          FixedMessage("Decrypted.log could not be written (" + reason + ").", String(302)));
      return;
  }
}

}  // namespace zel
