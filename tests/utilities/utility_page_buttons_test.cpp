// The Utilities page's Firmware Update, Zelvane Upgrade, Export Log and
// Decrypt Log buttons through the scripted Shell, on a simulated machine
// whose update server is ours on loopback: the boxes with their texts, the
// question, the file dialogs, what reached the drive, the server and the
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dialog/scripted_shell.h"
#include "app/pages/utility_page.h"
#include "device/ata_command.h"
#include "firmware/update_server_fixture.h"

namespace zel {
namespace {

constexpr const char* kNotice = "Firmware upgrade is not supported on IDE and RAID mode.";
constexpr const char* kBusy = "There is a process running! Any action is not allowed!";

std::vector<uint8_t> Image(size_t size) {
  std::vector<uint8_t> image(size, 0x5A);
  const char tag[] = "QUARNFW";
  std::copy(tag, tag + 7, image.begin());
  return image;
}

class UtilityButtons : public test::UpdateTest {
 protected:
  std::string MachineJson() const override {
    return R"({"drives": [
      {"index": 0, "model": "QUARN KD765KK 256GB", "firmware": "SV1.0A", "serial": "S0",
       "size": 256060514304, "microcode": {"firmware": "SV1.0B", "size": 65536, "contains": "QUARNFW"}}]})";
  }
  void SetUp() override {
    test::UpdateTest::SetUp();
    Start();
  }
  void Start(std::vector<std::string> commandLine = {"SSDZelvane.exe"}) {
    ATACommand ata;
    state_.PhysicalDriveTable.clear();
    ASSERT_EQ(ata.UpdatePhysicalDrivesInfo(state_.PhysicalDriveTable), 1);
    state_.SelectedDrive = 0;
    state_.RunningOperationCode = 0;
    state_.CommandLine = std::move(commandLine);
    state_.SystemInfo.ToolVersion = "1.0.0";
    shell_ = std::make_unique<ScriptedShell>();
    page_ = std::make_unique<CUtilityPage>(state_, *shell_, 1033);
    page_->OnInitDialog();
    Machine().ClearRequestLog();
  }
  updateserver::Manifest Manifest(const std::string& revision = "SV1.0B") {
    updateserver::Manifest m;
    m.supportList = {"KD765KK 256GB"};
    m.programVersion = "1.0.0";
    m.programFile = "Quarn_SSDZelvaneSetup.exe";
    m.firmware.push_back({"KD765KK 256GB", "MRV9189", "02", {}, "77", revision, "SV10B.vic"});
    m.files["SV10B.vic"] = test::Served("SV10B.vic", Image(40000));
    m.files["Quarn_SSDZelvaneSetup.exe"] = test::Served("Quarn_SSDZelvaneSetup.exe", test::Bytes("setup"));
    return m;
  }
  // The ATA commands the drive received (command byte of the pass-through header).
  std::vector<int> Commands() {
    std::vector<int> out;
    for (const auto& r : Machine().RequestLog())
      if (r.in.size() >= 40) out.push_back(r.in[38]);
    return out;
  }

  AppState state_;
  std::unique_ptr<ScriptedShell> shell_;
  std::unique_ptr<CUtilityPage> page_;
};

TEST_F(UtilityButtons, FirmwareUpdateOfAKd765kkModelAsksOnceAndWritesWithoutAConfigIdRead) {
  test::RunningUpdateServer server(Manifest());
  PointAt(server.Host());
  shell_->AnswerBox(IDYES);
  page_->OnBnClickedButtonUpdateFw();

  const std::vector<MessageBoxRequest> boxes = shell_->Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, kNotice);
  EXPECT_EQ(boxes[1].text, "Are you sure to upgrade firmware from SV1.0A to SV1.0B?");
  EXPECT_EQ(boxes[1].buttons, MessageButtons::YesNo);
  EXPECT_EQ(boxes[2].text,
            "Firmware upgrade is complete. Please reboot the system to activate the new firmware.");
  // Two pieces of DOWNLOAD MICROCODE and nothing else: the config ID of this
  // model is the fixed "02", never read from the drive.
  EXPECT_EQ(Commands(), (std::vector<int>{0x92, 0x92}));
  const std::vector<std::string> targets = server.Server().Targets();
  ASSERT_GE(targets.size(), 3u);
  EXPECT_NE(targets[2].find("SSD_CTL_Solution=MRV9189&SSD_Config_ID=02&"), std::string::npos);
  EXPECT_EQ(server.Server().Reports(), (std::vector<std::string>{"Record_ID=77 Download_Result=1"}));
  EXPECT_EQ(shell_->UnusedAnswers(), 0u);
}

TEST_F(UtilityButtons, FirmwareUpdateEndingsWithoutAnyWrite) {
  struct Case {
    const char* name;
    std::function<void(updateserver::Manifest&)> change;
    std::vector<int> answers;
    std::vector<std::string> texts;
  } cases[] = {
      {"No at the confirmation", nullptr, {IDNO},
       {kNotice, "Are you sure to upgrade firmware from SV1.0A to SV1.0B?"}},
      {"the drive has the offered firmware",
       [](updateserver::Manifest& m) { m.firmware[0].revision = "SV1.0A"; }, {},
       {kNotice, "You already have the latest firmware version."}},
      {"support list without the marker",
       [](updateserver::Manifest& m) { m.answers["/ssd_ver.php?action=list"] = "maintenance"; }, {},
       {kNotice, "Event ID: 100\nQuery Supported Models List Error"}},
      {"the program is outdated", [](updateserver::Manifest& m) { m.programVersion = "1.2.0"; }, {},
       {kNotice, "Event ID: 001\nPlease upgrade your Zelvane software to the latest version."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updateserver::Manifest m = Manifest();
    if (c.change) c.change(m);
    test::RunningUpdateServer server(m);
    PointAt(server.Host());
    Start();
    for (int a : c.answers) shell_->AnswerBox(a);
    page_->OnBnClickedButtonUpdateFw();
    EXPECT_EQ(shell_->Texts(), c.texts);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(Exists("SV10B.vic"));
    EXPECT_TRUE(server.Server().Reports().empty());
  }
}

TEST_F(UtilityButtons, ManualFirmwareUpdateTakesTheChosenFileAndReplacesTheTableEntry) {
  Start({"SSDZelvane.exe", "-UpgradeFw"});
  test::WriteFile(InDir("new.vic"), std::string(65536, 'Q') .replace(0, 7, "QUARNFW"));
  shell_->AnswerFile(InDir("new.vic"));
  page_->OnBnClickedButtonUpdateFw();

  ASSERT_EQ(shell_->FileDialogs().size(), 1u);
  EXPECT_EQ(shell_->FileDialogs()[0].filter, "fw File(*.vic)|*.vic|All Files(*.*)|*.*||");
  EXPECT_TRUE(shell_->FileDialogs()[0].hideReadOnly);
  EXPECT_EQ(shell_->Texts(), (std::vector<std::string>{kNotice, "Updagrade firmware is done."}));
  EXPECT_EQ(state_.PhysicalDriveTable[0].FirmwareRevision, "SV1.0B");
  EXPECT_EQ(page_->Model().Find(CUtilityPage::kModel)->text, "QUARN KD765KK 256GB");

  // Cancel at the dialog: only the notice, nothing sent.
  Start({"SSDZelvane.exe", "-UpgradeFw"});
  shell_->AnswerFile(std::nullopt);
  page_->OnBnClickedButtonUpdateFw();
  EXPECT_EQ(shell_->Texts(), std::vector<std::string>{kNotice});
  EXPECT_TRUE(Commands().empty());
}

TEST_F(UtilityButtons, ZelvaneUpgradeTellsTheVersionStateAndOpensOnlyANewerOne) {
  struct Case {
    const char* name;
    std::string toolVersion;
    std::string serverVersion;  // empty: no server at all
    std::string text;
    std::vector<std::string> opened;
  } cases[] = {
      {"no server", "1.0.0", "",
       "Event ID: 001\nConnection to server failed. Please make certain you have an internet "
       "connection and try again.",
       {}},
      {"the latest", "1.0.0", "1.0.0", "You already have the latest version of Zelvane.", {}},
      // The own version anywhere in the answer counts as current.
      {"3.0.1 inside 3.0.12", "3.0.1", "3.0.12", "You already have the latest version of Zelvane.", {}},
      {"a newer one", "1.0.0", "1.1.0",
       "Please upgrade your Zelvane software to the latest version.\nCurrent Zelvane Version: "
       "1.0.0\nThe latest version: 1.1.0",
       {"http://{HOST}/files/Quarn_SSDZelvaneSetup.exe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updateserver::Manifest m = Manifest();
    m.programVersion = c.serverVersion;
    std::unique_ptr<test::RunningUpdateServer> server;
    std::string host = "127.0.0.1:1";  // nothing listens on port 1
    if (!c.serverVersion.empty()) {
      server = std::make_unique<test::RunningUpdateServer>(m);
      host = server->Host();
    }
    PointAt(host);
    UseMachine(MachineJson());
    SetLogLevel(1);
    Start();
    state_.SystemInfo.ToolVersion = c.toolVersion;
    page_->OnBnClickedButtonZelvaneUpgrade();
    EXPECT_EQ(shell_->Texts(), std::vector<std::string>{c.text});
    std::vector<std::string> opened;
    for (std::string a : c.opened) opened.push_back(a.replace(a.find("{HOST}"), 6, host));
    EXPECT_EQ(Machine().OpenedAddresses(), opened);
    if (server) {
      EXPECT_TRUE(Logged("Current Zelvane Version: " + c.toolVersion));
      EXPECT_TRUE(Logged("The latest version: " + c.serverVersion));
    }
    if (!opened.empty()) {
      EXPECT_TRUE(Logged("Download Zelvane URL:" + opened[0]));
    }
  }
}

TEST_F(UtilityButtons, ExportLogWritesTheReportWhereTheDialogSays) {
  shell_->AnswerFile(InDir("report"));
  page_->OnBnClickedButtonExportLog();
  ASSERT_EQ(shell_->FileDialogs().size(), 1u);
  const FileOpenRequest dialog = shell_->FileDialogs()[0];
  EXPECT_EQ(dialog.filter, "Log File(*.log)|*.log|All Files(*.*)|*.*||");
  EXPECT_TRUE(dialog.hideReadOnly);
  EXPECT_FALSE(dialog.mustExist);
  EXPECT_EQ(shell_->Texts(), std::vector<std::string>{"Export log file done."});
  // Written as typed, without an extension added.
  EXPECT_EQ(test::ReadFile(InDir("report")).rfind("QUARN Zelvane Version: 1.0.0\r\n", 0), 0u);

  // A folder is never replaced, and the user is not told "done".
  std::filesystem::create_directory(InDir("folder.log"));
  Start();
  shell_->AnswerFile(InDir("folder.log"));
  page_->OnBnClickedButtonExportLog();
  ASSERT_EQ(shell_->Boxes().size(), 1u);
  EXPECT_EQ(shell_->Boxes()[0].text,
            "The log file was not written: " + InDir("folder.log") + " is a folder, not a regular file.");
  EXPECT_EQ(shell_->Boxes()[0].caption, "Error");
  EXPECT_TRUE(std::filesystem::is_directory(InDir("folder.log")));

  // Cancel: nothing at all.
  Start();
  shell_->AnswerFile(std::nullopt);
  page_->OnBnClickedButtonExportLog();
  EXPECT_TRUE(shell_->Boxes().empty());
}

TEST_F(UtilityButtons, DecryptLogWritesDecryptedLogInTheCurrentDirectory) {
  // "Hi" scrambled: each UTF-16 unit plus 5, little-endian.
  test::WriteFile(InDir("scrambled.log"), std::string("\x4D\x00\x6E\x00", 4));
  shell_->AnswerFile(InDir("scrambled.log"));
  page_->OnBnClickedButtonDecryptLog();
  EXPECT_EQ(shell_->FileDialogs()[0].filter, "Log File(*.log)|*.log|All Files(*.*)|*.*||");
  EXPECT_EQ(shell_->Texts(), std::vector<std::string>{"Decrypt Log Done!"});
  EXPECT_EQ(test::ReadFile(InDir("Decrypted.log")), "Hi");

  // A file that cannot be read is said so, and the earlier result stays.
  Start();
  shell_->AnswerFile(InDir("missing.log"));
  page_->OnBnClickedButtonDecryptLog();
  ASSERT_EQ(shell_->Texts().size(), 1u);
  EXPECT_EQ(shell_->Texts()[0].rfind(InDir("missing.log") + " could not be read (", 0), 0u);
  EXPECT_EQ(test::ReadFile(InDir("Decrypted.log")), "Hi");
}

TEST_F(UtilityButtons, EveryButtonRefusesWhileAnOperationRuns) {
  test::RawServer server("QUARN SSD Zelvane,1,9.9.9,0,0,http://h/f");
  PointAt(server.Host());
  const std::function<void(CUtilityPage&)> clicks[] = {
      &CUtilityPage::OnBnClickedButtonUpdateFw, &CUtilityPage::OnBnClickedButtonZelvaneUpgrade,
      &CUtilityPage::OnBnClickedButtonExportLog, &CUtilityPage::OnBnClickedButtonDecryptLog};
  for (const auto& click : clicks) {
    Start({"SSDZelvane.exe", "-a"});
    state_.RunningOperationCode = 1;
    click(*page_);
    EXPECT_EQ(shell_->Texts(), std::vector<std::string>{kBusy});
    EXPECT_TRUE(shell_->FileDialogs().empty());
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace zel
