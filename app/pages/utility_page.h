// The Utilities page: the Security Erase section (title, the selected
// drive's model, the description and Run), and the buttons of the page's
// other functions (Firmware Update, Zelvane Upgrade, Export Log, Decrypt
// Log). Run checks the drive, asks twice and starts the erase worker; the
// page follows the worker's notifications. The other four run on the
// user-interface thread and block the page until they end: the firmware
// update of the selected drive, the check for a newer program, the system
// report and the log decryption (app/pages/utility_page_handlers.cpp).
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "app/dialog/page.h"
#include "maintenance/security_erase.h"
#include "platform/windows.h"

namespace zel {

class CUtilityPage final : public Page {
 public:
  static constexpr int IDD = 131;
  static constexpr int kTitleString = 244;
  static constexpr int kBackgroundBitmap = 179;
  // Controls.
  static constexpr int kEraseTitle = 1061;
  static constexpr int kModel = 1052;
  static constexpr int kEraseText = 1053;
  static constexpr int kEraseRun = 1041;
  static constexpr int kFirmwareUpdate = 1058;
  static constexpr int kZelvaneUpgrade = 1059;
  static constexpr int kExportLog = 1060;
  static constexpr int kDecryptLog = 1062;

  // `state` must outlive the page.
  CUtilityPage(AppState& state, Shell& shell, uint16_t languageId);

  bool OnInitDialog() override;
  void OnSize(int width, int height) override;
  // The main window selected another drive (or the page is shown first):
  // the model label, and Run enabled only for a drive that is not NVMe on
  // platform version 6.1.
  void RefreshForSelectedDrive();

  // Run of the Security Erase section: the checks in their order, two
  // confirmations, then the worker.
  void OnBnClickedButtonUtilityRun();

  // Firmware Update: the online path, or with "-UpgradeFw" on the command
  // line the manual path through the file dialog. After a manual update the
  // drive's table entry is replaced by the drive read again.
  void OnBnClickedButtonUpdateFw();
  // Zelvane Upgrade: asks the update server for the latest program version
  // (351 when it cannot be asked, 356 when this is the latest, else opens the
  // download address in the browser and shows 348).
  void OnBnClickedButtonZelvaneUpgrade();
  // Export Log: the file dialog, then the system report to the chosen path
  // (316 when written; a report that could not be written is said so).
  void OnBnClickedButtonExportLog();
  // Decrypt Log: the file dialog, then Decrypted.log in the current
  // directory (320 when written; a failure is said so).
  void OnBnClickedButtonDecryptLog();

  // The filter of the Export Log and Decrypt Log file dialogs.
  static constexpr const char* kLogFileFilter = "Log File(*.log)|*.log|All Files(*.*)|*.*||";

  // SSDZELVMSG_PROGRESS as the main window forwards it.
  void OnProgress(platform::WPARAM wParam, platform::LPARAM lParam);

  // The erase's request block, living as long as the program.
  static SecurityEraseRequest& RequestBlock();

 private:
  const PhysicalDriveRecord* SelectedDrive() const;
  void LayOut();
  // Shows 247 and returns true while another operation runs.
  bool RefuseWhileBusy();

  AppState& state_;
};

}  // namespace zel
