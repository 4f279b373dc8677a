// The tray program without a display: the dialog is not shown, its timer
// fires at once (the user has nobody to ask), and what a message box would
// say, the progress of each TRIM and what became of each drive are written
// as lines of text instead (to the journal when systemd starts it).
#pragma once

#include <cstdio>
#include <string>

#include "app/dialog/shell.h"
#include "tray/zelvane_sys_tray_app.h"

namespace zel {

// Message boxes become lines "ZelvaneSysTray: TEXT"; every box is answered
// with its first button (OK, Yes), as nobody can choose.
class LineShell final : public Shell {
 public:
  explicit LineShell(std::FILE* out) : out_(out) {}
  int MessageBox(const MessageBoxRequest& request) override;
  std::optional<std::string> FileOpen(const FileOpenRequest&) override { return std::nullopt; }

 private:
  std::FILE* out_;
};

class HeadlessTrayHost final : public TrayDialogHost {
 public:
  explicit HeadlessTrayHost(std::FILE* out) : out_(out), shell_(out) {}
  Shell& DialogShell() override { return shell_; }
  // Runs Perform as the dialog's timer would, then tells what it did.
  void RunModal(CZelvaneSysTrayDlg& dialog) override;

 private:
  std::FILE* out_;
  LineShell shell_;
};

}  // namespace zel
