// Perform (the timer's work and the Perform Trim button): the due rule, the
// counters and stamps each drive gets, the run state around each TRIM, the
// drives that take no part, and the end without work while another TRIM
// runs.
#include <gtest/gtest.h>

#include "platform/format.h"
#include "tray/tray_schedule.h"
#include "tray_fixture.h"

namespace zel {
namespace {

using test::kNow;
using test::Le32;
using test::Le64;
using Action = TrayDriveAction;
using Outcome = CZelvaneSysTrayDlg::Outcome;

class TrayPerform : public test::TrayTest {};

TEST(TrayDueRule, IsStrictlyGreaterThanLastTimePlusInterval) {
  struct Case {
    int64_t now, last;
    uint32_t interval;
    bool due;
  } cases[] = {
      {1000, 0, 0, true},                  // never trimmed, no interval: due at once
      {1000, 400, 600, false},             // exactly one interval: not yet
      {1001, 400, 600, true},              // one second past it
      {999, 400, 600, false},
      {0xFFFFFFFFll + 11, 10, 0xFFFFFFFFu, true},   // the interval is unsigned 32-bit
      {0xFFFFFFFFll + 10, 10, 0xFFFFFFFFu, false},
      {1000, 2000, 0, false},              // a last time in the future
      {INT64_MAX, INT64_MAX - 5, 10, false},  // the sum would not fit: never due
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsScheduledTrimDue(c.now, c.last, c.interval), c.due)
        << c.now << " " << c.last << " " << c.interval;
}

TEST_F(TrayPerform, TrimsDueDrivesCountsTheOthersAndLeavesDrivesWithoutSettingsAlone) {
  Schedule(0, 1, 604800);                          // newly enabled: due
  Schedule(1, 1, 86400, kNow - 86400);             // exactly one interval ago: not due
  // Disk 2 is another maker's; its subkey exists but it never takes part.
  WriteQuarnDword(Subkey(2), kScheduledTrimEnableValue, 1);
  WriteQuarnDword(DriveSubkey(Drives()[1]), kScheduleCheckWoTrimValue, 4);

  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  dlg.OnTimer(CZelvaneSysTrayDlg::kTimerId);

  EXPECT_EQ(dlg.Ended(), Outcome::Destroyed);
  EXPECT_FALSE(dlg.TimerRunning());
  ASSERT_EQ(dlg.Checked().size(), 4u);
  EXPECT_EQ(dlg.Checked()[0].action, Action::Trimmed);
  EXPECT_EQ(dlg.Checked()[1].action, Action::NotDue);
  EXPECT_EQ(dlg.Checked()[2].action, Action::NotTakingPart);
  EXPECT_EQ(dlg.Checked()[3].action, Action::NotTakingPart);

  // The trimmed drive: one run counted, stamped now (2026-12-11T12:00:00Z).
  EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes"), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"),
            (std::vector<uint8_t>{0xC0, 0xE5, 0x1B, 0x6B, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_FALSE(DriveValue(0, "ScheduleCheckWoTrim"));
  // The drive not due: its check counted and stamped, its last TRIM kept.
  EXPECT_EQ(DriveValue(1, "ScheduleCheckWoTrim"), Le32(5));
  EXPECT_EQ(DriveValue(1, "CurrentTime"), Le64(kNow));
  EXPECT_EQ(DriveValue(1, "ScheduledTrimLastTime"), Le64(kNow - 86400));
  EXPECT_FALSE(DriveValue(1, "ScheduledTrimTimes"));
  // No subkey was made for the maker's drive without settings, and the
  // other maker's drive got nothing besides what the test wrote.
  EXPECT_FALSE(sim::RegistryOf(Machine()).Find(StoredSubkey(3), "ScheduledTrimEnable"));
  EXPECT_FALSE(DriveValue(2, "CurrentTime"));
  EXPECT_FALSE(DriveValue(2, "ScheduledTrimTimes"));
  // The run state: marked for the TRIM, back at 0 after the last drive.
  EXPECT_EQ(ProductValue("TrimInProgress"), Le32(0));
  EXPECT_EQ(ProductValue("TrimStartAt"), Le64(kNow));
  // One completion message for the one TRIM; the filler files are gone.
  EXPECT_EQ(shell.Texts(), (std::vector<std::string>{"SSD Optimization is done!"}));
  EXPECT_EQ(shell.Boxes()[0].caption, "QUARN SSD Zelvane Scheduled Trim");
  EXPECT_EQ(platform::Current().Files().GetFileAttributesW("C:\\tmpxxxquarn"), platform::INVALID_FILE_ATTRIBUTES);
}

TEST_F(TrayPerform, TheRunStateIsZeroAfterEveryDriveEvenWithoutSchedules) {
  // A crash left the flag at 1 two hours ago: stale, so Perform runs and
  // writes 0 for each drive although none takes part.
  WriteQuarnDword(kQuarnProductKey, kTrimInProgressValue, 1);
  WriteQuarnQword(kQuarnProductKey, kTrimStartAtValue, kNow - 7200);
  CZelvaneSysTrayDlg dlg(shell);
  dlg.OnInitDialog();
  dlg.OnBnClickedPerformTrim();
  EXPECT_FALSE(dlg.FoundActiveRun());
  EXPECT_EQ(ProductValue("TrimInProgress"), Le32(0));
  EXPECT_EQ(ProductValue("TrimStartAt"), Le64(kNow - 7200));
  EXPECT_TRUE(shell.Texts().empty());
}

TEST_F(TrayPerform, EndsWithoutWorkWhileAnotherTrimRuns) {
  struct Case {
    int64_t startAt;
    bool active;
  } cases[] = {{kNow - 3599, true}, {kNow + 1, true}, {kNow - 3600, false}};
  for (const Case& c : cases) {
    UseMachine(MachineWith(""));
    Schedule(0, 1, 604800);
    WriteQuarnDword(kQuarnProductKey, kTrimInProgressValue, 1);
    WriteQuarnQword(kQuarnProductKey, kTrimStartAtValue, c.startAt);
    ScriptedShell boxes;
    CZelvaneSysTrayDlg dlg(boxes);
    dlg.OnInitDialog();
    dlg.OnTimer(CZelvaneSysTrayDlg::kTimerId);
    EXPECT_EQ(dlg.Ended(), Outcome::Destroyed) << c.startAt;
    EXPECT_EQ(dlg.FoundActiveRun(), c.active) << c.startAt;
    EXPECT_EQ(ProductValue("TrimInProgress"), Le32(c.active ? 1 : 0)) << c.startAt;
    EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes").has_value(), !c.active) << c.startAt;
    EXPECT_EQ(boxes.Texts().size(), c.active ? 0u : 1u) << c.startAt;
  }
}

TEST_F(TrayPerform, TwoDueDrivesEachGetTheirMessageAndOnTheDirectTrimPlatformNone) {
  for (bool xp : {false, true}) {
    UseMachine(MachineWith(xp ? R"(, "os": {"major": 5, "minor": 1, "build": 2600, "servicePack": "Service Pack 3"})"
                              : ""));
    Schedule(0, 1, 604800, kNow - 604801);
    Schedule(1, 1, 604800);
    ScriptedShell boxes;
    CZelvaneSysTrayDlg dlg(boxes);
    dlg.OnInitDialog();
    dlg.OnBnClickedPerformTrim();
    EXPECT_EQ(dlg.Checked()[0].action, Action::Trimmed);
    EXPECT_EQ(dlg.Checked()[1].action, Action::Trimmed);
    EXPECT_EQ(boxes.Texts().size(), xp ? 0u : 2u) << (xp ? "5.1" : "6.2");
    EXPECT_EQ(DriveValue(1, "ScheduledTrimTimes"), Le32(1));
  }
}

// A TRIM that takes an hour of the machine's clock.
class SlowTrim final : public SsdOptimizeProgress {
 public:
  explicit SlowTrim(sim::SimMachine& machine) : machine_(machine) {}
  void VolumeStarted(const std::string&) override { machine_.Clock().Advance(3600 * 1000); }

 private:
  sim::SimMachine& machine_;
};

TEST_F(TrayPerform, NowIsTakenOnceForEveryDriveAndTheProgressSinkSeesEachVolume) {
  Schedule(0, 1, 604800);
  Schedule(1, 1, 604800);
  SlowTrim slow(Machine());
  CZelvaneSysTrayDlg dlg(shell);
  dlg.SetTrimProgress(&slow);
  dlg.OnInitDialog();
  dlg.OnBnClickedPerformTrim();
  EXPECT_EQ(NowSeconds(), kNow + 7200);
  EXPECT_EQ(DriveValue(1, "ScheduledTrimLastTime"), Le64(kNow));
  EXPECT_EQ(DriveValue(0, "ScheduledTrimLastTime"), Le64(kNow));
  EXPECT_EQ(ProductValue("TrimStartAt"), Le64(kNow));
}

}  // namespace
}  // namespace zel
