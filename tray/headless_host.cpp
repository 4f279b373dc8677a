#include "tray/headless_host.h"

#include "optimize/free_space_trim.h"
#include "platform/format.h"

namespace zel {

namespace {

// One line per volume of a due drive: where the fill starts and how it ended.
class ProgressLines final : public SsdOptimizeProgress {
 public:
  explicit ProgressLines(std::FILE* out) : out_(out) {}
  void Range(uint64_t total) override {
    Line(Format("TRIM of the drive's volumes: %llu filler files expected", static_cast<unsigned long long>(total)));
  }
  void VolumeStarted(const std::string& root) override { Line(root + " filling the free space"); }
  void VolumeFinished(const VolumeTrimOutcome& o) override {
    std::string text = o.root + " " + o.fileSystem + ": ";
    if (!o.trims)
      text += "skipped, its file system does not turn freed space into TRIM";
    else if (!o.freeKnown)
      text += "skipped, its free space cannot be read";
    else if (!o.filled)
      text += "skipped, not filled (5 GiB or less free, or its TRIM folder could not be made)";
    else if (!o.trimmed)
      text += Format("%d filler files, the TRIM request failed", o.fillerFiles);
    else if (o.trim.requested)
      text += Format("%d filler files, %llu bytes trimmed", o.fillerFiles,
                     static_cast<unsigned long long>(o.trim.bytesTrimmed));
    else
      text += Format("%d filler files, freed space reported by the file system", o.fillerFiles);
    Line(text);
  }

 private:
  void Line(const std::string& text) {
    std::fprintf(out_, "ZelvaneSysTray: %s\n", text.c_str());
    std::fflush(out_);
  }
  std::FILE* out_;
};

}  // namespace

int LineShell::MessageBox(const MessageBoxRequest& request) {
  std::fprintf(out_, "ZelvaneSysTray: %s\n", request.text.c_str());
  std::fflush(out_);
  return request.buttons == MessageButtons::YesNo ? IDYES : IDOK;
}

void HeadlessTrayHost::RunModal(CZelvaneSysTrayDlg& dialog) {
  ProgressLines progress(out_);
  dialog.SetTrimProgress(&progress);
  if (dialog.TimerRunning()) dialog.OnTimer(CZelvaneSysTrayDlg::kTimerId);
  dialog.SetTrimProgress(nullptr);
  if (dialog.FoundActiveRun()) {
    std::fprintf(out_, "ZelvaneSysTray: a TRIM run is active (TrimInProgress); nothing was done\n");
  } else if (dialog.Checked().empty()) {
    std::fprintf(out_, "ZelvaneSysTray: no drive was found; nothing was done\n");
  } else {
    for (const TrayDriveCheck& c : dialog.Checked())
      std::fprintf(out_, "ZelvaneSysTray: disk %d %s: %s\n", c.disk, c.model.c_str(), TrayDriveActionName(c.action));
  }
  std::fflush(out_);
}

}  // namespace zel
