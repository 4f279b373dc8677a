// The main window offscreen on a simulated machine (the demo machine unless
// a test says otherwise): the start-up through InitMainWindow with a scripted
// Shell, then the Qt window shown; helpers press real widgets and read back
// what they show.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/dialog/scripted_shell.h"
#include "app/pages/ata_cmd_summary_page.h"
#include "app/pages/diagnostics_page.h"
#include "app/qt/main_window.h"
#include "app/qt/skin.h"
#include "app/startup.h"
#include "inventory/underlying_util.h"
#include "log/log.h"
#include "support/sim_fixture.h"

namespace zel::qt::test {

// One application object per process, whichever test makes it first.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QApplication::instance())) return *existing;
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    InstallFontSubstitutes();
    return a;
  }();
  return *app;
}

class NoHost final : public StartupHost {
 public:
  void ShowMessage(const std::string&) override {}
  void CloseWindow() override {}
  int RunMainWindow(CQuarn_SSDZelvDlg&) override { return 0; }
};

class WindowTest : public zel::test::SimTest {
 protected:
  std::string MachineJson() const override {
    return zel::test::ReadFile(zel::test::FixturePath("demo.json"));
  }
  void SetUp() override {
    zel::test::SimTest::SetUp();
    App();
    WmiDiskTable().clear();
    SetLogLevel(1);
    SelfTestCancelFlag() = false;
    dialog_ = std::make_unique<CQuarn_SSDZelvDlg>(state_, host_);
    ASSERT_TRUE(dialog_->InitBeforeWindow({Dir() + "/SSDZelvane.exe"}));
    ASSERT_TRUE(dialog_->InitMainWindow(shell_));
    window_ = std::make_unique<MainWindow>(*dialog_);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    CAtaCmdSummaryPage::StopPollers();
    window_.reset();
    dialog_.reset();
    zel::test::SimTest::TearDown();
  }
  void Press(int id) {
    auto* b = qobject_cast<QAbstractButton*>(window_->MainControls().WidgetOf(id));
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << id;
    b->click();
  }
  void PressOnPage(int page, int id) {
    auto* b = qobject_cast<QAbstractButton*>(window_->PageWidget(page).WidgetOf(id));
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    b->click();
  }
  QString LabelOnPage(int page, int id) {
    auto* l = qobject_cast<QLabel*>(window_->PageWidget(page).WidgetOf(id));
    return l ? l->text() : QString("<none>");
  }
  QString ButtonText(int id) {
    auto* b = qobject_cast<QAbstractButton*>(window_->MainControls().WidgetOf(id));
    return b ? b->text() : QString("<none>");
  }
  bool Shown(int id) { return window_->MainControls().WidgetOf(id)->isVisible(); }
  bool Enabled(int id) { return window_->MainControls().WidgetOf(id)->isEnabled(); }
  QString Title() { return qobject_cast<QLabel*>(window_->MainControls().WidgetOf(1012))->text(); }
  // Lets the window's own timer take notifications until `done` holds (at
  // most 20 s of real time); whether it came true.
  bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) {
      QTimer::singleShot(30, [] {});
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
    return done();
  }

  NoHost host_;
  ScriptedShell shell_;
  AppState state_;
  std::unique_ptr<CQuarn_SSDZelvDlg> dialog_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace zel::qt::test
