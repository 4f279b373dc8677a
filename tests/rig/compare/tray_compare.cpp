// The rig's tray program checks on the host: a run without a display trims
// the due drive and records it in the guest's store, the next run finds it
// not due, and a run while the program's lock is held ends at once.
#include <gtest/gtest.h>

#include <string>

#include "rig_sections.h"

namespace rig {
namespace {

// The run's standard output (the lines before "exit=").
std::string Output(const std::string& name) {
  const std::string text = SectionText(name);
  return text.substr(0, text.find("exit="));
}

TEST(RigTray, TheDueDriveIsTrimmedOnceAndThenNotDue) {
  if (!Sections().count("tray-run")) GTEST_SKIP() << "ZelvaneSysTray was not built";
  const std::string run = SectionText("tray-run");
  EXPECT_NE(run.find("exit=0"), std::string::npos) << run;
  EXPECT_NE(Output("tray-run").find("ZelvaneSysTray: SSD Optimization is done!\n"), std::string::npos) << run;
  EXPECT_NE(Output("tray-run").find(": trimmed\n"), std::string::npos) << run;
  // Without a display and without --headless the second run does the same
  // checks: disk 0 was trimmed a moment ago.
  const std::string again = SectionText("tray-again");
  EXPECT_NE(again.find("exit=0"), std::string::npos) << again;
  EXPECT_NE(Output("tray-again").find(": not due\n"), std::string::npos) << again;
  EXPECT_EQ(Output("tray-again").find(": trimmed\n"), std::string::npos) << again;

  ProgramRun schedule = Program("tray-schedule-after");
  ASSERT_EQ(schedule.exit, 0) << schedule.stderrText;
  EXPECT_EQ(schedule.json["runs"], 1) << schedule.json.dump();
  EXPECT_GT(schedule.json["lastTime"].get<int64_t>(), 1700000000) << schedule.json.dump();
}

TEST(RigTray, ARunWhileTheLockIsHeldEndsWith3) {
  if (!Sections().count("tray-locked")) GTEST_SKIP() << "ZelvaneSysTray was not built";
  const std::string locked = SectionText("tray-locked");
  EXPECT_NE(locked.find("exit=3"), std::string::npos) << locked;
  EXPECT_NE(locked.find("stderr: ZelvaneSysTray: another instance runs; nothing was done"), std::string::npos)
      << locked;
  EXPECT_EQ(Output("tray-locked"), "") << locked;
}

}  // namespace
}  // namespace rig
