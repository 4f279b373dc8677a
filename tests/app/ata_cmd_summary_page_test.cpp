// The ATA Command Summary page through the main window and the scripted
// Shell: the controller test on the SMART data, the poller really reading
// the simulated drive's statistics log, the running sums and the ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog/scripted_shell.h"
#include "app/pages/ata_cmd_summary_page.h"
#include "app/startup.h"
#include "inventory/underlying_util.h"
#include "log/log.h"
#include "platform/platform.h"
#include "platform/worker.h"
#include "support/sim_fixture.h"

namespace zel {
namespace {

class QuietHost final : public StartupHost {
 public:
  void ShowMessage(const std::string&) override {}
  void CloseWindow() override {}
  int RunMainWindow(CQuarn_SSDZelvDlg&) override { return 0; }
};

// Disk 0: the JM608 controller, every counter word of its log distinct.
// Disk 1: "JMF608" at 396 but not "JM608" at 375.
// Disk 2: the JM608 controller with a log of zeros.
// Disk 3: the JM608 controller, 300 reads and 100 writes in each log.
constexpr const char* kMachine = R"({"drives": [
  {"index": 0, "model": "QUARN SSD K385 128GB",
   "smart": {"bytes": [{"offset": 375, "text": "JM608"}]},
   "vendor": {"words32": {"32": 1, "40": 2, "48": 4, "28": 8, "36": 16, "44": 32,
                          "200": 64, "208": 128, "216": 256, "196": 512, "204": 1024, "212": 2048,
                          "1544": 4096, "1552": 8192, "1560": 16384,
                          "1540": 32768, "1548": 65536, "1556": 131072,
                          "3080": 262144, "3088": 524288, "3096": 1048576,
                          "3076": 2097152, "3084": 4194304, "3092": 8388608,
                          "24": 99, "52": 99, "192": 99, "1536": 99, "3072": 99, "3100": 99}}},
  {"index": 1, "model": "QUARN SSD K385 128GB",
   "smart": {"bytes": [{"offset": 396, "text": "JMF608"}]}, "vendor": {}},
  {"index": 2, "model": "QUARN SSD K385 128GB",
   "smart": {"bytes": [{"offset": 375, "hex": "4A4D363038"}]}, "vendor": {}},
  {"index": 3, "model": "QUARN SSD K385 128GB",
   "smart": {"bytes": [{"offset": 375, "text": "JM608"}]},
   "vendor": {"words32": {"32": 100, "40": 100, "48": 100, "1540": 60, "3092": 40}}}]})";

constexpr int kPage = 5;

class AtaCmdSummaryTest : public test::SimTest {
 protected:
  std::string MachineJson() const override { return kMachine; }
  void SetUp() override {
    test::SimTest::SetUp();
    WmiDiskTable().clear();
    SetLogLevel(1);
    dialog_ = std::make_unique<CQuarn_SSDZelvDlg>(state_, host_);
    ASSERT_TRUE(dialog_->InitBeforeWindow({Dir() + "/SSDZelvane.exe"}));
    ASSERT_TRUE(dialog_->InitMainWindow(shell_));
    ASSERT_EQ(state_.PhysicalDriveCount, 4);
    dialog_->SelectPage(kPage);
    ASSERT_EQ(dialog_->CurrentPage(), kPage);
  }
  void TearDown() override {
    CAtaCmdSummaryPage::StopPollers();
    dialog_.reset();
    test::SimTest::TearDown();
  }
  CAtaCmdSummaryPage& Page() { return *static_cast<CAtaCmdSummaryPage*>(dialog_->PageAt(kPage)); }
  const Control& C(int id) { return *Page().Model().Find(id); }
  void Select(int position) {
    state_.SelectedDrive = position;
  }
  void Check() { ASSERT_TRUE(dialog_->OnPageCommand(1130)); }
  // Takes notifications as the main window does until `ends` log reads
  // reached the window; returns the phases seen.
  std::vector<int> Take(int ends) {
    std::vector<int> phases;
    platform::MSG m;
    int seen = 0;
    while (seen < ends && platform::Current().Windows().GetMessageW(&m, 5000)) {
      if (m.message != platform::SSDZELVMSG_PROGRESS) continue;
      dialog_->OnProgress(m.wParam, m.lParam);
      const int phase = platform::ProgressPhase(m.wParam);
      phases.push_back(phase);
      if (phase == 3) ++seen;
    }
    return phases;
  }
  std::vector<std::string> Values() {
    std::vector<std::string> v;
    for (int id : {1047, 1048, 1049, 1050, 1051, 1129, 1131, 1132}) v.push_back(C(id).text);
    return v;
  }

  QuietHost host_;
  ScriptedShell shell_;
  AppState state_;
  std::unique_ptr<CQuarn_SSDZelvDlg> dialog_;
};

TEST_F(AtaCmdSummaryTest, StartsWithItsLabelsAndEveryValueNotAvailable) {
  struct Label {
    int id;
    const char* text;
  } labels[] = {{1052, "R/W Cmd Ratio"}, {1043, "512 Byte"}, {1045, "4 KB"}, {1046, "32 KB"}, {1128, "64 KB"}};
  for (const Label& l : labels) {
    EXPECT_EQ(C(l.id).text, l.text) << l.id;
    EXPECT_EQ(C(l.id).colour, RGB(128, 128, 128)) << l.id;
    EXPECT_EQ(C(l.id).font.face, "Ariel") << l.id;
  }
  for (int id : {1089, 1047, 1048, 1049, 1050, 1051, 1129, 1131, 1132}) {
    EXPECT_EQ(C(id).text, "N/A") << id;
    EXPECT_EQ(C(id).colour, RGB(1, 182, 251)) << id;
  }
  EXPECT_EQ(C(1130).text, "Check ATA CMD");
  EXPECT_TRUE(C(1130).enabled);
  // Labels stand 48 pixels apart in one column, values beside them.
  EXPECT_EQ(C(1045).rect.y - C(1043).rect.y, 48);
  EXPECT_EQ(C(1128).rect.y - C(1046).rect.y, 48);
  EXPECT_EQ(C(1049).rect.y, C(1045).rect.y);
  EXPECT_GT(C(1049).rect.x, C(1045).rect.x + C(1045).rect.width - 1);
}

TEST_F(AtaCmdSummaryTest, EachCounterAddsItsThreeLogWordsAtEveryRead) {
  Select(0);
  Check();
  EXPECT_EQ(state_.RunningOperationCode, 5);
  EXPECT_EQ(Take(1), (std::vector<int>{1, 3}));
  // C11 = 1+2+4, C10 = 8+16+32, ... each sum from its own three words only
  // (the words at 24, 52, 192, 1536, 3072 and 3100 belong to none).
  EXPECT_EQ(Values(), (std::vector<std::string>{"7", "56", "448", "3584", "28672", "229376",
                                                "1835008", "14680064"}));
  // Reads 7+448+28672+1835008 = 1864135, writes 14938680: 11% and 88%.
  EXPECT_EQ(C(1089).text, "11% Read, 88% Write");
  EXPECT_EQ(state_.RunningOperationCode, 0) << "every log read ends the operation";
  EXPECT_TRUE(C(1130).enabled);

  // The poller goes on reading once a second; each read adds to the sums.
  EXPECT_EQ(Take(2), (std::vector<int>{3, 3}));
  EXPECT_EQ(C(1047).text, "21");
  EXPECT_EQ(C(1132).text, "44040192");
  EXPECT_TRUE(shell_.Texts().empty());
}

TEST_F(AtaCmdSummaryTest, ReadsOfThreeHundredAndWritesOfOneHundredGiveSeventyFiveToTwentyFive) {
  Select(3);
  Check();
  Take(1);
  EXPECT_EQ(Values(), (std::vector<std::string>{"300", "0", "0", "0", "0", "60", "0", "40"}));
  EXPECT_EQ(C(1089).text, "75% Read, 25% Write");
}

TEST_F(AtaCmdSummaryTest, ALogOfZerosShowsZerosAndNoRatio) {
  Select(2);
  Check();
  Take(1);
  EXPECT_EQ(Values(), std::vector<std::string>(8, "0"));
  EXPECT_EQ(C(1089).text, "N/A");
}

TEST_F(AtaCmdSummaryTest, OtherControllersAndRunningOperationsAreRefused) {
  struct Case {
    int drive;
    int32_t running;
    const char* message;
  } cases[] = {
      {1, 0, "Non-supported model"},  // "JMF608" at 396 is not the controller
      {0, 1, "There is a process running! Any action is not allowed!"},  // a self-test runs
      {0, 4, "There is a process running! Any action is not allowed!"},  // an erase runs
  };
  for (const Case& c : cases) {
    const size_t shown = shell_.Texts().size();
    Select(c.drive);
    state_.RunningOperationCode = c.running;
    Machine().ClearRequestLog();
    Check();
    ASSERT_EQ(shell_.Texts().size(), shown + 1) << c.drive << "/" << c.running;
    EXPECT_EQ(shell_.Texts().back(), c.message);
    EXPECT_EQ(state_.RunningOperationCode, c.running);
    EXPECT_TRUE(Machine().RequestLog().empty()) << "nothing reaches a drive";
    platform::MSG m;
    EXPECT_FALSE(platform::Current().Windows().PeekMessageW(&m)) << "no poller started";
  }
  state_.RunningOperationCode = 0;
}

TEST_F(AtaCmdSummaryTest, NotificationsAwayFromThePageAreDroppedAndAFreshStartClearsTheSums) {
  Select(3);
  Check();
  Take(1);
  EXPECT_EQ(C(1047).text, "300");
  // The operation ended with the first read: the user may leave the page.
  dialog_->SelectPage(0);
  ASSERT_EQ(dialog_->CurrentPage(), 0);
  Take(2);  // dropped, yet the poller keeps reading
  dialog_->SelectPage(kPage);
  EXPECT_EQ(C(1047).text, "300");
  // A second poller: its start clears the sums, then both add to them.
  Check();
  int endsAfterStart = -1;
  platform::MSG m;
  while (endsAfterStart < 3 && platform::Current().Windows().GetMessageW(&m, 5000)) {
    if (m.message != platform::SSDZELVMSG_PROGRESS) continue;
    dialog_->OnProgress(m.wParam, m.lParam);
    const int phase = platform::ProgressPhase(m.wParam);
    if (phase == 1) endsAfterStart = 0;
    else if (phase == 3 && endsAfterStart >= 0) ++endsAfterStart;
  }
  ASSERT_EQ(endsAfterStart, 3);
  EXPECT_EQ(C(1047).text, "900") << "three reads of 300 since the start, of either poller";
}

TEST(AtaCmdRatio, IsWorkedOutWithoutOverflow) {
  struct Case {
    uint64_t reads, writes;
    const char* text;
  } cases[] = {
      {0, 0, "N/A"},
      {300, 100, "75% Read, 25% Write"},
      {1, 2, "33% Read, 66% Write"},
      {0, 5, "0% Read, 100% Write"},
      // Totals far above what 32 bits times 100 hold.
      {3000000000ULL, 1000000000ULL, "75% Read, 25% Write"},
      {0xFFFFFFFFULL * 4, 0xFFFFFFFFULL * 4, "50% Read, 50% Write"},
  };
  for (const Case& c : cases) EXPECT_EQ(AtaCmdRatioText(c.reads, c.writes), c.text) << c.reads << "/" << c.writes;
}

}  // namespace
}  // namespace zel
