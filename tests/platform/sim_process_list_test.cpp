// The simulated machine's process list: this process under the program
// path's file name, the processes its file lists, and the refusals of a
// `processes` section that is not well formed.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/errors.h"
#include "platform/sim/machine.h"
#include "support/sim_fixture.h"

namespace zel {
namespace {

using platform::ProcessEntry;

TEST(SimProcessList, ListsThisProcessAndTheProcessesOfTheMachineFile) {
  auto machine = test::MustLoad(R"({"program": {"path": "C:\\Tools\\Tray.exe"},
    "processes": {"running": [{"name": "a.exe", "pid": 4242}, {"name": "b b.exe"}]}})");
  std::vector<ProcessEntry> list;
  ASSERT_TRUE(machine->ProcessList().SnapshotProcesses(&list));
  const uint32_t self = static_cast<uint32_t>(::getpid());
  EXPECT_EQ(machine->ProcessList().GetCurrentProcessId(), self);
  EXPECT_EQ(list, (std::vector<ProcessEntry>{{self, "Tray.exe"}, {4242, "a.exe"}, {1001, "b b.exe"}}));
  // Programs are told apart by name here: the lock is always granted.
  EXPECT_NE(machine->ProcessList().LockProgramInstance("Tray"), 0);
  EXPECT_NE(machine->ProcessList().LockProgramInstance("Tray"), 0);
  // A program path that changes is seen by the next snapshot.
  machine->SetProgramPath("/opt/zelvane/ZelvaneSysTray");
  ASSERT_TRUE(machine->ProcessList().SnapshotProcesses(&list));
  EXPECT_EQ(list[0].szExeFile, "ZelvaneSysTray");
}

TEST(SimProcessList, AProcessesSectionThatIsNotWellFormedIsRefused) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"processes": {"runing": []}})", "processes"},
      {R"({"processes": {"running": {}}})", "processes.running: expected a list"},
      {R"({"processes": {"running": [{"pid": 5}]}})", "processes.running[0].name"},
      {R"({"processes": {"running": [{"name": "x.exe", "pid": 0}]}})", "processes.running[0]"},
      {R"({"processes": {"running": [{"name": "x.exe", "pid": 4294967296}]}})", "processes.running[0]"},
      {R"({"processes": {"running": [{"name": "x.exe", "user": "me"}]}})", "processes.running[0]"},
  };
  for (const Case& c : cases) {
    sim::LoadResult r = sim::LoadMachineText(c.json, "m.json");
    EXPECT_FALSE(r.machine) << c.json;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.json << "\n" << r.error;
  }
}

}  // namespace
}  // namespace zel
