#include "app/pages/sys_optimize_worker_link.h"

#include "platform/worker.h"

namespace zel {

SysOptimizeWorkerLink& SysOptimizeWorkerLink::Program() {
  return platform::ProgramRequestBlock<SysOptimizeWorkerLink>();
}

void SysOptimizeWorkerLink::EnableRunButton(bool enable) {
  std::lock_guard<std::mutex> lock(mutex_);
  view_.runEnabled = enable;
}

void SysOptimizeWorkerLink::SetBusyState(int32_t state) { busy_.store(state); }

void SysOptimizeWorkerLink::ShowProgressBar(bool show) {
  std::lock_guard<std::mutex> lock(mutex_);
  view_.barVisible = show;
}

void SysOptimizeWorkerLink::SetProgressRange(uint64_t lower, uint64_t upper) {
  std::lock_guard<std::mutex> lock(mutex_);
  view_.rangeLow = lower;
  view_.rangeHigh = upper;
}

void SysOptimizeWorkerLink::SetProgressPosition(uint64_t position) {
  std::lock_guard<std::mutex> lock(mutex_);
  view_.position = position;
}

void SysOptimizeWorkerLink::ShowStringMessage(int stringId) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (attached_ == 0) return;
  messages_.push_back(stringId);
  const uint64_t mine = ++queued_;
  shown_.wait(lock, [&] { return done_ >= mine || attached_ == 0; });
}

SysOptimizeWorkerLink::View SysOptimizeWorkerLink::Look() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return view_;
}

std::deque<int> SysOptimizeWorkerLink::TakeMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::deque<int> taken;
  taken.swap(messages_);
  return taken;
}

void SysOptimizeWorkerLink::MessagesShown(size_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ += count;
  }
  shown_.notify_all();
}

void SysOptimizeWorkerLink::Attach() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++attached_;
  // A new page starts from the page's own state unless a run goes on.
  if (busy_.load() == 0) view_ = View{};
}

void SysOptimizeWorkerLink::Detach() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (attached_ > 0) --attached_;
    if (attached_ == 0) {
      // Nobody will show what waits; the workers go on without it.
      done_ += messages_.size();
      messages_.clear();
    }
  }
  shown_.notify_all();
}

}  // namespace zel
