// ZelvaneSysTray run as systemd's service runs it: no display, on a machine
// file whose registry holds two drives' schedules; its output, its exit
// status, the registry it leaves and its (deleted, never written) log are
// read back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "device/ata_command.h"
#include "e2e/program_runner.h"
#include "optimize/quarn_registry.h"
#include "platform/sim/machine.h"
#include "support/sim_fixture.h"

namespace zel::e2e {
namespace {

using Json = nlohmann::json;

// The demo machine's clock: 2026-12-01T09:00:00Z.
constexpr int64_t kDemoNow = 1796115600;
constexpr char kTitleExe[] = "QUARN SSD Zelvane Scheduled Trim.exe";

class TrayProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The stored subkeys of demo disks 0 and 1, as discovery names them.
    auto demo = test::MustLoad(sim::DemoMachineJson());
    platform::ScopedPlatform installed(demo);
    ATACommand ata;
    PhysicalDriveTable table;
    ata.UpdatePhysicalDrivesInfo(table);
    ASSERT_GE(table.size(), 2u);
    for (int i = 0; i < 2; ++i)
      stored_[i] = "SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane\\" + table[i].DevicePath.substr(4);
  }
  // The demo machine with the tray program beside it: disk 0 newly
  // scheduled (due), disk 1 trimmed just now (not due).
  std::string Machine(const Json& extra = Json::object()) {
    Json keys = Json::object();
    keys[stored_[0]] = {{"ScheduledTrimEnable", 1}, {"ScheduledTrimInterval", 604800}};
    keys[stored_[1]] = {{"ScheduledTrimEnable", 1},
                        {"ScheduledTrimInterval", 604800},
                        {"ScheduledTrimLastTime", {{"type", "REG_QWORD"}, {"data", kDemoNow}}}};
    Json merge = {{"program", {{"path", Path("ZelvaneSysTray")}}}, {"registry", {{"keys", keys}}}};
    merge.merge_patch(extra);
    return WriteMachine("machine.json", merge);
  }
  ProgramRun Tray(const std::vector<std::string>& args) {
    return RunProgram(std::string(ZEL_BIN_DIR) + "/ZelvaneSysTray", args, Dir());
  }
  Json After() { return Json::parse(Read("after.json"))["keys"]; }

  std::string stored_[2];
};

TEST_F(TrayProgramTest, WithoutADisplayItPerformsTheDueTrimAndRecordsTheRunHistory) {
  const std::string machine = Machine();
  test::WriteFile(Path("ZelvaneSysTray.log"), "00000000 a line of an earlier run\r\n");
  ProgramRun run = Tray({"--machine", machine, "--registry-out", Path("after.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("ZelvaneSysTray: SSD Optimization is done!\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ZelvaneSysTray: disk 0 QUARN SSD KD765KK 512GB: trimmed\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ZelvaneSysTray: disk 1 QUARN SSD K986 256GB: not due\n"), std::string::npos) << run.out;

  Json keys = After();
  const Json& due = keys[stored_[0]];
  EXPECT_EQ(due["ScheduledTrimTimes"], (Json{{"type", "REG_DWORD"}, {"data", 1}}));
  EXPECT_EQ(due["ScheduledTrimLastTime"], (Json{{"type", "REG_QWORD"}, {"data", 1796115600}}));
  const Json& notDue = keys[stored_[1]];
  EXPECT_EQ(notDue["ScheduleCheckWoTrim"], (Json{{"type", "REG_DWORD"}, {"data", 1}}));
  EXPECT_EQ(notDue["CurrentTime"], (Json{{"type", "REG_QWORD"}, {"data", 1796115600}}));
  EXPECT_FALSE(notDue.contains("ScheduledTrimTimes"));
  const Json& product = keys["SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane"];
  EXPECT_EQ(product["TrimInProgress"], (Json{{"type", "REG_DWORD"}, {"data", 0}}));
  EXPECT_EQ(product["TrimStartAt"], (Json{{"type", "REG_QWORD"}, {"data", 1796115600}}));
  // The log is never switched on; the earlier run's file is gone.
  EXPECT_FALSE(Exists("ZelvaneSysTray.log"));
}

TEST_F(TrayProgramTest, ASecondInstanceEndsAtOnceWithStatus3) {
  const std::string machine =
      Machine({{"program", {{"path", Path(kTitleExe)}}},
               {"processes", {{"running", Json::array({Json{{"name", kTitleExe}, {"pid", 4242}}})}}}});
  ProgramRun run = Tray({"--headless", "--machine", machine, "--registry-out", Path("after.json")});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ZelvaneSysTray: another instance runs; nothing was done\n");
  Json keys = After();
  EXPECT_FALSE(keys[stored_[0]].contains("ScheduledTrimTimes"));
  EXPECT_FALSE(keys["SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane"].contains("TrimInProgress"));
}

TEST_F(TrayProgramTest, BadOptionsEndWithStatus2AndChangeNothing) {
  const std::string machine = Machine();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--machine", machine, "--bogus"}, "ZelvaneSysTray: unknown option \"--bogus\""},
      {{"--machine", Path("missing.json")}, "ZelvaneSysTray: "},
      {{"--machine", machine, "--registry-out"}, "ZelvaneSysTray: "},
  };
  for (const Case& c : cases) {
    ProgramRun run = Tray(c.args);
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << c.args.back();
  }
}

TEST_F(TrayProgramTest, TheDesktopProgramsScreenshotsHoldTheTrayDialog) {
  ProgramRun run = RunProgram(std::string(ZEL_BIN_DIR) + "/SSDZelvane",
                              {"--machine", Machine(), "--screenshots", Path("shots"), "--registry-out",
                               Path("after.json")},
                              Dir());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = Read("shots/tray-dialog.png");
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // 438 x 104 pixels: the template's 219 x 52 dialog units, two pixels each
  // (the IHDR's big-endian width and height).
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\xb6\0\0\0\x68", 8));
  // The dialog was shown without its timer: the due drive is untouched.
  EXPECT_FALSE(After()[stored_[0]].contains("ScheduledTrimTimes"));
  EXPECT_FALSE(After()[stored_[0]].contains("ScheduledTrimLastTime"));
}

}  // namespace
}  // namespace zel::e2e
