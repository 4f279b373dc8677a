// SSDZelvane --download-dir: the folder becomes the program's current
// directory (where the verification mode looks for its criteria file, as it
// does for every file of the current directory), while the paths of the
// other options are still taken from the folder the program started in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/sim_fixture.h"

namespace zel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kAnySataDrive[] = "#SMART start\r\n05,64,0,0A,6,FFFF,0,,\r\n#SMART end\r\n";

class DownloadDirTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    machine_ = WriteMachine();
  }
  std::string machine_;
};

TEST_F(DownloadDirTest, TheFolderIsTheCurrentDirectoryOfTheRun) {
  fs::create_directory(Path("downloads"));
  test::WriteFile(Path("downloads/ZelvaneDvtAny.txt"), kAnySataDrive);
  ProgramRun run = Desktop({"--machine", "machine.json", "--download-dir", "downloads",
                            "--registry-out", "registry.json", "-dvt", "0"});
  EXPECT_EQ(run.err, "");
  // The criteria file was found in the folder; the registry file was named
  // from where the program started.
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Exists("registry.json"));
  EXPECT_FALSE(Exists("downloads/registry.json"));

  // A missing last level is made.
  run = Desktop({"--machine", machine_, "--download-dir=" + Path("fresh"), "-dvt", "0"});
  EXPECT_EQ(run.status, 2);  // no criteria file in the new, empty folder
  EXPECT_TRUE(fs::is_directory(Path("fresh")));
}

TEST_F(DownloadDirTest, FoldersThatCannotBeUsedEndTheProgramBeforeItStarts) {
  test::WriteFile(Path("a-file"), "x");
  struct Case {
    std::vector<std::string> option;
    std::string err;
  } cases[] = {
      {{"--download-dir", "a-file"}, "SSDZelvane: --download-dir a-file: not a folder\n"},
      {{"--download-dir", "no/deeper"},
       "SSDZelvane: --download-dir no/deeper: its parent folder " + Path("no") + " does not exist\n"},
      {{"--download-dir="}, "SSDZelvane: --download-dir needs a folder\n"},
      {{"--download-dir"}, "SSDZelvane: --download-dir needs a folder\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--machine", machine_, "-dvt", "0"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    ProgramRun run = Desktop(args);
    EXPECT_EQ(run.status, 2) << c.option[0];
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(Exists("SSDZelvane.log")) << "the program started: " << c.option[0];
  }
  EXPECT_FALSE(fs::exists(Path("no")));
}

}  // namespace
}  // namespace zel::e2e
