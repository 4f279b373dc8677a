// The tray program's packaged timer and service, installed into a temporary
// root and enabled there by the real systemctl: the timer wires itself into
// timers.target, the service is only ever started by it. Nothing of this
// machine's systemd is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/linux/systemd.h"

namespace zel::linuxbackend {
namespace {

TEST(TrayUnitFiles, TheTimerIsEnabledIntoTimersTargetAndStartsTheStaticService) {
  if (RunCommand({"systemctl", "--version"}).exitStatus != 0) GTEST_SKIP() << "no systemctl";
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("zelvane-tray-unit-" + std::to_string(::getpid()));
  fs::create_directories(root / "etc/systemd/system");
  for (const char* unit : {"zelvane-systray.service", "zelvane-systray.timer"})
    fs::copy_file(fs::path(ZEL_SOURCE_DIR) / "packaging/systemd" / unit, root / "etc/systemd/system" / unit);
  Systemctl systemctl(RunCommand, {"--root=" + root.string()});
  EXPECT_EQ(systemctl.Run("is-enabled", "zelvane-systray.service").output, "static\n");
  CommandResult enabled = systemctl.Run("enable", "zelvane-systray.timer");
  EXPECT_EQ(enabled.exitStatus, 0) << enabled.output;
  const fs::path wants = root / "etc/systemd/system/timers.target.wants/zelvane-systray.timer";
  EXPECT_TRUE(fs::is_symlink(wants));
  EXPECT_EQ(systemctl.Run("disable", "zelvane-systray.timer").exitStatus, 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(wants)));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zel::linuxbackend
