// The ATA Command Summary page: for drives of the JM608 controller, how many
// read and write commands the drive has served, split by transfer size
// (512 bytes, 4 KB, 32 KB, 64 KB), and the read/write ratio. "Check ATA CMD"
// starts a poller worker that reads the drive's 8 KiB statistics log once a
// second with the vendor request/reply pair; every log read reaches the page
// as an end notification, whose log words the page adds to its running sums.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/app_state.h"
#include "app/dialog/page.h"
#include "device/drive_record.h"
#include "platform/windows.h"

namespace zel {

// The statistics log the poller reads: 16 sectors.
inline constexpr uint32_t kAtaCmdLogSectors = 16;
inline constexpr size_t kAtaCmdLogSize = kAtaCmdLogSectors * 512;

// The request block of one poller. Each press of the button starts a poller
// with a block of its own, which lives as long as the program (a poller is
// never joined and its notifications may still wait in the window's queue).
struct AtaCmdSummaryRequest {
  PhysicalDriveRecord Drive;        // copy of the selected drive's record
  int32_t PhysicalDriveIndex = 0;   // the disk number the log is read from
  int32_t DriveIndex = 0;           // position in the drive table
  int32_t Kind = kCommandSummaryRead;
  std::string WindowTitle;

  // The last log read. The poller writes it and the page reads it on the
  // user-interface thread, each under the lock.
  mutable std::mutex LogLock;
  std::array<uint8_t, kAtaCmdLogSize> Log{};

  // An end notification not yet taken by the window. The poller reads the
  // log again only once the window has taken the last one, so a window that
  // is slow (or a machine whose clock runs faster than real time) never
  // piles notifications up in its queue.
  std::mutex PendingLock;
  std::condition_variable PendingTaken;
  bool EndPending = false;
};

class CAtaCmdSummaryPage final : public Page {
 public:
  static constexpr int IDD = 184;
  static constexpr int kTitleString = 333;  // "ATA Command Summary"
  static constexpr int kBackgroundBitmap = 178;
  static constexpr int kButtonBitmap = 182;
  static constexpr COLORREF kLabelColour = RGB(128, 128, 128);
  static constexpr COLORREF kValueColour = RGB(1, 182, 251);

  // Controls.
  static constexpr int kRatioLabel = 1052, kRatioValue = 1089;
  static constexpr int k512Label = 1043, k4KLabel = 1045, k32KLabel = 1046, k64KLabel = 1128;
  static constexpr int kCheckButton = 1130;
  // Column headers over the read and write counts (our own addition to the
  // template: the counts are otherwise unnamed).
  static constexpr int kReadHeader = 1140, kWriteHeader = 1141;

  // One counter: the control that shows it and the three log offsets of the
  // little-endian 32-bit words each log read adds to it.
  struct Counter {
    int valueId;
    bool read;
    uint32_t offsets[3];
  };
  // C11 to C4, in that order.
  static const Counter kCounters[8];

  // `state` must outlive the page.
  CAtaCmdSummaryPage(AppState& state, Shell& shell, uint16_t languageId);

  bool OnInitDialog() override;
  void OnSize(int width, int height) override;

  // "Check ATA CMD".
  void OnBnClickedButtonCheckAtaCmd();

  // SSDZELVMSG_PROGRESS as the main window forwards it (operation kind 5).
  void OnProgress(platform::WPARAM wParam, platform::LPARAM lParam);

  // The running sums C11 to C4, in the order of kCounters.
  const std::array<uint32_t, 8>& Sums() const { return sums_; }

  // Whether `lParam` is the request block of a poller this program started
  // (the main window reads a block's kind only then).
  static bool IsRequestBlock(platform::LPARAM lParam);
  static int32_t KindOf(platform::LPARAM lParam);
  // The window has taken a notification (routed to the page or dropped):
  // a poller waiting on it reads its next log. Any other block is ignored.
  static void NotificationTaken(platform::LPARAM lParam);
  // Ends every poller at its next step (the program's end, tests).
  static void StopPollers();

 private:
  void LayOut();
  void ShowSums();

  AppState& state_;
  std::array<uint32_t, 8> sums_{};
};

// The vendor product test of the page: bytes 375 to 379 of the drive's SMART
// data hold "JM608".
bool IsAtaCmdSummaryModel(const PhysicalDriveRecord& drive);

// The read/write ratio text: "%d%% Read, %d%% Write" from the totals, or
// "N/A" when both are 0. Worked out in 64 bits, so large totals give the
// right percentages.
std::string AtaCmdRatioText(uint64_t reads, uint64_t writes);

}  // namespace zel
