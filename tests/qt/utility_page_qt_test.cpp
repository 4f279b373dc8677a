// The Utilities page in the window, offscreen on the demo machine: its
// widgets show the page's texts, and a click on Export Log asks for a file
// (answered by the scripted shell) and writes the report there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <cstdlib>
#include <memory>

#include "app/dialog/scripted_shell.h"
#include "app/pages/utility_page.h"
#include "app/qt/main_window.h"
#include "app/qt/skin.h"
#include "app/startup.h"
#include "inventory/underlying_util.h"
#include "log/log.h"
#include "support/sim_fixture.h"

namespace zel::qt {
namespace {

// One application object per process, whichever test makes it first.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QApplication::instance())) return *existing;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  InstallFontSubstitutes();
  return *app;
}

class QuietHost final : public StartupHost {
 public:
  void ShowMessage(const std::string&) override {}
  void CloseWindow() override {}
  int RunMainWindow(CQuarn_SSDZelvDlg&) override { return 0; }
};

class UtilityPageWindow : public test::SimTest {
 protected:
  static constexpr int kUtilitiesButton = 1002, kUtilitiesPage = 2;
  std::string MachineJson() const override { return test::ReadFile(test::FixturePath("demo.json")); }
  void SetUp() override {
    test::SimTest::SetUp();
    Application();
    WmiDiskTable().clear();
    SetLogLevel(1);
    dialog_ = std::make_unique<CQuarn_SSDZelvDlg>(state_, host_);
    ASSERT_TRUE(dialog_->InitBeforeWindow({Dir() + "/SSDZelvane.exe"}));
    ASSERT_TRUE(dialog_->InitMainWindow(shell_));
    window_ = std::make_unique<MainWindow>(*dialog_);
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    window_.reset();
    dialog_.reset();
    test::SimTest::TearDown();
  }
  QWidget* OnPage(int id) { return window_->PageWidget(kUtilitiesPage).WidgetOf(id); }

  QuietHost host_;
  ScriptedShell shell_;
  AppState state_;
  std::unique_ptr<CQuarn_SSDZelvDlg> dialog_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(UtilityPageWindow, ExportLogClickedInTheWindowWritesTheReportWhereTheDialogSays) {
  qobject_cast<QAbstractButton*>(window_->MainControls().WidgetOf(kUtilitiesButton))->click();
  QApplication::processEvents();
  ASSERT_EQ(window_->Sheet().currentIndex(), kUtilitiesPage);
  EXPECT_EQ(qobject_cast<QLabel*>(OnPage(CUtilityPage::kModel))->text(), "QUARN SSD KD765KK 512GB");
  EXPECT_FALSE(OnPage(CUtilityPage::kDecryptLog)->isVisible());

  auto* exportLog = qobject_cast<QAbstractButton*>(OnPage(CUtilityPage::kExportLog));
  ASSERT_NE(exportLog, nullptr);
  EXPECT_EQ(exportLog->text(), "Export Log");
  shell_.AnswerFile(Dir() + "/support.log");
  exportLog->click();
  QApplication::processEvents();

  ASSERT_EQ(shell_.FileDialogs().size(), 1u);
  EXPECT_EQ(shell_.FileDialogs()[0].filter, "Log File(*.log)|*.log|All Files(*.*)|*.*||");
  EXPECT_EQ(shell_.Texts(), std::vector<std::string>{"Export log file done."});
  const std::string report = test::ReadFile(Dir() + "/support.log");
  EXPECT_EQ(report.rfind("QUARN Zelvane Version: ", 0), 0u);
  EXPECT_NE(report.find("Model Name: QUARN SSD KD765KK 512GB\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zel::qt
