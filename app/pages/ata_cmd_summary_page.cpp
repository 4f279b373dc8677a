#include "app/pages/ata_cmd_summary_page.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "app/dialog/shell.h"
#include "app/startup.h"
#include "device/ata_command.h"
#include "platform/format.h"
#include "platform/worker.h"

namespace zel {

namespace {

constexpr int kBusyString = 247;
constexpr uint32_t kPollMs = 1000;

// Labels in one column, 48 pixels apart; the read and write counts beside
// them in two columns.
constexpr int kLeft = 40, kTop = 44, kRowStep = 48, kRowHeight = 24;
constexpr int kLabelWidth = 170;
constexpr int kReadX = 230, kWriteX = 390, kValueWidth = 150;

// The pollers this program started: their blocks live (and stay known) for
// the whole run, and a generation count ends them all at once.
struct Pollers {
  std::mutex lock;
  std::vector<std::unique_ptr<AtaCmdSummaryRequest>> blocks;
  std::atomic<uint64_t> generation{0};
  std::mutex readLock;  // one vendor request/reply pair at a time
};

Pollers& ThePollers() {
  static Pollers* const pollers = new Pollers();
  return *pollers;
}

AtaCmdSummaryRequest* BlockOf(platform::LPARAM lParam) {
  Pollers& pollers = ThePollers();
  std::lock_guard<std::mutex> hold(pollers.lock);
  for (const auto& block : pollers.blocks)
    if (reinterpret_cast<platform::LPARAM>(block.get()) == lParam) return block.get();
  return nullptr;
}

uint32_t LogWord(const std::array<uint8_t, kAtaCmdLogSize>& log, uint32_t offset) {
  return static_cast<uint32_t>(log[offset]) | (static_cast<uint32_t>(log[offset + 1]) << 8) |
         (static_cast<uint32_t>(log[offset + 2]) << 16) | (static_cast<uint32_t>(log[offset + 3]) << 24);
}

// The poller: reads the log, hands it to the window with an end
// notification, waits until the window has taken it, sleeps a second, and
// again, until the program ends (or StopPollers).
void Poll(platform::WorkerRun& run, uint64_t generation) {
  auto* block = static_cast<AtaCmdSummaryRequest*>(run.Request());
  Pollers& pollers = ThePollers();
  auto stopped = [&] { return pollers.generation.load() != generation; };
  run.RunningOperationCode().store(block->Kind);
  if (!run.Post(platform::SSDZELVMSG_WPARAM_PROGRESSSTART)) return;
  ATACommand ata;
  std::vector<uint8_t> buffer(kAtaCmdLogSize);
  while (!stopped()) {
    std::fill(buffer.begin(), buffer.end(), 0);
    {
      // The log comes with a request and a reply the drive pairs up: two
      // pollers must not interleave their pairs, or a reply answers the
      // other's request (or nothing).
      std::lock_guard<std::mutex> one(pollers.readLock);
      ata.ReadVendorData(static_cast<uint32_t>(block->PhysicalDriveIndex), kAtaCmdLogSectors,
                         buffer.data());
    }
    {
      std::lock_guard<std::mutex> hold(block->LogLock);
      std::copy(buffer.begin(), buffer.end(), block->Log.begin());
    }
    {
      std::lock_guard<std::mutex> hold(block->PendingLock);
      block->EndPending = true;
    }
    // The window is gone: nobody is left to report to.
    if (!run.Post(platform::SSDZELVMSG_WPARAM_PROGRESSEND)) return;
    {
      std::unique_lock<std::mutex> wait(block->PendingLock);
      block->PendingTaken.wait(wait, [&] { return !block->EndPending || stopped(); });
    }
    if (stopped()) return;
    run.Machine().Sys().Sleep(kPollMs);
  }
}

}  // namespace

const CAtaCmdSummaryPage::Counter CAtaCmdSummaryPage::kCounters[8] = {
    {1047, true, {32, 40, 48}},         // C11: 512-byte reads
    {1048, false, {28, 36, 44}},        // C10: 512-byte writes
    {1049, true, {200, 208, 216}},      // C9: 4 KB reads
    {1050, false, {196, 204, 212}},     // C8: 4 KB writes
    {1051, true, {1544, 1552, 1560}},   // C7: 32 KB reads
    {1129, false, {1540, 1548, 1556}},  // C6: 32 KB writes
    {1131, true, {3080, 3088, 3096}},   // C5: 64 KB reads
    {1132, false, {3076, 3084, 3092}},  // C4: 64 KB writes
};

bool IsAtaCmdSummaryModel(const PhysicalDriveRecord& drive) {
  return std::memcmp(drive.SmartData.data() + 375, "JM608", 5) == 0;
}

std::string AtaCmdRatioText(uint64_t reads, uint64_t writes) {
  const uint64_t total = reads + writes;
  if (total == 0) return "N/A";
  return Format("%d%% Read, %d%% Write", static_cast<int>(reads * 100 / total),
                static_cast<int>(writes * 100 / total));
}

CAtaCmdSummaryPage::CAtaCmdSummaryPage(AppState& state, Shell& shell, uint16_t languageId)
    : Page(IDD, kTitleString, shell, languageId), state_(state) {
  // The template's controls, row by row.
  Model().Item(kRatioLabel);
  Model().Item(kRatioValue);
  Model().Item(kReadHeader);
  Model().Item(kWriteHeader);
  const int labels[4] = {k512Label, k4KLabel, k32KLabel, k64KLabel};
  for (int row = 0; row < 4; ++row) {
    Model().Item(labels[row]);
    Model().Item(kCounters[2 * row].valueId);
    Model().Item(kCounters[2 * row + 1].valueId);
  }
  Model().Item(kCheckButton);
}

bool CAtaCmdSummaryPage::OnInitDialog() {
  // The background and the button's bitmap are resources the window toolkit
  // draws; the page names them.
  SetBackgroundBitmap(kBackgroundBitmap);
  const ControlFont font{PageFontFace(LanguageId()), 0, false};
  struct LabelText {
    int id, stringId;
  } labels[] = {{kRatioLabel, 332}, {k512Label, 334}, {k4KLabel, 335}, {k32KLabel, 338}, {k64KLabel, 336}};
  for (const LabelText& l : labels) {
    Control& label = Model().Item(l.id);
    label.kind = ControlKind::Label;
    label.text = String(l.stringId);
    label.colour = kLabelColour;
    label.font = font;
  }
  for (auto [id, text] : {std::pair{kReadHeader, "Read"}, std::pair{kWriteHeader, "Write"}}) {
    Control& header = Model().Item(id);
    header.kind = ControlKind::Label;
    header.text = text;
    header.colour = kLabelColour;
    header.font = font;
  }
  Control& ratio = Model().Item(kRatioValue);
  ratio.kind = ControlKind::Label;
  ratio.text = "N/A";
  ratio.colour = kValueColour;
  ratio.font = font;
  ratio.accessibleName = String(332);
  // The size strings of the four rows, for the counts' accessible names.
  const int rowStrings[4] = {334, 335, 338, 336};
  for (int i = 0; i < 8; ++i) {
    Control& value = Model().Item(kCounters[i].valueId);
    value.kind = ControlKind::Label;
    value.text = "N/A";
    value.colour = kValueColour;
    value.font = font;
    value.accessibleName = String(rowStrings[i / 2]) + (kCounters[i].read ? " reads" : " writes");
  }
  Control& button = Model().Item(kCheckButton);
  button.kind = ControlKind::Button;
  button.text = "Check ATA CMD";
  button.font = font;
  LayOut();
  return true;
}

void CAtaCmdSummaryPage::OnSize(int width, int height) {
  Page::OnSize(width, height);
  LayOut();
}

void CAtaCmdSummaryPage::LayOut() {
  Model().Item(kRatioLabel).rect = {kLeft, kTop, kLabelWidth, kRowHeight};
  Model().Item(kRatioValue).rect = {kReadX, kTop, kWriteX + kValueWidth - kReadX, kRowHeight};
  const int headerY = kTop + kRowStep;
  Model().Item(kReadHeader).rect = {kReadX, headerY, kValueWidth, kRowHeight};
  Model().Item(kWriteHeader).rect = {kWriteX, headerY, kValueWidth, kRowHeight};
  const int labels[4] = {k512Label, k4KLabel, k32KLabel, k64KLabel};
  for (int row = 0; row < 4; ++row) {
    const int y = headerY + (row + 1) * kRowStep;
    Model().Item(labels[row]).rect = {kLeft, y, kLabelWidth, kRowHeight};
    Model().Item(kCounters[2 * row].valueId).rect = {kReadX, y, kValueWidth, kRowHeight};
    Model().Item(kCounters[2 * row + 1].valueId).rect = {kWriteX, y, kValueWidth, kRowHeight};
  }
  Model().Item(kCheckButton).rect = {kLeft, headerY + 5 * kRowStep + 16, 170, 36};
}

void CAtaCmdSummaryPage::OnBnClickedButtonCheckAtaCmd() {
  if (state_.RunningOperationCode.load() != 0) {
    ShowString(UserShell(), LanguageId(), kBusyString);
    return;
  }
  const int32_t position = state_.SelectedDrive;
  if (position < 0 || static_cast<size_t>(position) >= state_.PhysicalDriveTable.size()) return;
  const PhysicalDriveRecord drive = state_.PhysicalDriveTable[position];
  if (!IsAtaCmdSummaryModel(drive)) {
    UserShell().MessageBox(FixedMessage("Non-supported model"));
    return;
  }
  state_.RunningOperationCode.store(kCommandSummaryRead);
  Pollers& pollers = ThePollers();
  AtaCmdSummaryRequest* block;
  {
    std::lock_guard<std::mutex> hold(pollers.lock);
    block = pollers.blocks.emplace_back(std::make_unique<AtaCmdSummaryRequest>()).get();
  }
  block->Drive = drive;
  block->PhysicalDriveIndex = drive.PhysicalDriveIndex;
  block->DriveIndex = position;
  block->Kind = kCommandSummaryRead;
  block->WindowTitle = kMainWindowTitle;
  const uint64_t generation = pollers.generation.load();
  platform::WorkerStart start{kMainWindowTitle, block, platform::WithoutWindow::End};
  platform::StartWorker(state_.RunningOperationCode, std::move(start),
                        [generation](platform::WorkerRun& run) { Poll(run, generation); });
}

void CAtaCmdSummaryPage::OnProgress(platform::WPARAM wParam, platform::LPARAM lParam) {
  AtaCmdSummaryRequest* block = BlockOf(lParam);
  if (!block || block->Kind != kCommandSummaryRead) return;
  switch (platform::ProgressPhase(wParam)) {
    case platform::SSDZELVMSG_WPARAM_PROGRESSSTART:
      sums_.fill(0);
      Model().Enable(kCheckButton, false);
      break;
    case platform::SSDZELVMSG_WPARAM_PROGRESSEND: {
      {
        std::lock_guard<std::mutex> hold(block->LogLock);
        for (size_t i = 0; i < 8; ++i)
          for (uint32_t offset : kCounters[i].offsets) sums_[i] += LogWord(block->Log, offset);
      }
      ShowSums();
      state_.RunningOperationCode.store(0);
      Model().Enable(kCheckButton, true);
      break;
    }
    default:
      break;  // progress updates carry nothing for this page
  }
}

void CAtaCmdSummaryPage::ShowSums() {
  uint64_t reads = 0, writes = 0;
  for (size_t i = 0; i < 8; ++i) {
    // The sums are unsigned 32-bit counts: shown as such, never as negative numbers.
    Model().SetText(kCounters[i].valueId, Format("%u", sums_[i]));
    (kCounters[i].read ? reads : writes) += sums_[i];
  }
  Model().SetText(kRatioValue, AtaCmdRatioText(reads, writes));
}

bool CAtaCmdSummaryPage::IsRequestBlock(platform::LPARAM lParam) { return BlockOf(lParam) != nullptr; }

int32_t CAtaCmdSummaryPage::KindOf(platform::LPARAM lParam) {
  AtaCmdSummaryRequest* block = BlockOf(lParam);
  return block ? block->Kind : 0;
}

void CAtaCmdSummaryPage::NotificationTaken(platform::LPARAM lParam) {
  AtaCmdSummaryRequest* block = BlockOf(lParam);
  if (!block) return;
  {
    std::lock_guard<std::mutex> hold(block->PendingLock);
    block->EndPending = false;
  }
  block->PendingTaken.notify_all();
}

void CAtaCmdSummaryPage::StopPollers() {
  Pollers& pollers = ThePollers();
  pollers.generation.fetch_add(1);
  std::lock_guard<std::mutex> hold(pollers.lock);
  for (const auto& block : pollers.blocks) {
    { std::lock_guard<std::mutex> pending(block->PendingLock); }
    block->PendingTaken.notify_all();
  }
}

}  // namespace zel
