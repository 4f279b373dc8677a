// The application: the single-instance rule by the executable's name, the
// dialog run through its host, and the log that is never switched on.
#include <gtest/gtest.h>

#include <filesystem>

#include "log/log.h"
#include "tray/zelvane_sys_tray_app.h"
#include "tray_fixture.h"

namespace zel {
namespace {

// A host that records the dialog it was given and lets its timer fire.
class TimerHost final : public TrayDialogHost {
 public:
  Shell& DialogShell() override { return shell; }
  void RunModal(CZelvaneSysTrayDlg& dialog) override {
    ++runs;
    minimized = dialog.Minimized();
    if (dialog.TimerRunning()) dialog.OnTimer(CZelvaneSysTrayDlg::kTimerId);
    outcome = dialog.Ended();
  }
  ScriptedShell shell;
  int runs = 0;
  bool minimized = false;
  CZelvaneSysTrayDlg::Outcome outcome = CZelvaneSysTrayDlg::Outcome::Open;
};

class TrayInstanceTest : public test::TrayTest {};

TEST_F(TrayInstanceTest, AnotherProcessOfTheApplicationTitlesNameEndsTheProgramAtOnce) {
  const std::string title = "QUARN SSD Zelvane Scheduled Trim.exe";
  struct Case {
    const char* what;
    std::string program;  // this process's executable
    std::string running;  // the machine's processes section
    TrayInstance found;
  } cases[] = {
      {"another instance", "C:\\Tools\\" + title,
       R"(, "processes": {"running": [{"name": "QUARN SSD Zelvane Scheduled Trim.exe", "pid": 4242}]})",
       TrayInstance::SameName},
      {"a program of another name started it", "C:\\Tools\\ZelvaneSysTray.exe",
       R"(, "processes": {"running": [{"name": "QUARN SSD Zelvane Scheduled Trim.exe", "pid": 4242}]})",
       TrayInstance::SameName},
      {"only this process carries the name", "C:\\Tools\\" + title, "", TrayInstance::Only},
      {"the name differs in case", "C:\\Tools\\" + title,
       R"(, "processes": {"running": [{"name": "quarn ssd zelvane scheduled trim.exe", "pid": 4242}]})",
       TrayInstance::Only},
      {"the name without its extension", "C:\\Tools\\" + title,
       R"(, "processes": {"running": [{"name": "QUARN SSD Zelvane Scheduled Trim", "pid": 4242}]})",
       TrayInstance::Only},
  };
  for (const Case& c : cases) {
    UseMachine(MachineWith(c.running));
    Machine().SetProgramPath(c.program);
    Schedule(0, 1, 604800);
    TimerHost host;
    CZelvaneSysTrayApp app;
    const int status = app.InitInstance(host);
    EXPECT_EQ(app.Instance(), c.found) << c.what;
    const bool another = c.found == TrayInstance::SameName;
    EXPECT_EQ(status, another ? kTrayExitAnotherInstance : kTrayExitDone) << c.what;
    EXPECT_EQ(host.runs, another ? 0 : 1) << c.what;
    EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes").has_value(), !another) << c.what;
  }
}

TEST_F(TrayInstanceTest, TheDialogRunsMinimizedAndItsTimerPerformsTheDueTrims) {
  Schedule(0, 1, 604800);
  TimerHost host;
  CZelvaneSysTrayApp app;
  EXPECT_EQ(app.InitInstance(host), kTrayExitDone);
  EXPECT_TRUE(host.minimized);
  EXPECT_EQ(host.outcome, CZelvaneSysTrayDlg::Outcome::Destroyed);
  EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes"), test::Le32(1));
}

TEST_F(TrayInstanceTest, TheLogStaysOffAndTheFirstLogCallDeletesTheEarlierRunsLog) {
  Schedule(0, 1, 604800);
  ResetLogForNewRun();  // the schedule above was written by a run of its own
  Machine().SetProgramPath(Dir() + "/ZelvaneSysTray");
  test::WriteFile(Dir() + "/ZelvaneSysTray.log", "00000000 a line of an earlier run\r\n");
  TimerHost host;
  CZelvaneSysTrayApp app;
  app.InitInstance(host);
  EXPECT_EQ(GetLogLevel(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/ZelvaneSysTray.log"));
  EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes"), test::Le32(1));
}

}  // namespace
}  // namespace zel
