// OS optimization on the simulated machine: what Apply writes at each level,
// what Store saves and Restore writes back (Basic, then Advance, then
// Restore), the types kept, the defragmentation strings without their
// terminator in the 64-bit view, the two service commands, settings the
// machine lacks, and the log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optimize/os_optimize.h"
#include "optimize_fixture.h"
#include "platform/sim/sim_services.h"

namespace zel {
namespace {

using test::kStoredProductKey;
using Bytes = std::vector<uint8_t>;

constexpr const char* kDefrag64 = "SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction";
constexpr const char* kDefrag32 = "SOFTWARE\\WOW6432Node\\Microsoft\\Dfrg\\BootOptimizeFunction";
constexpr const char* kPrefetch =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
constexpr const char* kMemory = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
constexpr const char* kFileSystem = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
constexpr const char* kPower = "SYSTEM\\CurrentControlSet\\Control\\Power";
constexpr const char* kSearch = "SYSTEM\\CurrentControlSet\\services\\WSearch";

Bytes Dword(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A Windows 10 machine with every setting; NtfsMemoryUsage is kept as a
// four-byte REG_BINARY, and a decoy defragmentation key sits in the 32-bit view.
constexpr const char* kWindows10 = R"({
  "registry": {"keys": {
    "SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction": {"OptimizeComplete": "No", "Enable": "Y"},
    "SOFTWARE\\WOW6432Node\\Microsoft\\Dfrg\\BootOptimizeFunction": {"OptimizeComplete": "No", "Enable": "Y"},
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters":
      {"EnableBootTrace": 1, "EnablePrefetcher": 3, "EnableSuperfetch": 3},
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management":
      {"ClearPageFileAtShutdown": 0, "DisablePagingExecutive": 0, "LargeSystemCache": 0},
    "SYSTEM\\CurrentControlSet\\Control\\FileSystem":
      {"NtfsMemoryUsage": {"type": "REG_BINARY", "bytes": "01000000"}, "NtfsDisable8dot3NameCreation": 2,
       "NtfsDisableLastAccessUpdate": 0, "DisableDeleteNotification": 1},
    "SYSTEM\\CurrentControlSet\\Control\\Power": {"HibernateEnabled": 1},
    "SYSTEM\\CurrentControlSet\\services\\WSearch": {"DelayedAutoStart": 1, "Start": 2}}},
  "services": {"list": [{"name": "WSearch", "state": "running", "startType": "auto"}]}})";

class OsOptimize : public test::OptimizeFixture {
 protected:
  std::string MachineJson() const override { return kWindows10; }
  Bytes At(const std::string& key, const std::string& name) { return Stored(key, name).value_or(Bytes{0xEE}); }
  Bytes Saved(const std::string& name) { return At(kStoredProductKey, name); }
  sim::SimServices::View Search() {
    sim::SimServices::View view;
    EXPECT_TRUE(Machine().ServiceManager().Look("WSearch", &view));
    return view;
  }
};

const Bytes kYes = {'Y', 0, 'e', 0, 's', 0};
const Bytes kN = {'N', 0};
const Bytes kNoWithTerminator = {'N', 0, 'o', 0, 0, 0};
const Bytes kYWithTerminator = {'Y', 0, 0, 0};

TEST_F(OsOptimize, BasicThenAdvanceThenRestoreReturnsToTheStateAfterBasic) {
  // Basic: the defragmentation strings and the two prefetch values only.
  StorePreviousOptimizeValue();
  ApplyOptimizeValue(0);
  EXPECT_EQ(At(kDefrag64, "OptimizeComplete"), kYes);
  EXPECT_EQ(At(kDefrag64, "Enable"), kN);
  EXPECT_EQ(StoredType(kDefrag64, "Enable"), platform::REG_SZ);
  // The 32-bit view's key is another key and stays as it was.
  EXPECT_EQ(At(kDefrag32, "Enable"), kYWithTerminator);
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), Dword(0));
  EXPECT_EQ(At(kPrefetch, "EnableSuperfetch"), Dword(0));
  EXPECT_EQ(At(kPrefetch, "EnableBootTrace"), Dword(1));
  EXPECT_EQ(At(kMemory, "LargeSystemCache"), Dword(0));
  EXPECT_EQ(At(kPower, "HibernateEnabled"), Dword(1));
  EXPECT_EQ(Search().state, platform::SERVICE_RUNNING);
  // Every value was saved as it was, type and bytes (the strings with
  // their terminator, as stored).
  EXPECT_EQ(Saved("EnablePrefetcher"), Dword(3));
  EXPECT_EQ(Saved("OptimizeComplete"), kNoWithTerminator);
  EXPECT_EQ(StoredType(kStoredProductKey, "OptimizeComplete"), platform::REG_SZ);
  EXPECT_EQ(Saved("NtfsMemoryUsage"), Dword(1));
  EXPECT_EQ(StoredType(kStoredProductKey, "NtfsMemoryUsage"), platform::REG_BINARY);
  EXPECT_EQ(Saved("DelayedAutoStart"), Dword(1));
  EXPECT_EQ(Saved("Start"), Dword(2));

  // Advance: everything, the service stopped and switched off.
  StorePreviousOptimizeValue();
  ApplyOptimizeValue(1);
  EXPECT_EQ(At(kPrefetch, "EnableBootTrace"), Dword(0));
  EXPECT_EQ(At(kMemory, "ClearPageFileAtShutdown"), Dword(1));
  EXPECT_EQ(At(kMemory, "DisablePagingExecutive"), Dword(1));
  EXPECT_EQ(At(kMemory, "LargeSystemCache"), Dword(1));
  EXPECT_EQ(At(kFileSystem, "NtfsMemoryUsage"), Dword(2));
  EXPECT_EQ(StoredType(kFileSystem, "NtfsMemoryUsage"), platform::REG_BINARY);
  EXPECT_EQ(At(kFileSystem, "NtfsDisable8dot3NameCreation"), Dword(1));
  EXPECT_EQ(At(kFileSystem, "NtfsDisableLastAccessUpdate"), Dword(1));
  EXPECT_EQ(At(kFileSystem, "DisableDeleteNotification"), Dword(0));
  EXPECT_EQ(At(kPower, "HibernateEnabled"), Dword(0));
  EXPECT_EQ(At(kSearch, "Start"), Dword(4));
  Machine().Clock().Advance(60000);
  EXPECT_EQ(Search().state, platform::SERVICE_STOPPED);
  EXPECT_EQ(Search().startType, platform::SERVICE_DISABLED);
  // The second save holds the values Basic left.
  EXPECT_EQ(Saved("EnablePrefetcher"), Dword(0));
  EXPECT_EQ(Saved("OptimizeComplete"), kYes);
  EXPECT_EQ(Saved("Start"), Dword(2));

  // Restore: back to the state after Basic, not before it.
  RestorePreviousOptimizeValue(1);
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), Dword(0));
  EXPECT_EQ(At(kDefrag64, "OptimizeComplete"), kYes);
  EXPECT_EQ(At(kPrefetch, "EnableBootTrace"), Dword(1));
  EXPECT_EQ(At(kMemory, "LargeSystemCache"), Dword(0));
  EXPECT_EQ(At(kFileSystem, "NtfsMemoryUsage"), Dword(1));
  EXPECT_EQ(StoredType(kFileSystem, "NtfsMemoryUsage"), platform::REG_BINARY);
  EXPECT_EQ(At(kFileSystem, "DisableDeleteNotification"), Dword(1));
  EXPECT_EQ(At(kPower, "HibernateEnabled"), Dword(1));
  EXPECT_EQ(At(kSearch, "Start"), Dword(2));
  // The service is not started again.
  EXPECT_EQ(Search().state, platform::SERVICE_STOPPED);
}

TEST_F(OsOptimize, SettingsTheMachineLacksAreNeitherChangedNorSavedNorRestored) {
  // An XP-like machine: no superfetch, no hibernation value, no memory
  // values, no defragmentation key, no indexing service.
  UseMachine(R"({"registry": {"keys": {
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters":
      {"EnablePrefetcher": 3},
    "SYSTEM\\CurrentControlSet\\Control\\Power": {"Other": 5}}}})");
  StorePreviousOptimizeValue();
  ApplyOptimizeValue(1);
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), Dword(0));
  for (const char* name : {"EnableSuperfetch", "EnableBootTrace"})
    EXPECT_FALSE(Stored(kPrefetch, name)) << name;
  EXPECT_FALSE(Stored(kPower, "HibernateEnabled"));
  EXPECT_FALSE(Stored(kMemory, "LargeSystemCache"));
  EXPECT_FALSE(sim::RegistryOf(Machine()).KeyExists(kDefrag64));
  for (const char* name : {"EnableSuperfetch", "HibernateEnabled", "Start", "LargeSystemCache"})
    EXPECT_FALSE(Stored(kStoredProductKey, name)) << name;
  EXPECT_EQ(Saved("EnablePrefetcher"), Dword(3));
  RestorePreviousOptimizeValue(0);
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), Dword(3));
  EXPECT_FALSE(Stored(kPrefetch, "EnableSuperfetch"));
  EXPECT_FALSE(Stored(kPower, "HibernateEnabled"));
}

TEST_F(OsOptimize, AnOlderCopyOfAValueThatIsGoneStaysAndIsRestored) {
  UseMachine(R"({"registry": {"keys": {
    "SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane": {"HibernateEnabled": 1},
    "SYSTEM\\CurrentControlSet\\Control\\Power": {}}}})");
  StorePreviousOptimizeValue();
  ApplyOptimizeValue(1);
  EXPECT_FALSE(Stored(kPower, "HibernateEnabled"));
  RestorePreviousOptimizeValue(1);
  EXPECT_EQ(At(kPower, "HibernateEnabled"), Dword(1));
}

TEST_F(OsOptimize, StoreLogsEachKeyAndEachFailureAndGoesOnPastAMissingPrefetchKey) {
  UseMachine(R"({"registry": {"keys": {
    "SYSTEM\\CurrentControlSet\\Control\\Power": {"HibernateEnabled": 1},
    "SYSTEM\\CurrentControlSet\\Control\\FileSystem": {"DisableDeleteNotification": 1}}}})");
  StorePreviousOptimizeValue();
  std::vector<std::string> lines = TraceLines();
  const std::string prefix = "ATACommand::StorePreviousOptimizeValue--";
  const std::vector<std::string> expected = {
      prefix + "Start",
      prefix + "RegOpenKeyEx(SYSTEM\\CurrentControlSet\\services\\WSearch) fail: 0x2",
      "",
      prefix + "Stored SYSTEM\\CurrentControlSet\\Control\\Power",
      prefix + "RegOpenKeyEx(SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management) fail: 0x2",
      "",
      prefix + "RegOpenKeyEx(SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory "
               "Management\\PrefetchParameters) fail: 0x2",
      "",
      prefix + "RegQueryValueEx(NtfsMemoryUsage) fail: 0x2",
      "",
      prefix + "RegQueryValueEx(NtfsDisable8dot3NameCreation) fail: 0x2",
      "",
      prefix + "RegQueryValueEx(NtfsDisableLastAccessUpdate) fail: 0x2",
      "",
      prefix + "Stored SYSTEM\\CurrentControlSet\\Control\\FileSystem",
      prefix + "RegOpenKeyEx(SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction) fail: 0x2",
      "",
      prefix + "End",
      "",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Saved("HibernateEnabled"), Dword(1));
  // Saved although the prefetch key is missing, since Apply changes it.
  EXPECT_EQ(Saved("DisableDeleteNotification"), Dword(1));
}

TEST_F(OsOptimize, RestoreWithNothingSavedChangesNothingAndLogsTheFailedQueries) {
  RestorePreviousOptimizeValue(0);
  EXPECT_TRUE(Logged("ATACommand::RestorePreviousOptimizeValue--Start"));
  EXPECT_TRUE(Logged("ATACommand::RestorePreviousOptimizeValue--RegOpenKeyEx(SOFTWARE\\Quarn\\SSDZelvane) fail: 0x2"));
  EXPECT_FALSE(sim::RegistryOf(Machine()).KeyExists(kStoredProductKey));

  UseMachine(R"({"registry": {"keys": {"SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane": {},
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters":
      {"EnablePrefetcher": 3}}}})");
  RestorePreviousOptimizeValue(0);
  EXPECT_TRUE(Logged("ATACommand::RestorePreviousOptimizeValue--RegQueryValueEx(EnableSuperfetch) fail: 0x2"));
  EXPECT_TRUE(Logged("ATACommand::RestorePreviousOptimizeValue--RegOpenKeyEx(SYSTEM\\CurrentControlSet\\Control\\Power) fail: 0x2"));
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), Dword(3));
}

TEST_F(OsOptimize, WithoutAdministratorRightsWritesFailAndAreOnlyLogged) {
  std::string json = kWindows10;
  json.insert(json.find("\"keys\""), "\"admin\": false, ");
  UseMachine(json);
  StorePreviousOptimizeValue();
  ApplyOptimizeValue(1);
  EXPECT_TRUE(Logged("ATACommand::StorePreviousOptimizeValue--RegCreateKeyEx(SOFTWARE\\Quarn\\SSDZelvane) fail: 0x5"));
  EXPECT_EQ(At(kPrefetch, "EnablePrefetcher"), Dword(3));
  EXPECT_EQ(At(kDefrag64, "Enable"), kYWithTerminator);
}

}  // namespace
}  // namespace zel
