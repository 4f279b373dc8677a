// The real machine's process list and the program's own single-instance
// lock, a file lock beside the settings store of a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/linux/linux_platform.h"
#include "platform/platform.h"

namespace zel {
namespace {

using namespace zel::linuxbackend;
using namespace zel::platform;

class LinuxProcessListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zellock.XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::shared_ptr<Platform> Machine(const std::string& storeFolder) {
    LinuxPlatformOptions o;
    o.registryPath = storeFolder + "/registry.sqlite3";
    return MakeLinuxPlatform(o);
  }
  std::string dir_;
};

TEST_F(LinuxProcessListTest, TheSnapshotHoldsThisProcessByItsExecutablesName) {
  auto machine = Machine(dir_);
  std::vector<ProcessEntry> list;
  ASSERT_TRUE(machine->ProcessList().SnapshotProcesses(&list));
  const uint32_t self = machine->ProcessList().GetCurrentProcessId();
  EXPECT_EQ(self, static_cast<uint32_t>(::getpid()));
  bool found = false;
  for (const ProcessEntry& p : list)
    if (p.th32ProcessID == self) found = p.szExeFile == "test_linux";
  EXPECT_TRUE(found);
}

TEST_F(LinuxProcessListTest, TheLockIsHeldOnceAndItsFolderIsMadeWhenMissing) {
  const std::string store = dir_ + "/state/ssdzelvane";
  auto first = Machine(store);
  auto second = Machine(store);
  EXPECT_NE(first->ProcessList().LockProgramInstance("ZelvaneSysTray"), 0);
  EXPECT_TRUE(std::filesystem::exists(store + "/ZelvaneSysTray.lock"));
  // A second holder (here a second platform of this process, which opens
  // the file anew as another process would) is refused.
  EXPECT_EQ(second->ProcessList().LockProgramInstance("ZelvaneSysTray"), 0);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Another name is another lock.
  EXPECT_NE(second->ProcessList().LockProgramInstance("Other"), 0);
  // The lock goes with its holder.
  first.reset();
  EXPECT_NE(second->ProcessList().LockProgramInstance("ZelvaneSysTray"), 0);
}

TEST_F(LinuxProcessListTest, ALockNameThatIsAPathOrAFileLinkIsRefused) {
  auto machine = Machine(dir_);
  EXPECT_EQ(machine->ProcessList().LockProgramInstance("../escape"), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_EQ(machine->ProcessList().LockProgramInstance(""), 0);
  // A link planted where the lock file goes is not followed.
  ASSERT_EQ(::symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/Planted.lock").c_str()), 0);
  EXPECT_EQ(machine->ProcessList().LockProgramInstance("Planted"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/elsewhere"));
}

}  // namespace
}  // namespace zel
