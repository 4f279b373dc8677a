// The System Optimization page through the scripted Shell: its controls and
// level texts, the busy refusals, Apply and Restore (Basic, then Advance,
// then Restore) with what reached the registry, the hidden scheduled-TRIM
// group loaded on each drive refresh and saved by its controls, and Run
// with its refusals and a whole run driven by the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/dialog/scripted_shell.h"
#include "app/pages/sys_optimize_page.h"
#include "app/pages/sys_optimize_worker_link.h"
#include "device/ata_command.h"
#include "log/log.h"
#include "optimize/quarn_registry.h"
#include "platform/format.h"
#include "platform/sim/sim_registry.h"
#include "support/sim_fixture.h"

namespace zel {
namespace {

using P = CSysOptimizationPage;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPrefetch =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
constexpr const char* kPower = "SYSTEM\\CurrentControlSet\\Control\\Power";
constexpr const char* kStoredProduct = "SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane";

std::string MachineWith(const std::string& os) {
  return R"({)" + os + R"("clock": {"time": "2026-12-11T12:00:00Z"},
    "drives": [{"index": 0, "model": "QUARN KD785KK 512GB"},
               {"index": 1, "model": "QUARN KD785KK 256GB"},
               {"index": 2, "model": "OTHER SSD 128GB"}],
    "volumes": [{"letter": "C", "disk": 0, "size": 107374182400, "free": 8589934592}],
    "registry": {"keys": {
      "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters":
        {"EnablePrefetcher": 3, "EnableSuperfetch": 3, "EnableBootTrace": 1},
      "SYSTEM\\CurrentControlSet\\Control\\Power": {"HibernateEnabled": 1}}}})";
}

class SysOptimizePage : public test::SimTest {
 protected:
  std::string MachineJson() const override { return MachineWith(""); }
  void TearDown() override {
    page_.reset();
    SysOptimizeWorkerLink::Program().SetBusyState(0);
    test::SimTest::TearDown();
  }
  void Start(int selected = 0) {
    SetLogLevel(1);
    ATACommand ata;
    state_.PhysicalDriveTable.clear();
    ASSERT_GE(ata.UpdatePhysicalDrivesInfo(state_.PhysicalDriveTable), 3);
    state_.SelectedDrive = selected;
    state_.RunningOperationCode = 0;
    shell_ = std::make_unique<ScriptedShell>();
    page_.reset();
    page_ = std::make_unique<P>(state_, *shell_, 1033);
    page_->OnInitDialog();
    page_->RefreshForSelectedDrive();
  }
  const Control& C(int id) { return *page_->Model().Find(id); }
  void Click(void (P::*handler)()) { (page_.get()->*handler)(); }
  Bytes At(const std::string& key, const std::string& name) {
    auto v = sim::RegistryOf(Machine()).Find(key, name);
    return v ? v->data : Bytes{0xEE};
  }
  std::string Subkey(int drive) { return DriveSubkey(state_.PhysicalDriveTable.at(drive)); }

  AppState state_;
  std::unique_ptr<ScriptedShell> shell_;
  std::unique_ptr<P> page_;
};

TEST_F(SysOptimizePage, StartsWithBasicChosenAndTheScheduleGroupAndBarHidden) {
  Start();
  EXPECT_EQ(C(1091).text, "SSD Optimization");
  EXPECT_EQ(C(1093).text, "QUARN KD785KK 512GB");
  EXPECT_EQ(C(1093).colour, RGB(1, 181, 251));
  EXPECT_EQ(C(1041).text, "Run");
  EXPECT_EQ(C(1103).text, "OS Optimization");
  EXPECT_EQ(C(1106).text, "Optimize Option:");
  EXPECT_EQ(C(1108).text, "Restore");
  EXPECT_EQ(C(1109).text, "Apply");
  EXPECT_TRUE(C(1104).pushed);
  EXPECT_FALSE(C(1105).pushed);
  EXPECT_EQ(C(1104).rect, (ControlRect{21, 250, 0, 0}));
  EXPECT_EQ(C(1107).rect, (ControlRect{30, 310, 500, 80}));
  for (int id : {1092, 1095, 1118, 1123, 1124, 1110, 1111, 1132, 1127}) EXPECT_FALSE(C(id).visible) << id;
  EXPECT_TRUE(shell_->Boxes().empty());
}

TEST_F(SysOptimizePage, TheLevelTextFollowsTheLevelAndTheSystem) {
  struct Case {
    const char* os;
    const char* basic;
    const char* advance;
  } cases[] = {
      {R"("os": {"major": 5, "minor": 1, "build": 2600},)",
       "Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.",
       "Automatic Defragmentation / Large System Cache / Prefetch. You can refer to user guide for more detail."},
      {"", "Superfetch / Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.",
       "Automatic Defragmentation / Hibernation / NTFS Memory Usage / Large System Cache / Superfetch / "
       "Prefetch / System Files in Memory. You can refer to user guide for more detail."},
  };
  for (const Case& c : cases) {
    UseMachine(MachineWith(c.os));
    Start();
    EXPECT_EQ(C(1107).text, c.basic) << c.os;
    Click(&P::OnBnClickedButtonAdvance);
    EXPECT_EQ(C(1107).text, c.advance) << c.os;
    EXPECT_TRUE(C(1105).pushed);
    EXPECT_FALSE(C(1104).pushed);
    Click(&P::OnBnClickedButtonBasic);
    EXPECT_EQ(C(1107).text, c.basic) << c.os;
  }
}

TEST_F(SysOptimizePage, WhileBusyEveryOperationIsRefusedButTheChosenLevelIsSilent) {
  Start();
  struct Case {
    int32_t busy;
    void (P::*click)();
    const char* message;
  } cases[] = {
      {1, &P::OnBnClickedButtonAdvance, "SSD Optimization is running!"},
      {2, &P::OnBnClickedButtonAdvance, "OS Optimization is running!"},
      {1, &P::OnBnClickedButtonApply, "SSD Optimization is running!"},
      {2, &P::OnBnClickedButtonRestore, "OS Optimization is running!"},
      {1, &P::OnBnClickedCheckScheduledTrim, "SSD Optimization is running!"},
      {2, &P::OnBnClickedButtonRun, "SSD Optimization is running!"},
      // Basic is chosen already: nothing, not even a refusal.
      {1, &P::OnBnClickedButtonBasic, nullptr},
  };
  for (const Case& c : cases) {
    shell_ = std::make_unique<ScriptedShell>();
    page_ = std::make_unique<P>(state_, *shell_, 1033);
    page_->OnInitDialog();
    SysOptimizeWorkerLink::Program().SetBusyState(c.busy);
    Click(c.click);
    EXPECT_EQ(shell_->Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.busy;
    EXPECT_TRUE(C(1104).pushed);
    SysOptimizeWorkerLink::Program().SetBusyState(0);
  }
  // Nothing was applied, saved or scheduled.
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), (Bytes{3, 0, 0, 0}));
  EXPECT_FALSE(sim::RegistryOf(Machine()).KeyExists(kStoredProduct));
}

TEST_F(SysOptimizePage, BasicThenAdvanceThenRestore) {
  Start();
  Click(&P::OnBnClickedButtonApply);
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(At(kPower, "HibernateEnabled"), (Bytes{1, 0, 0, 0}));
  Click(&P::OnBnClickedButtonAdvance);
  Click(&P::OnBnClickedButtonApply);
  EXPECT_EQ(At(kPrefetch, "EnableBootTrace"), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(At(kPower, "HibernateEnabled"), (Bytes{0, 0, 0, 0}));
  Click(&P::OnBnClickedButtonRestore);
  // Back to the state after Basic.
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(At(kPrefetch, "EnableBootTrace"), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(At(kPower, "HibernateEnabled"), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(shell_->Texts(), (std::vector<std::string>{"Apply OS Optimization is done.",
                                                       "Apply OS Optimization is done.",
                                                       "Restore OS Optimization items is done."}));
  EXPECT_EQ(page_->BusyState(), 0);
}

TEST_F(SysOptimizePage, EachDriveRefreshLoadsItsScheduleAndTheControlsSaveIt) {
  Start();
  // Drive 0 has no subkey: an empty box and 7 days.
  EXPECT_FALSE(C(1118).checked);
  EXPECT_EQ(C(1110).text, "7");
  // Drive 1 has one, with 3 days: shown as 7.
  WriteQuarnDword(Subkey(1), "ScheduledTrimEnable", 1);
  WriteQuarnDword(Subkey(1), "ScheduledTrimInterval", 259200);
  state_.SelectedDrive = 1;
  page_->RefreshForSelectedDrive();
  EXPECT_TRUE(C(1118).checked);
  EXPECT_EQ(C(1110).text, "7");
  Click(&P::OnBnClickedButtonDaysDown);
  EXPECT_EQ(C(1110).text, "7");
  for (int i = 0; i < 25; ++i) Click(&P::OnBnClickedButtonDaysUp);
  EXPECT_EQ(C(1110).text, "30");
  Click(&P::OnBnClickedButtonDaysDown);
  EXPECT_EQ(C(1110).text, "29");

  // The box keeps the state the click gave it and saves it with the days shown.
  page_->Model().Item(P::kScheduleCheck).checked = false;
  Click(&P::OnBnClickedCheckScheduledTrim);
  EXPECT_EQ(page_->IntervalDays(), 29);
  EXPECT_EQ(ReadQuarnDword(Subkey(1), "ScheduledTrimEnable", 9), 0u);
  EXPECT_EQ(ReadQuarnDword(Subkey(1), "ScheduledTrimInterval", 0), 29u * 86400u);
  page_->Model().Item(P::kScheduleCheck).checked = true;
  Click(&P::OnBnClickedButtonScheduleApply);
  EXPECT_EQ(ReadQuarnDword(Subkey(1), "ScheduledTrimEnable", 9), 1u);
  EXPECT_EQ(ReadQuarnDword(Subkey(1), "PhysicalDriveIndex", 9), 1u);
  EXPECT_TRUE(shell_->Boxes().empty());

  // Another maker's drive: message 357 and a log line, nothing saved.
  state_.SelectedDrive = 2;
  page_->RefreshForSelectedDrive();
  Click(&P::OnBnClickedButtonScheduleApply);
  EXPECT_EQ(shell_->Texts(), (std::vector<std::string>{"This is not an QUARN product!"}));
  EXPECT_TRUE(Logged("Not QUARN's product, not support scheduled trim:" +
                     state_.PhysicalDriveTable[2].DevicePath));
  EXPECT_EQ(ReadQuarnDword(Subkey(2), "ScheduledTrimEnable", 9), 9u);
}

TEST_F(SysOptimizePage, RunRefusesADriveWithoutVolumesAndAnActiveRun) {
  Start(1);
  Click(&P::OnBnClickedButtonRun);
  EXPECT_EQ(shell_->Texts(), (std::vector<std::string>{"There is no recognized partition."}));
  Start(0);
  WriteQuarnDword(kQuarnProductKey, "TrimInProgress", 1);
  WriteQuarnQword(kQuarnProductKey, "TrimStartAt", NowSeconds() - 10);
  Click(&P::OnBnClickedButtonRun);
  EXPECT_EQ(shell_->Texts(), (std::vector<std::string>{"Trim is in progress."}));
  EXPECT_EQ(state_.RunningOperationCode.load(), 0);
  EXPECT_EQ(page_->BusyState(), 0);
}

TEST_F(SysOptimizePage, ARunDrivesTheBarAndEndsWithItsMessage) {
  Start(0);
  Click(&P::OnBnClickedButtonRun);
  // Apply is refused while the TRIM runs.
  Click(&P::OnBnClickedButtonApply);
  EXPECT_EQ(shell_->Texts(), (std::vector<std::string>{"SSD Optimization is running!"}));
  // The worker waits for its message, shown when the window takes in what
  // the worker did.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (shell_->Texts().size() < 2 && std::chrono::steady_clock::now() < until) {
    page_->SyncWithWorker();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(shell_->Texts(),
            (std::vector<std::string>{"SSD Optimization is running!", "SSD Optimization is done!"}));
  EXPECT_FALSE(shell_->Boxes().back().owned);
  while ((page_->BusyState() != 0 || state_.RunningOperationCode.load() != 0) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  page_->SyncWithWorker();
  EXPECT_EQ(page_->BusyState(), 0);
  EXPECT_EQ(state_.RunningOperationCode.load(), 0);
  EXPECT_FALSE(C(1127).visible);
  EXPECT_TRUE(C(1041).enabled);
  // 8 GiB free: two filler files, the bar at its end.
  EXPECT_EQ(C(1127).rangeHigh, 2);
  EXPECT_EQ(C(1127).position, 2);
  EXPECT_EQ(ReadQuarnDword(kQuarnProductKey, "TrimInProgress", 9), 0u);
}

}  // namespace
}  // namespace zel
