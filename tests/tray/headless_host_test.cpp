// The run without a display: Perform as the timer would, no message box,
// and lines that tell what became of each drive and of each volume.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tray/headless_host.h"
#include "tray_fixture.h"

namespace zel {
namespace {

class HeadlessTray : public test::TrayTest {
 protected:
  // Runs the application headless and returns what it wrote.
  std::string Run(int* status) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    {
      HeadlessTrayHost host(out);
      CZelvaneSysTrayApp app;
      *status = app.InitInstance(host);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
  }
};

TEST_F(HeadlessTray, PerformsTheDueTrimsAndTellsWhatItDidWithEachDrive) {
  Schedule(0, 1, 604800);
  Schedule(1, 1, 604800, test::kNow);
  int status = -1;
  const std::string out = Run(&status);
  EXPECT_EQ(status, kTrayExitDone);
  EXPECT_EQ(out,
            "ZelvaneSysTray: TRIM of the drive's volumes: 2 filler files expected\n"
            "ZelvaneSysTray: C: filling the free space\n"
            "ZelvaneSysTray: C: NTFS: 2 filler files, freed space reported by the file system\n"
            "ZelvaneSysTray: SSD Optimization is done!\n"
            "ZelvaneSysTray: disk 0 QUARN SSD KD785 512GB: trimmed\n"
            "ZelvaneSysTray: disk 1 QUARN SSD K986 256GB: not due\n"
            "ZelvaneSysTray: disk 2 OTHERCO SSD 860 500GB: not scheduled (no settings of its own)\n"
            "ZelvaneSysTray: disk 3 QUARN SSD KD755 480GB: not scheduled (no settings of its own)\n");
  EXPECT_EQ(DriveValue(0, "ScheduledTrimTimes"), test::Le32(1));
  EXPECT_EQ(DriveValue(1, "ScheduleCheckWoTrim"), test::Le32(1));
}

TEST_F(HeadlessTray, SaysSoWhenTheDesktopProgramsTrimRuns) {
  Schedule(0, 1, 604800);
  WriteQuarnDword(kQuarnProductKey, kTrimInProgressValue, 1);
  WriteQuarnQword(kQuarnProductKey, kTrimStartAtValue, test::kNow - 60);
  int status = -1;
  EXPECT_EQ(Run(&status), "ZelvaneSysTray: a TRIM run is active (TrimInProgress); nothing was done\n");
  EXPECT_EQ(status, kTrayExitDone);
  EXPECT_FALSE(DriveValue(0, "ScheduledTrimTimes"));
}

TEST_F(HeadlessTray, SaysSoWhenNoDriveIsFound) {
  UseMachine("{}");
  int status = -1;
  EXPECT_EQ(Run(&status), "ZelvaneSysTray: no drive was found; nothing was done\n");
  EXPECT_EQ(status, kTrayExitDone);
}

}  // namespace
}  // namespace zel
