#include "app/qt/startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zel::qt {

namespace {

class FirstPaint final : public QObject {
 public:
  FirstPaint(QWidget& window, std::chrono::steady_clock::time_point handedOver)
      : QObject(&window), handedOver_(handedOver) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Reported once the paint event has been handled: the frame is drawn.
      QTimer::singleShot(0, this, [this] { Report(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report() {
    const auto afterDiscovery = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - handedOver_);
    std::printf("first-frame after-discovery-ms=%lld since-process-start-ms=%lld resident-kB=%lld\n",
                static_cast<long long>(afterDiscovery.count()),
                static_cast<long long>(MillisecondsSinceProcessStart().value_or(-1)),
                static_cast<long long>(ResidentKilobytes().value_or(-1)));
    std::fflush(stdout);
    QApplication::quit();
  }

  std::chrono::steady_clock::time_point handedOver_;
  bool seen_ = false;
};

}  // namespace

bool StartupProbeRequested() {
  const char* value = std::getenv("ZELVANE_STARTUP_PROBE");
  return value && *value && std::string(value) != "0";
}

void InstallStartupProbe(QWidget& window, std::chrono::steady_clock::time_point handedOver) {
  window.installEventFilter(new FirstPaint(window, handedOver));
}

std::optional<int64_t> ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    int64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int64_t> MillisecondsSinceProcessStart() {
  // Field 22 of /proc/self/stat is the start time in clock ticks after boot;
  // the command name (field 2) may hold spaces, so counting starts after ')'.
  std::ifstream statFile("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  unsigned long long startTicks = 0;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) startTicks = std::strtoull(field.c_str(), nullptr, 10);
  std::ifstream uptimeFile("/proc/uptime");
  double uptime = 0;
  const long ticks = sysconf(_SC_CLK_TCK);
  if (startTicks == 0 || !(uptimeFile >> uptime) || ticks <= 0) return std::nullopt;
  return static_cast<int64_t>(uptime * 1000.0) - static_cast<int64_t>(startTicks * 1000ULL / ticks);
}

}  // namespace zel::qt
