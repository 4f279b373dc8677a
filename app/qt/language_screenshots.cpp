#include "app/qt/language_screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "app/dialog/scripted_shell.h"
#include "app/dialog/string_table.h"
#include "app/qt/main_window.h"
#include "app/qt/screenshots.h"

namespace zel::qt {

namespace {

constexpr int kPageNameIds[6] = {242, 243, 244, 245, 246, 333};

// The second dialog ends no program and shows no box of its own.
class QuietHost final : public StartupHost {
 public:
  void ShowMessage(const std::string&) override {}
  void CloseWindow() override {}
  int RunMainWindow(CQuarn_SSDZelvDlg&) override { return 0; }
};

// Puts the language (its identifier, tag and page names) into the state and
// takes it back out when the picture is done.
class LanguageSwitch {
 public:
  LanguageSwitch(AppState& state, uint16_t languageId)
      : state_(state), id_(state.UiLanguageId), tag_(state.UiLanguageTag), names_(state.PageNames) {
    Apply(languageId);
  }
  ~LanguageSwitch() {
    state_.UiLanguageId = id_;
    state_.UiLanguageTag = tag_;
    state_.PageNames = names_;
  }
  void Apply(uint16_t languageId) {
    state_.UiLanguageId = languageId;
    state_.UiLanguageTag = UiLanguageTagFor(languageId);
    for (size_t i = 0; i < state_.PageNames.size() && i < std::size(kPageNameIds); ++i)
      state_.PageNames[i] = LoadStringW(languageId, kPageNameIds[i]);
  }

 private:
  AppState& state_;
  uint32_t id_;
  std::string tag_;
  decltype(AppState::PageNames) names_;
};

}  // namespace

bool SaveDriveInfoInLanguage(CQuarn_SSDZelvDlg& dialog, uint16_t languageId, int32_t drive,
                             const std::string& dir, const std::string& name, std::string* error) {
  AppState& state = dialog.State();
  const int32_t selected = state.SelectedDrive;
  LanguageSwitch language(state, languageId);
  QuietHost host;
  ScriptedShell shell;
  // The constructor takes the platform's language: the wanted one is put
  // back before the window is built.
  CQuarn_SSDZelvDlg other(state, host);
  language.Apply(languageId);
  if (!other.InitMainWindow(shell)) {
    *error = "could not build the window in language " + std::to_string(languageId);
    return false;
  }
  bool saved = false;
  {
    MainWindow window(other);
    window.show();
    window.Click(CQuarn_SSDZelvDlg::kPageButtons[0]);
    SelectDrivePosition(window, other, drive >= 0 ? drive : 0);
    QApplication::processEvents();
    const QString path = QDir(QString::fromStdString(dir)).filePath(QString::fromStdString(name));
    saved = window.grab().save(path, "PNG");
    if (!saved) *error = "could not write " + path.toStdString();
  }
  // The running window goes on with the drive it had selected.
  state.SelectedDrive = selected;
  return saved;
}

}  // namespace zel::qt
