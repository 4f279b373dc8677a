// The OS-optimization settings systemd keeps, as the real machine's registry
// presents them: read from and written to the unit files of a temporary
// folder with `systemctl --root` (never this machine's own units), the
// whole Advance-then-Restore round on a platform read from that folder, and
// the verbs sent to a running systemd, against a scripted runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "optimize/os_optimize.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/registry_store.h"
#include "platform/linux/systemd_os_settings.h"
#include "platform/platform.h"
#include "tree.h"

namespace zel::linuxbackend {
namespace {

using namespace zel::platform;
namespace fs = std::filesystem;

constexpr const char* kFileSystem = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
constexpr const char* kPower = "SYSTEM\\CurrentControlSet\\Control\\Power";
constexpr const char* kSearch = "SYSTEM\\CurrentControlSet\\services\\WSearch";

bool HaveSystemctl() { return RunCommand({"systemctl", "--version"}).started; }

// A folder with the units a Debian system installs.
class UnitFolder {
 public:
  explicit UnitFolder(std::vector<std::string> units) {
    for (const std::string& u : units) {
      const bool timer = u.size() > 6 && u.compare(u.size() - 6, 6, ".timer") == 0;
      tree_.File("/usr/lib/systemd/system/" + u,
                 timer ? "[Unit]\nDescription=t\n[Timer]\nOnCalendar=daily\n[Install]\nWantedBy=timers.target"
                       : "[Unit]\nDescription=s");
    }
    tree_.File("/etc/systemd/system/.keep", "");
  }
  const std::string& Root() const { return tree_.Root(); }
  Systemctl Ctl() const { return Systemctl(RunCommand, {"--root=" + Root()}); }
  bool Exists(const std::string& path) const {
    std::error_code ec;
    return fs::symlink_status(Root() + path, ec).type() != fs::file_type::not_found;
  }
  bool Masked(const std::string& unit) const {
    std::error_code ec;
    return fs::read_symlink(Root() + "/etc/systemd/system/" + unit, ec) == "/dev/null";
  }

 private:
  test::TempTree tree_;
};

std::optional<uint32_t> ReadDword(Registry& reg, const char* key, const char* name) {
  HKEY h = 0;
  if (reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
  uint8_t data[4] = {};
  uint32_t size = 4, type = 0;
  LSTATUS s = reg.RegQueryValueExW(h, name, &type, data, &size);
  reg.RegCloseKey(h);
  if (s != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
  return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

LSTATUS WriteDword(Registry& reg, const char* key, const char* name, uint32_t value) {
  HKEY h = 0;
  LSTATUS s = reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &h);
  if (s != ERROR_SUCCESS) return s;
  uint8_t data[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  s = reg.RegSetValueExW(h, name, REG_DWORD, data, 4);
  reg.RegCloseKey(h);
  return s;
}

class SystemdOsSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSystemctl()) GTEST_SKIP() << "systemctl is not installed";
    state_.File("/.keep", "");
  }
  std::unique_ptr<Registry> RegistryOver(const UnitFolder& units) {
    auto settings = std::make_shared<SystemdOsSettings>(units.Ctl(), true);
    return MakeOsSettingsRegistry(std::make_unique<RegistryStore>(state_.Root() + "/registry.sqlite3",
                                                                  HostFiles(state_.Root())),
                                  settings);
  }
  test::TempTree state_;
};

TEST_F(SystemdOsSettingsTest, TheValuesFollowTheUnitFilesAndWritesChangeThem) {
  UnitFolder units({"fstrim.timer", "hibernate.target", "hybrid-sleep.target", "plocate-updatedb.timer"});
  auto reg = RegistryOver(units);
  // Freshly installed timers are not enabled yet; hibernation is allowed.
  EXPECT_EQ(ReadDword(*reg, kFileSystem, "DisableDeleteNotification"), 1u);
  EXPECT_EQ(ReadDword(*reg, kPower, "HibernateEnabled"), 1u);
  EXPECT_EQ(ReadDword(*reg, kSearch, "Start"), 4u);

  EXPECT_EQ(WriteDword(*reg, kFileSystem, "DisableDeleteNotification", 0), ERROR_SUCCESS);
  EXPECT_TRUE(units.Exists("/etc/systemd/system/timers.target.wants/fstrim.timer"));
  EXPECT_EQ(ReadDword(*reg, kFileSystem, "DisableDeleteNotification"), 0u);
  EXPECT_EQ(WriteDword(*reg, kSearch, "Start", 2), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(*reg, kSearch, "Start"), 2u);
  EXPECT_EQ(WriteDword(*reg, kPower, "HibernateEnabled", 0), ERROR_SUCCESS);
  EXPECT_TRUE(units.Masked("hibernate.target"));
  EXPECT_TRUE(units.Masked("hybrid-sleep.target"));
  EXPECT_EQ(ReadDword(*reg, kPower, "HibernateEnabled"), 0u);

  EXPECT_EQ(WriteDword(*reg, kPower, "HibernateEnabled", 1), ERROR_SUCCESS);
  EXPECT_FALSE(units.Masked("hibernate.target"));
  EXPECT_FALSE(units.Masked("hybrid-sleep.target"));
  EXPECT_EQ(WriteDword(*reg, kFileSystem, "DisableDeleteNotification", 1), ERROR_SUCCESS);
  EXPECT_FALSE(units.Exists("/etc/systemd/system/timers.target.wants/fstrim.timer"));

  // Other values of these keys are absent and cannot be made; nor can
  // keys below them.
  EXPECT_EQ(ReadDword(*reg, kFileSystem, "NtfsMemoryUsage"), std::nullopt);
  EXPECT_EQ(WriteDword(*reg, kFileSystem, "NtfsMemoryUsage", 2), ERROR_ACCESS_DENIED);
  HKEY h = 0;
  EXPECT_EQ(reg->RegCreateKeyExW(HKEY_LOCAL_MACHINE, std::string(kPower) + "\\Sub", 0, KEY_ALL_ACCESS, &h, nullptr),
            ERROR_ACCESS_DENIED);
  // A value written as anything but a 32-bit number is refused.
  ASSERT_EQ(reg->RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPower, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
  const uint8_t text[] = {'0', 0};
  EXPECT_EQ(reg->RegSetValueExW(h, "HibernateEnabled", REG_SZ, text, 2), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg->RegCloseKey(h), ERROR_SUCCESS);
  // The product key still lives in the store.
  ASSERT_EQ(reg->RegCreateKeyExW(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quarn\\SSDZelvane", 0, KEY_ALL_ACCESS, &h, nullptr),
            ERROR_SUCCESS);
  reg->RegCloseKey(h);
}

TEST_F(SystemdOsSettingsTest, KeysExistOnlyWithTheirUnitsAndTheIndexingTimerIsTheOneInstalled) {
  struct Case {
    std::vector<std::string> units;
    bool fileSystem, power, search;
    std::string indexing;
  } cases[] = {
      {{}, false, false, false, ""},
      {{"fstrim.timer"}, true, false, false, ""},
      {{"hibernate.target", "updatedb.timer"}, false, true, true, "updatedb.timer"},
      {{"updatedb.timer", "plocate-updatedb.timer"}, false, false, true, "plocate-updatedb.timer"},
  };
  for (const Case& c : cases) {
    UnitFolder units(c.units);
    auto reg = RegistryOver(units);
    const std::string what = c.units.empty() ? "no units" : c.units[0];
    HKEY h = 0;
    for (auto [key, exists] : {std::pair{kFileSystem, c.fileSystem}, {kPower, c.power}, {kSearch, c.search}}) {
      LSTATUS s = reg->RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h);
      EXPECT_EQ(s, exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND) << what << " " << key;
      if (s == ERROR_SUCCESS) reg->RegCloseKey(h);
    }
    EXPECT_EQ(SystemdOsSettings(units.Ctl(), true).IndexingUnit(), c.indexing) << what;
  }
}

TEST_F(SystemdOsSettingsTest, AdvanceThenRestoreOnAPlatformReadFromAFolder) {
  UnitFolder units({"fstrim.timer", "hibernate.target", "plocate-updatedb.timer"});
  // The indexing timer enabled, periodic TRIM not.
  ASSERT_EQ(units.Ctl().Run("enable", "plocate-updatedb.timer").exitStatus, 0);
  LinuxPlatformOptions options;
  options.root = units.Root();
  options.registryPath = state_.Root() + "/registry.sqlite3";
  ScopedPlatform installed(MakeLinuxPlatform(options));
  Registry& reg = Current().Reg();

  StorePreviousOptimizeValue();
  ApplyOptimizeValue(1);
  EXPECT_EQ(ReadDword(reg, kFileSystem, "DisableDeleteNotification"), 0u);
  EXPECT_EQ(ReadDword(reg, kPower, "HibernateEnabled"), 0u);
  // The sc config line disabled the indexing timer.
  EXPECT_EQ(ReadDword(reg, kSearch, "Start"), 4u);
  // Only the three values were saved, with what they were before.
  EXPECT_EQ(ReadDword(reg, "SOFTWARE\\Quarn\\SSDZelvane", "DisableDeleteNotification"), 1u);
  EXPECT_EQ(ReadDword(reg, "SOFTWARE\\Quarn\\SSDZelvane", "HibernateEnabled"), 1u);
  EXPECT_EQ(ReadDword(reg, "SOFTWARE\\Quarn\\SSDZelvane", "Start"), 2u);
  EXPECT_EQ(ReadDword(reg, "SOFTWARE\\Quarn\\SSDZelvane", "EnablePrefetcher"), std::nullopt);
  EXPECT_EQ(ReadDword(reg, "SOFTWARE\\Quarn\\SSDZelvane", "DelayedAutoStart"), std::nullopt);

  RestorePreviousOptimizeValue(1);
  EXPECT_EQ(units.Ctl().Run("is-enabled", "fstrim.timer").output.substr(0, 8), "disabled");
  EXPECT_EQ(units.Ctl().Run("is-enabled", "plocate-updatedb.timer").output.substr(0, 7), "enabled");
  EXPECT_FALSE(units.Masked("hibernate.target"));
}

// What a running systemd is sent: the unit file changed, then the timer
// started or stopped; "net stop wsearch" stops the indexing timer.
TEST(SystemdOsSettingsOnline, WritesAlsoStartOrStopTheTimerAndRefusalsFail) {
  std::vector<std::vector<std::string>> calls;
  std::string refused;
  Systemctl ctl(
      [&](const std::vector<std::string>& argv) {
        calls.push_back(argv);
        CommandResult r;
        r.started = true;
        r.exitStatus = argv[2] == refused ? 1 : 0;
        if (argv[2] == "is-enabled") r.output = argv.back() == "updatedb.timer" ? "not-found\n" : "disabled\n";
        return r;
      },
      {});
  SystemdOsSettings settings(ctl, false);
  auto verbs = [&] {
    std::vector<std::string> out;
    for (const auto& argv : calls)
      if (argv[2] != "is-enabled") out.push_back(argv[2] + " " + argv.back());
    calls.clear();
    return out;
  };
  EXPECT_TRUE(settings.Write(OsSetting::DeleteNotification, 0));
  EXPECT_EQ(verbs(), (std::vector<std::string>{"enable fstrim.timer", "start fstrim.timer"}));
  EXPECT_TRUE(settings.Write(OsSetting::Search, 4));
  EXPECT_EQ(verbs(), (std::vector<std::string>{"disable plocate-updatedb.timer", "stop plocate-updatedb.timer"}));
  EXPECT_TRUE(settings.StopIndexing());
  EXPECT_EQ(verbs(), (std::vector<std::string>{"stop plocate-updatedb.timer"}));
  EXPECT_TRUE(settings.Write(OsSetting::Hibernate, 0));
  EXPECT_EQ(verbs(), (std::vector<std::string>{"mask hibernate.target", "mask hybrid-sleep.target"}));
  // The whole argument vector, never a shell line.
  settings.DisableIndexing();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::vector<std::string>{"systemctl", "--no-ask-password", "disable", "--",
                                                    "plocate-updatedb.timer"}));
  calls.clear();
  refused = "enable";
  EXPECT_FALSE(settings.Write(OsSetting::DeleteNotification, 0));
  EXPECT_EQ(verbs(), (std::vector<std::string>{"enable fstrim.timer"}));
}

}  // namespace
}  // namespace zel::linuxbackend
