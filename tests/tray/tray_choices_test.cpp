// The user's choices before the timer fires: Cancel Trim, Postpone with the
// hours buttons, Escape and the OK command; the timer's one shot.
#include <gtest/gtest.h>

#include "tray_fixture.h"

namespace zel {
namespace {

using test::kNow;
using test::Le32;
using test::Le64;
using Action = TrayDriveAction;
using Outcome = CZelvaneSysTrayDlg::Outcome;
using D = CZelvaneSysTrayDlg;

class TrayChoices : public test::TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    Schedule(0, 1, 86400, kNow - 86401);  // due by a second
    Schedule(1, 1, 86400, kNow - 86400);  // exactly one interval: not due
  }
  std::string Hours(const CZelvaneSysTrayDlg& dlg) { return dlg.Model().Find(D::kHoursValue)->text; }
};

TEST_F(TrayChoices, TheDialogStartsMinimizedWithItsTextsAndTheTimerRunning) {
  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.Minimized());
  EXPECT_TRUE(dlg.TimerRunning());
  EXPECT_EQ(D::kTimerPeriodMs, 10000u);
  const DialogModel& m = dlg.Model();
  EXPECT_EQ(m.Find(3)->text, "Postpone");
  EXPECT_EQ(m.Find(1000)->text, "Perform Trim");
  EXPECT_EQ(m.Find(1001)->text, "Cancel Trim");
  EXPECT_EQ(m.Find(1111)->text, "Hours");
  EXPECT_EQ(m.Find(1110)->text, "1");
  EXPECT_EQ(dlg.Ended(), Outcome::Open);
}

TEST_F(TrayChoices, CancelStampsOnlyTheDueDrivesAndLeavesTheRunStateAlone) {
  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  dlg.OnCommand(D::kCancelTrim);
  EXPECT_EQ(dlg.Ended(), Outcome::Cancel);
  EXPECT_FALSE(dlg.TimerRunning());
  EXPECT_EQ(dlg.Checked()[0].action, Action::Cancelled);
  EXPECT_EQ(dlg.Checked()[1].action, Action::NotDue);
  EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"), Le64(kNow));
  EXPECT_EQ(DriveValue(1, "ScheduledTrimLastTime"), Le64(kNow - 86400));
  for (const char* untouched : {"ScheduledTrimTimes", "ScheduleCheckWoTrim", "CurrentTime", "PostponeTime"}) {
    EXPECT_FALSE(DriveValue(0, untouched)) << untouched;
    EXPECT_FALSE(DriveValue(1, untouched)) << untouched;
  }
  EXPECT_FALSE(ProductValue("TrimInProgress"));
  EXPECT_TRUE(shell.Texts().empty());
  // The timer, killed, no longer runs Perform.
  dlg.OnTimer(D::kTimerId);
  EXPECT_FALSE(DriveValue(0, "ScheduledTrimTimes"));
}

TEST_F(TrayChoices, PostponeMovesTheDueDrivesByTheHoursShown) {
  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  dlg.OnCommand(D::kHoursUp);
  dlg.OnCommand(D::kHoursUp);
  ASSERT_EQ(Hours(dlg), "3");
  dlg.OnCommand(D::kPostpone);
  EXPECT_EQ(dlg.Ended(), Outcome::Cancel);
  EXPECT_EQ(dlg.Postponement(), 3);
  EXPECT_EQ(dlg.Checked()[0].action, Action::Postponed);
  // PostponeTime: 3 hours in 8 bytes; the last time: now + 10800.
  EXPECT_EQ(DriveValue(0, "PostponeTime"), (std::vector<uint8_t>{0x03, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sim::RegistryOf(Machine()).Find(StoredSubkey(0), "PostponeTime")->type, 11u);
  EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"),
            (std::vector<uint8_t>{0xF0, 0x0F, 0x1C, 0x6B, 0x00, 0x00, 0x00, 0x00}));
  // The drive that is not due is left alone.
  EXPECT_FALSE(DriveValue(1, "PostponeTime"));
  EXPECT_EQ(DriveValue(1, "ScheduledTrimLastTime"), Le64(kNow - 86400));
  EXPECT_FALSE(ProductValue("TrimInProgress"));
}

TEST_F(TrayChoices, PostponeWithAnHoursTextThatIsNotANumberKeepsTheDialogOpen) {
  struct Case {
    const char* text;
    bool accepted;
    int32_t hours;
  } cases[] = {{"3x", false, 0}, {"abc", false, 0}, {" 7", true, 7}, {"4 ", false, 0}, {"", true, 0}};
  for (const Case& c : cases) {
    UseMachine(MachineWith(""));
    Schedule(0, 1, 86400, kNow - 86401);
    ScriptedShell boxes;
    CZelvaneSysTrayDlg dlg(boxes);
    dlg.OnInitDialog();
    dlg.Model().SetText(D::kHoursValue, c.text);
    dlg.OnBnClickedPostpone();
    EXPECT_FALSE(dlg.TimerRunning()) << c.text;
    if (c.accepted) {
      EXPECT_EQ(dlg.Ended(), Outcome::Cancel) << c.text;
      EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"), Le64(kNow + c.hours * 3600)) << c.text;
      EXPECT_TRUE(boxes.Texts().empty()) << c.text;
    } else {
      EXPECT_EQ(dlg.Ended(), Outcome::Open) << c.text;
      EXPECT_EQ(boxes.Texts(),
                (std::vector<std::string>{"CZelvaneSysTrayDlg::OnBnClickedPostpone():error input"}))
          << c.text;
      EXPECT_FALSE(DriveValue(0, "PostponeTime")) << c.text;
      EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"), Le64(kNow - 86401)) << c.text;
      // The timer stays stopped; the user may still choose.
      dlg.OnTimer(D::kTimerId);
      EXPECT_EQ(dlg.Ended(), Outcome::Open) << c.text;
    }
  }
}

TEST_F(TrayChoices, TheHoursStayBetweenOneAndTen) {
  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  dlg.OnCommand(D::kHoursDown);
  EXPECT_EQ(Hours(dlg), "1");
  for (int i = 0; i < 12; ++i) dlg.OnCommand(D::kHoursUp);
  EXPECT_EQ(Hours(dlg), "10");
  dlg.OnCommand(D::kHoursDown);
  EXPECT_EQ(Hours(dlg), "9");
  // The hours buttons leave the timer running.
  EXPECT_TRUE(dlg.TimerRunning());
  EXPECT_EQ(dlg.Ended(), Outcome::Open);
}

TEST_F(TrayChoices, EscapeAndTheOkCommandEndTheDialogWithoutTouchingTheRegistry) {
  for (int command : {IDCANCEL, IDOK}) {
    ScriptedShell boxes;
    CZelvaneSysTrayDlg dlg(boxes);
    dlg.OnInitDialog();
    dlg.OnCommand(command);
    EXPECT_EQ(dlg.Ended(), command == IDOK ? Outcome::Ok : Outcome::Cancel);
    EXPECT_EQ(boxes.Texts(), command == IDOK ? std::vector<std::string>{"Schedule Trim done!"}
                                             : std::vector<std::string>{});
    EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"), Le64(kNow - 86401));
    EXPECT_FALSE(ProductValue("TrimInProgress"));
  }
}

TEST_F(TrayChoices, OnlyTimer101RunsPerform) {
  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  dlg.OnTimer(102);
  EXPECT_EQ(dlg.Ended(), Outcome::Open);
  dlg.OnTimer(101);
  EXPECT_EQ(dlg.Ended(), Outcome::Destroyed);
  EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes"), Le32(1));
}

}  // namespace
}  // namespace zel
