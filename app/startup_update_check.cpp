#include "app/startup_update_check.h"

#include <string>

#include "app/dialog/shell.h"
#include "app/startup_trim_state.h"
#include "log/log.h"
#include "maintenance/update_server.h"
#include "platform/format.h"
#include "platform/platform.h"

namespace zel {
namespace {

constexpr int kNewVersionQuestion = 366;
constexpr int kInfoCaption = 367;

}  // namespace

bool OfferNewerVersion(const AppState& state, Shell& shell) {
  const uint16_t language = static_cast<uint16_t>(state.UiLanguageId);
  const ProgramVersionCheck check = CheckLatestZelvane(language, state.SystemInfo.ToolVersion);
  // No answer, or an answer that holds this version: no question.
  if (check.State != ProgramVersionState::Outdated) return false;
  if (!AskYesNo(shell, language, kNewVersionQuestion, kInfoCaption)) return false;

  const int32_t result = DownloadRemoteFile(check.Answer);
  if (result != kDownloadOk) {
    const std::string text =
        Format("Event ID: %03d\n", result) +
        "The new version could not be downloaded. SSD Zelvane starts with the version it has.";
    LogTrace(text);
    shell.MessageBox(FixedMessage(text));
    return false;
  }
  // The installer is the file just downloaded and checked, in the current
  // directory under the last component of its address.
  const std::string name = SplitDownloadAddress(check.Address).fileName;
  std::string installer = platform::Current().Files().GetFullPathNameW(name);
  if (installer.empty()) installer = name;
  if (!platform::Current().Net().OpenAddress(installer)) {
    const std::string text = "The installer " + installer +
                             " could not be opened. Start it yourself; SSD Zelvane starts with "
                             "the version it has.";
    LogTrace(text);
    shell.MessageBox(FixedMessage(text));
    return false;
  }
  LogTraceF("Installer started:%s", installer.c_str());
  return true;
}

bool RunStartupChecks(const AppState& state, Shell* shell) {
  // A TRIM that still counts as running keeps its folders, and no download
  // competes with it.
  if (CleanUpLeftoverTrimState(state)) return false;
  return shell != nullptr && OfferNewerVersion(state, *shell);
}

}  // namespace zel
