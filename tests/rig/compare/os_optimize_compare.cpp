// The OS optimization in the rig's guest, on the real backend: `--list`
// shows every setting; only the three systemd-kept ones can exist there,
// Advance and Restore report no setting left unchanged, and fstrim.timer
// reads the same before Advance as after Restore.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rig_sections.h"

using namespace rig;

TEST(RigOsOptimize, TheListShowsEverySettingAndOnlyTheSystemdOnesCanExist) {
  ProgramRun run = Program("zelvane-optimize-list");
  ASSERT_EQ(run.exit, 0) << run.stderrText;
  const Json& settings = run.json["settings"];
  ASSERT_EQ(settings.size(), 15u) << run.json.dump();
  const std::set<std::string> linux = {"DisableDeleteNotification", "HibernateEnabled", "Start"};
  for (const Json& s : settings) {
    const std::string name = s.value("value", "");
    if (!linux.count(name)) {
      EXPECT_FALSE(s.value("exists", true)) << name;
    }
    if (s.value("exists", false)) {
      EXPECT_TRUE(s["current"].is_number()) << name;
    }
  }
}

TEST(RigOsOptimize, AdvanceThenRestoreLeaveTheTrimTimerAsItWas) {
  for (const char* name : {"zelvane-optimize-advance", "zelvane-optimize-restore"}) {
    ProgramRun run = Program(name);
    EXPECT_EQ(run.exit, 0) << name << ": " << run.stderrText;
    EXPECT_TRUE(run.json["notChanged"].empty()) << name << ": " << run.json.dump();
  }
  EXPECT_EQ(SectionText("optimize-fstrim-before"), SectionText("optimize-fstrim-after"));
}
