// The tray program's window offscreen: it starts minimized, its real
// buttons are clicked (the hours, Postpone, Cancel Trim) and the registry
// shows the outcome; its timer runs Perform when nobody chooses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

#include "app/dialog/scripted_shell.h"
#include "app/qt/skin.h"
#include "app/qt/tray_dialog.h"
#include "device/ata_command.h"
#include "optimize/quarn_registry.h"
#include "platform/sim/sim_registry.h"
#include "support/sim_fixture.h"

namespace zel::qt {
namespace {

using D = CZelvaneSysTrayDlg;

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_tray_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    InstallFontSubstitutes();
    return a;
  }();
  return *app;
}

// 2026-12-11T12:00:00Z, the machine's clock.
constexpr int64_t kNow = 1796990400;

class TrayWindow : public test::SimTest {
 protected:
  std::string MachineJson() const override {
    return R"({"clock": {"time": "2026-12-11T12:00:00Z"},
      "drives": [{"index": 0, "model": "QUARN SSD KD785 512GB"}, {"index": 1, "model": "QUARN SSD K986 256GB"}],
      "volumes": [{"letter": "C", "disk": 0, "size": 107374182400, "free": 8589934592}]})";
  }
  void SetUp() override {
    test::SimTest::SetUp();
    App();
    ATACommand ata;
    PhysicalDriveTable table;
    ata.UpdatePhysicalDrivesInfo(table);
    ASSERT_EQ(table.size(), 2u);
    // Disk 0 is due by a second; disk 1 was trimmed exactly one interval ago.
    for (int i = 0; i < 2; ++i) {
      subkeys_[i] = DriveSubkey(table[i]);
      WriteQuarnDword(subkeys_[i], kScheduledTrimEnableValue, 1);
      WriteQuarnDword(subkeys_[i], kScheduledTrimIntervalValue, 86400);
      WriteQuarnQword(subkeys_[i], kScheduledTrimLastTimeValue, kNow - 86400 - (i == 0 ? 1 : 0));
    }
    dlg_.OnInitDialog();
  }
  int64_t LastTime(int disk) { return ReadQuarnQword(subkeys_[disk], kScheduledTrimLastTimeValue, -1); }
  QAbstractButton* Button(TrayDialog& w, int id) { return qobject_cast<QAbstractButton*>(w.Controls().WidgetOf(id)); }
  QString Text(TrayDialog& w, int id) {
    auto* l = qobject_cast<QLabel*>(w.Controls().WidgetOf(id));
    return l ? l->text() : QString();
  }

  ScriptedShell shell_;
  D dlg_{shell_};
  std::string subkeys_[2];
};

TEST_F(TrayWindow, ShowsTheTemplatesTextsAndStartsMinimized) {
  TrayDialog w(dlg_);
  EXPECT_EQ(w.windowTitle(), "ZelvaneSysTray");
  EXPECT_EQ(w.size(), QSize(438, 104));
  ASSERT_TRUE(Button(w, D::kPerformTrim) && Button(w, D::kCancelTrim) && Button(w, D::kPostpone));
  EXPECT_EQ(Button(w, D::kPerformTrim)->text(), "Perform Trim");
  EXPECT_EQ(Button(w, D::kCancelTrim)->text(), "Cancel Trim");
  EXPECT_EQ(Button(w, D::kPostpone)->text(), "Postpone");
  EXPECT_EQ(Text(w, D::kHoursValue), "1");
  EXPECT_EQ(Text(w, D::kHoursLabel), "Hours");
  // Perform Trim at (99, 31) dialog units, two pixels each.
  EXPECT_EQ(Button(w, D::kPerformTrim)->geometry(), QRect(198, 62, 100, 28));

  bool minimized = false, timerRunning = false;
  QTimer::singleShot(0, &w, [&] {
    minimized = w.isMinimized();
    timerRunning = w.Timer().isActive();
    Button(w, D::kCancelTrim)->click();
  });
  w.RunModal();
  EXPECT_TRUE(minimized);
  EXPECT_TRUE(timerRunning);
  EXPECT_EQ(w.Timer().interval(), 10000);
}

TEST_F(TrayWindow, PostponeWithThreeHoursMovesOnlyTheDueDrive) {
  TrayDialog w(dlg_);
  QTimer::singleShot(0, &w, [&] {
    Button(w, D::kHoursUp)->click();
    Button(w, D::kHoursUp)->click();
    Button(w, D::kPostpone)->click();
  });
  w.RunModal();
  EXPECT_EQ(Text(w, D::kHoursValue), "3");
  EXPECT_EQ(dlg_.Ended(), D::Outcome::Cancel);
  EXPECT_FALSE(w.Timer().isActive());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(LastTime(0), kNow + 10800);
  EXPECT_EQ(LastTime(1), kNow - 86400);
  EXPECT_EQ(ReadQuarnQword(subkeys_[0], kPostponeTimeValue, -1), 3);
}

TEST_F(TrayWindow, CancelTrimStampsTheDueDriveAndStopsTheTimer) {
  TrayDialog w(dlg_);
  QTimer::singleShot(0, &w, [&] { Button(w, D::kCancelTrim)->click(); });
  w.RunModal();
  EXPECT_EQ(dlg_.Ended(), D::Outcome::Cancel);
  EXPECT_FALSE(w.Timer().isActive());
  EXPECT_EQ(LastTime(0), kNow);
  EXPECT_EQ(LastTime(1), kNow - 86400);
  EXPECT_EQ(ReadQuarnDword(subkeys_[0], kScheduledTrimTimesValue, 0), 0u);
  EXPECT_TRUE(shell_.Texts().empty());
}

TEST_F(TrayWindow, WhenNobodyChoosesTheTimerPerformsTheDueTrim) {
  TrayDialog w(dlg_);
  w.Timer().setInterval(1);  // the ten seconds, shortened for the test
  w.RunModal();
  EXPECT_EQ(dlg_.Ended(), D::Outcome::Destroyed);
  EXPECT_EQ(ReadQuarnDword(subkeys_[0], kScheduledTrimTimesValue, 0), 1u);
  EXPECT_EQ(ReadQuarnDword(subkeys_[1], kScheduleCheckWoTrimValue, 0), 1u);
  EXPECT_EQ(shell_.Texts(), (std::vector<std::string>{"SSD Optimization is done!"}));
}

TEST_F(TrayWindow, EscapeAndClosingTheWindowEndTheDialogWithoutAChange) {
  for (bool escape : {true, false}) {
    ScriptedShell shell;
    D dlg(shell);
    dlg.OnInitDialog();
    TrayDialog w(dlg);
    QTimer::singleShot(0, &w, [&] {
      if (escape) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
      } else {
        w.close();
      }
    });
    w.RunModal();
    EXPECT_EQ(dlg.Ended(), D::Outcome::Cancel) << escape;
    EXPECT_FALSE(w.Timer().isActive()) << escape;
    EXPECT_EQ(LastTime(0), kNow - 86401) << escape;
  }
}

}  // namespace
}  // namespace zel::qt
