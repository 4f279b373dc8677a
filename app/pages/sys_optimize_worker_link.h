// What the TRIM worker drives on the System Optimization page, kept for the
// page's user-interface thread: the worker's calls may come from any thread
// and only record; the page takes the record into its model. One link lives
// as long as the program, so a worker that outlasts its page writes into
// live memory and, with no page attached, does not wait for its message.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "optimize/ssd_optimize_run.h"

namespace zel {

class SysOptimizeWorkerLink final : public SsdOptimizePage {
 public:
  // The program's one link.
  static SysOptimizeWorkerLink& Program();

  // The worker's side.
  void EnableRunButton(bool enable) override;
  void SetBusyState(int32_t state) override;
  void ShowProgressBar(bool show) override;
  void SetProgressRange(uint64_t lower, uint64_t upper) override;
  void SetProgressPosition(uint64_t position) override;
  // Waits until the page has shown the message, or no page is attached.
  void ShowStringMessage(int stringId) override;

  // The page's side.
  struct View {
    bool runEnabled = true;
    bool barVisible = false;
    uint64_t rangeLow = 0, rangeHigh = 100, position = 0;
  };
  View Look() const;
  // The messages waiting to be shown, taken out.
  std::deque<int> TakeMessages();
  // The messages taken were shown: their workers go on.
  void MessagesShown(size_t count);
  int32_t Busy() const { return busy_.load(); }
  // A page attaches while it lives (with no run going on, the record starts
  // afresh); detaching releases a waiting worker.
  void Attach();
  void Detach();

 private:
  mutable std::mutex mutex_;
  std::condition_variable shown_;
  std::atomic<int32_t> busy_{0};
  View view_;
  std::deque<int> messages_;
  uint64_t queued_ = 0;  // messages queued so far
  uint64_t done_ = 0;    // messages shown so far
  int attached_ = 0;
};

}  // namespace zel
