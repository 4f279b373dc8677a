// The start-up's version check before the window, against our update server:
// the question, the download into the current directory, the installer
// handed to the desktop's opener and the end of the program; a failed
// download starts nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/dialog/scripted_shell.h"
#include "app/startup.h"
#include "app/startup_update_check.h"
#include "firmware/update_server_fixture.h"
#include "platform/format.h"

namespace zel {
namespace {

constexpr const char* kQuestion = "New SSD Zelvane version available. Update now?";
constexpr const char* kSetup = "Quarn_SSDZelvaneSetup.exe";

class StartupUpdateCheck : public test::UpdateTest {
 protected:
  std::string MachineJson() const override {
    return R"({"drives": [{"index": 0, "model": "QUARN SSD KD765KK 512GB"}]})";
  }
  void SetUp() override {
    test::UpdateTest::SetUp();
    state_.SystemInfo.ToolVersion = "1.0.0";
  }
  updateserver::Manifest Manifest(const std::string& version) {
    updateserver::Manifest m;
    m.programVersion = version;
    m.programFile = kSetup;
    m.files[kSetup] = test::Served(kSetup, test::Bytes("installer of 1.1.0"));
    return m;
  }

  AppState state_;
  ScriptedShell shell_;
};

TEST_F(StartupUpdateCheck, YesDownloadsAndOpensTheInstallerThenTheProgramEnds) {
  test::RunningUpdateServer server(Manifest("1.1.0"));
  PointAt(server.Host());
  shell_.AnswerBox(IDYES);
  EXPECT_TRUE(RunStartupChecks(state_, &shell_));

  ASSERT_EQ(shell_.Boxes().size(), 1u);
  const MessageBoxRequest box = shell_.Boxes()[0];
  EXPECT_EQ(box.text, kQuestion);
  EXPECT_EQ(box.caption, "Info");
  EXPECT_EQ(box.buttons, MessageButtons::YesNo);
  EXPECT_EQ(test::ReadFile(InDir(kSetup)), "installer of 1.1.0");
  // The installer reaches the opener as one absolute path, never run here.
  EXPECT_EQ(Machine().OpenedAddresses(), std::vector<std::string>{InDir(kSetup)});
  EXPECT_EQ(server.Server().Targets(),
            (std::vector<std::string>{"/ssd_ver.php?OS_Language=en-US", "/files/" + std::string(kSetup)}));
}

TEST_F(StartupUpdateCheck, NoQuestionOrNoDownloadLetsTheStartGoOn) {
  struct Case {
    const char* name;
    std::string serverVersion;  // empty: nothing listens
    int answer;                 // 0: no question expected
    std::vector<std::string> texts;
  } cases[] = {
      {"the running version", "1.0.0", 0, {}},
      {"No", "1.1.0", IDNO, {kQuestion}},
      {"no server", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedShell shell;
    std::unique_ptr<test::RunningUpdateServer> server;
    if (!c.serverVersion.empty()) {
      server = std::make_unique<test::RunningUpdateServer>(Manifest(c.serverVersion));
      PointAt(server->Host());
    } else {
      PointAt("127.0.0.1:1");
    }
    if (c.answer) shell.AnswerBox(c.answer);
    EXPECT_FALSE(RunStartupChecks(state_, &shell));
    EXPECT_EQ(shell.Texts(), c.texts);
    EXPECT_EQ(shell.Unanswered(), 0);
    EXPECT_FALSE(Exists(kSetup));
    EXPECT_TRUE(Machine().OpenedAddresses().empty());
  }
}

TEST_F(StartupUpdateCheck, AFailedDownloadStartsNothingAndSaysSo) {
  // The answer announces a size the file does not have.
  updateserver::Manifest m = Manifest("1.1.0");
  m.answers["/ssd_ver.php?OS_Language=en-US"] =
      "QUARN SSD Zelvane,1,1.1.0,0,5,http://{HOST}/files/Quarn_SSDZelvaneSetup.exe";
  test::RunningUpdateServer server(m);
  PointAt(server.Host());
  // An installer of an earlier run lies in the folder already.
  test::WriteFile(InDir(kSetup), "old installer");
  shell_.AnswerBox(IDYES);
  EXPECT_FALSE(RunStartupChecks(state_, &shell_));
  ASSERT_EQ(shell_.Texts().size(), 2u);
  EXPECT_EQ(shell_.Texts()[1],
            "Event ID: 101\nThe new version could not be downloaded. SSD Zelvane starts with the "
            "version it has.");
  EXPECT_TRUE(Machine().OpenedAddresses().empty());
  EXPECT_EQ(test::ReadFile(InDir(kSetup)), "old installer");
}

// A window side that asks through a scripted shell and records the window.
class AskingHost final : public StartupHost {
 public:
  void ShowMessage(const std::string&) override {}
  void CloseWindow() override {}
  int RunMainWindow(CQuarn_SSDZelvDlg&) override {
    ++windows;
    return 0;
  }
  Shell* StartupShell() override { return &shell; }
  ScriptedShell shell;
  int windows = 0;
};

TEST_F(StartupUpdateCheck, TheDesktopStartAsksBeforeTheWindowAndEndsAfterAnAcceptedUpdate) {
  test::RunningUpdateServer server(Manifest("1.1.0"));
  PointAt(server.Host());
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    AppState state;
    AskingHost host;
    host.shell.AnswerBox(answer);
    CQuarn_SSDZelvApp app;
    // The program's own version comes from the inventory; the server offers another.
    EXPECT_EQ(app.InitInstance(state, {Dir() + "/SSDZelvane.exe"}, host), 0);
    EXPECT_EQ(host.shell.Texts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(host.windows, answer == IDYES ? 0 : 1);
  }
  // A host without a shell (no window to ask in) asks nothing.
  AppState state;
  ConsoleStartupHost console;
  const size_t queries = server.Server().Targets().size();
  CQuarn_SSDZelvApp().InitInstance(state, {Dir() + "/SSDZelvane.exe"}, console);
  EXPECT_EQ(server.Server().Targets().size(), queries);
}

TEST_F(StartupUpdateCheck, ARunningTrimSkipsTheVersionCheck) {
  UseMachine(Format(R"({"clock": {"time": "2026-12-11T12:00:00Z"},
      "drives": [{"index": 0, "model": "QUARN SSD KD765KK 512GB"}],
      "registry": {"keys": {"SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane":
        {"TrimInProgress": 1, "TrimStartAt": {"type": "REG_QWORD", "data": %lld}}}}})",
                    1796990400LL - 60));
  test::RunningUpdateServer server(Manifest("1.1.0"));
  PointAt(server.Host());
  EXPECT_FALSE(RunStartupChecks(state_, &shell_));
  EXPECT_TRUE(server.Server().Targets().empty());
  EXPECT_TRUE(shell_.Boxes().empty());
}

}  // namespace
}  // namespace zel
