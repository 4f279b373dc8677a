// The window offscreen, walked as a user would: every page with every drive
// of the demo machine, five drives with Next twice, the ATA Command Summary
// page with its poller, and the names and Tab order of every control on
// every page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <set>
#include <vector>

#include "app/pages/ata_cmd_summary_page.h"
#include "app/pages/diagnostics_page.h"
#include "window_fixture.h"

namespace zel::qt {
namespace {

using D = CQuarn_SSDZelvDlg;
using WindowWalk = test::WindowTest;

TEST_F(WindowWalk, EveryDriveOnTheDriveInfoAndDiagnosticsPages) {
  const int count = state_.PhysicalDriveCount;
  ASSERT_GT(count, 3) << "the demo machine needs Next";
  struct PageCase {
    int button, page, modelControl;
    const char* prefix;
  } pages[] = {{1000, 0, 1040, "Model: "}, {1001, 1, CDiagnoticsPage::kQuickModel, ""}};
  for (const PageCase& p : pages) {
    Press(p.button);
    Press(D::kRefresh);  // back to the first three drives
    for (int position = 0; position < count; ++position) {
      if (position > dialog_->LastVisibleDrive()) Press(D::kNext);
      const int k = position - dialog_->FirstVisibleDrive() + 1;
      ASSERT_GE(k, 1);
      ASSERT_LE(k, 3);
      Press(D::kDriveButtons[k - 1]);
      const PhysicalDriveRecord& drive = state_.PhysicalDriveTable[position];
      EXPECT_EQ(state_.SelectedDrive, position);
      EXPECT_EQ(ButtonText(D::kDriveButtons[k - 1]),
                QString("Disk%1\n%2GB").arg(drive.PhysicalDriveIndex).arg(static_cast<int>(drive.DiskSizeGB)));
      EXPECT_EQ(LabelOnPage(p.page, p.modelControl), QString::fromStdString(p.prefix + drive.ModelName))
          << "page " << p.page << ", drive " << position;
      EXPECT_EQ(window_->Sheet().currentIndex(), p.page);
    }
    EXPECT_FALSE(Enabled(D::kNext)) << "the last drive is shown";
    EXPECT_TRUE(Enabled(D::kPrevious));
  }
  EXPECT_TRUE(shell_.Texts().empty());
}

TEST_F(WindowWalk, TheAtaCommandSummaryPageCountsTheDrivesCommands) {
  // Disk 0 of the demo machine has another controller.
  Press(D::kDriveButtons[0]);
  window_->Click(D::kPageButtons[5]);  // the page's button stays hidden
  ASSERT_EQ(window_->Sheet().currentIndex(), 5);
  EXPECT_FALSE(Shown(D::kPageButtons[5]));
  EXPECT_EQ(Title(), "       ATA Command Summary");
  EXPECT_EQ(LabelOnPage(5, CAtaCmdSummaryPage::kRatioLabel), "R/W Cmd Ratio");
  EXPECT_EQ(LabelOnPage(5, CAtaCmdSummaryPage::kRatioValue), "N/A");
  PressOnPage(5, CAtaCmdSummaryPage::kCheckButton);
  ASSERT_EQ(shell_.Texts(), std::vector<std::string>{"Non-supported model"});

  // Disk 1 is a JM608 drive: every log read adds 612040 + 88211 + 15702
  // 512-byte reads.
  Press(D::kDriveButtons[1]);
  PressOnPage(5, CAtaCmdSummaryPage::kCheckButton);
  ASSERT_TRUE(RunUntil([&] { return LabelOnPage(5, 1047) != "N/A"; }));
  const long long reads512 = LabelOnPage(5, 1047).toLongLong();
  EXPECT_GT(reads512, 0);
  EXPECT_EQ(reads512 % 715953, 0) << reads512;
  EXPECT_TRUE(QRegularExpression("^\\d+% Read, \\d+% Write$")
                  .match(LabelOnPage(5, CAtaCmdSummaryPage::kRatioValue))
                  .hasMatch())
      << LabelOnPage(5, CAtaCmdSummaryPage::kRatioValue).toStdString();
  // The sums keep growing while the poller reads; the operation itself
  // ended with the first read, so the user may leave the page.
  ASSERT_TRUE(RunUntil([&] { return LabelOnPage(5, 1047).toLongLong() > reads512; }));
  Press(D::kPageButtons[0]);
  EXPECT_EQ(window_->Sheet().currentIndex(), 0);
  EXPECT_EQ(shell_.Texts().size(), 1u);
}

TEST_F(WindowWalk, EveryControlOnEveryPageHasANameAndTabReachesEveryButton) {
  for (int page = 0; page < D::kPageCount; ++page) {
    window_->Click(D::kPageButtons[page]);
    QApplication::processEvents();
    ASSERT_EQ(window_->Sheet().currentIndex(), page);
    std::set<QWidget*> buttons;
    for (QWidget* w : window_->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QTableWidget*>(w);
      if (!control) continue;
      EXPECT_FALSE(w->accessibleName().isEmpty())
          << "page " << page << ": " << w->metaObject()->className() << " " << w->objectName().toStdString();
      if (qobject_cast<QAbstractButton*>(w)) buttons.insert(w);
    }
    std::set<QWidget*> reached;
    QWidget* w = window_.get();
    for (int i = 0; i < 1000; ++i) {
      w = w->nextInFocusChain();
      if (w == window_.get()) break;
      if (buttons.count(w) && (w->focusPolicy() & Qt::TabFocus)) reached.insert(w);
    }
    EXPECT_EQ(reached.size(), buttons.size()) << "page " << page;
  }
}

// Five drives of the maker, 100 to 500 GB.
class FiveDrives : public test::WindowTest {
 protected:
  std::string MachineJson() const override {
    std::string json = R"({"drives": [)";
    for (int i = 0; i < 5; ++i) {
      if (i) json += ", ";
      json += R"({"index": )" + std::to_string(i) + R"(, "model": "QUARN SSD KD755 )" + std::to_string(i) +
              R"(", "serial": "S)" + std::to_string(i) + R"(", "size": )" + std::to_string(i + 1) +
              "00000000000}";
    }
    return json + "]}";
  }
  std::vector<QString> DriveRow() {
    std::vector<QString> row;
    for (int id : D::kDriveButtons) row.push_back(Shown(id) ? ButtonText(id) : QString("-"));
    return row;
  }
};

TEST_F(FiveDrives, NextTwiceShowsTheLastThreeAndDisablesNext) {
  EXPECT_EQ(DriveRow(), (std::vector<QString>{"Disk0\n100GB", "Disk1\n200GB", "Disk2\n300GB"}));
  EXPECT_FALSE(Enabled(D::kPrevious));
  EXPECT_TRUE(Enabled(D::kNext));
  Press(D::kNext);
  EXPECT_TRUE(Enabled(D::kPrevious));
  EXPECT_TRUE(Enabled(D::kNext));
  Press(D::kNext);
  EXPECT_EQ(DriveRow(), (std::vector<QString>{"Disk2\n300GB", "Disk3\n400GB", "Disk4\n500GB"}));
  EXPECT_FALSE(Enabled(D::kNext));
  EXPECT_TRUE(Enabled(D::kPrevious));
  EXPECT_EQ(state_.SelectedDrive, 4) << "Next selects the third button";
  EXPECT_EQ(LabelOnPage(0, 1040), "Model: QUARN SSD KD755 4");
  Press(D::kPrevious);
  EXPECT_EQ(DriveRow(), (std::vector<QString>{"Disk1\n200GB", "Disk2\n300GB", "Disk3\n400GB"}));
  EXPECT_EQ(state_.SelectedDrive, 1) << "Previous selects the first button";
}

}  // namespace
}  // namespace zel::qt
