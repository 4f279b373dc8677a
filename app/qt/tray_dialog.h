// The tray program's window: a small framed dialog, captioned
// "ZelvaneSysTray" without a system menu, that renders the tray dialog's
// model with the main window's renderer (the hours value and its up and
// down buttons, the Hours label, Postpone, Perform Trim and Cancel Trim).
// It starts minimized; its one-shot timer runs Perform after ten seconds
// unless a button stopped it first.
#pragma once

#include <QTimer>
#include <QWidget>

#include "app/qt/model_widget.h"
#include "app/qt/qt_shell.h"
#include "tray/zelvane_sys_tray_app.h"

namespace zel::qt {

class TrayDialog final : public QWidget {
 public:
  // The template's 219 x 52 dialog units at two pixels each.
  static constexpr int kUnitPixels = 2;
  static constexpr int kWidth = 219 * kUnitPixels, kHeight = 52 * kUnitPixels;

  // The dialog must be initialised (OnInitDialog) and outlive this window.
  explicit TrayDialog(CZelvaneSysTrayDlg& dialog, QWidget* parent = nullptr);

  // Starts the timer while the dialog's runs (the modal run does this).
  void StartTimer();
  // A click as the user's would be.
  void Click(int id);
  void Sync() { controls_->Sync(); }
  ModelWidget& Controls() { return *controls_; }
  QTimer& Timer() { return timer_; }
  // Shows the window (minimized, as the dialog asks) and runs until the
  // dialog has ended or the window was closed.
  void RunModal();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void closeEvent(QCloseEvent*) override;

 private:
  void AfterCommand();

  CZelvaneSysTrayDlg& dialog_;
  ModelWidget* controls_ = nullptr;
  QTimer timer_;
};

// Runs the tray dialog in a window, its message boxes owned by it. A
// QApplication must exist.
class QtTrayHost final : public TrayDialogHost {
 public:
  Shell& DialogShell() override { return shell_; }
  void RunModal(CZelvaneSysTrayDlg& dialog) override;

 private:
  QtShell shell_;
};

}  // namespace zel::qt
