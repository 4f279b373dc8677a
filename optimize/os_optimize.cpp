#include "optimize/os_optimize.h"

#include "log/log.h"
#include "optimize/quarn_registry.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace zel {

using namespace zel::platform;

namespace {

// The buffers the values are read into: a number, or a text of up to 260
// UTF-16 characters.
constexpr uint32_t kNumberBytes = 4;
constexpr uint32_t kTextBytes = 520;
// The show state of the two commands: hidden.
constexpr uint32_t kShowHidden = 0;

constexpr const char* kStorePrefix = "ATACommand::StorePreviousOptimizeValue--";
constexpr const char* kRestorePrefix = "ATACommand::RestorePreviousOptimizeValue--";

uint32_t AccessFor(bool view64) { return KEY_ALL_ACCESS | (view64 ? KEY_WOW64_64KEY : 0); }

// One row of what Apply does, in order: a value to write, or a command.
struct ApplyRow {
  const char* keyPath;
  bool view64;
  const char* valueName;  // null for a command row
  const char* text;       // the new text of a string value (written without terminator)
  uint32_t number;        // the new number of a numeric value
  const char* command;    // the command line of a command row
  bool advanceOnly;
};

const ApplyRow kApplyRows[] = {
    {kDefragKey, true, "OptimizeComplete", "Yes", 0, nullptr, false},
    {kDefragKey, true, "Enable", "N", 0, nullptr, false},
    {kPrefetchKey, false, "EnablePrefetcher", nullptr, 0, nullptr, false},
    {kPrefetchKey, false, "EnableSuperfetch", nullptr, 0, nullptr, false},
    {nullptr, false, nullptr, nullptr, 0, kStopSearchCommand, true},
    {nullptr, false, nullptr, nullptr, 0, kDisableSearchCommand, true},
    {kMemoryKey, false, "ClearPageFileAtShutdown", nullptr, 1, nullptr, true},
    {kMemoryKey, false, "DisablePagingExecutive", nullptr, 1, nullptr, true},
    {kPrefetchKey, false, "EnableBootTrace", nullptr, 0, nullptr, true},
    {kMemoryKey, false, "LargeSystemCache", nullptr, 1, nullptr, true},
    {kFileSystemKey, false, "NtfsMemoryUsage", nullptr, 2, nullptr, true},
    {kFileSystemKey, false, "NtfsDisable8dot3NameCreation", nullptr, 1, nullptr, true},
    {kFileSystemKey, false, "NtfsDisableLastAccessUpdate", nullptr, 1, nullptr, true},
    {kFileSystemKey, false, "DisableDeleteNotification", nullptr, 0, nullptr, true},
    {kPowerKey, false, "HibernateEnabled", nullptr, 0, nullptr, true},
};

// Writes one row's value when the key holds it, with the type it has.
LSTATUS ApplyRowValue(Registry& reg, const ApplyRow& row) {
  HKEY key = 0;
  LSTATUS status = reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, row.keyPath, 0, AccessFor(row.view64), &key);
  if (status != ERROR_SUCCESS) return status;
  const bool text = row.text != nullptr;
  std::vector<uint8_t> buffer(text ? kTextBytes : kNumberBytes);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  uint32_t type = REG_NONE;
  status = reg.RegQueryValueExW(key, row.valueName, &type, buffer.data(), &size);
  if (status == ERROR_SUCCESS) {
    if (text) {
      // The characters only, without a terminating zero.
      const std::string bytes = Utf8ToUtf16LeBytes(row.text, false);
      status = reg.RegSetValueExW(key, row.valueName, type, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()));
    } else {
      uint8_t number[4];
      for (int i = 0; i < 4; ++i) number[i] = static_cast<uint8_t>(row.number >> (8 * i));
      status = reg.RegSetValueExW(key, row.valueName, type, number, sizeof number);
    }
  }
  return reg.RegCloseKey(key);
}

}  // namespace

const std::vector<OsOptimizeKey>& OsOptimizeKeys() {
  static const std::vector<OsOptimizeKey> keys = {
      {"Search", kSearchKey, false, false, {"DelayedAutoStart", "Start"}},
      {"Power", kPowerKey, false, false, {"HibernateEnabled"}},
      {"Memory", kMemoryKey, false, false, {"ClearPageFileAtShutdown", "DisablePagingExecutive", "LargeSystemCache"}},
      {"Prefetch", kPrefetchKey, false, false, {"EnableBootTrace", "EnablePrefetcher", "EnableSuperfetch"}},
      {"FileSystem",
       kFileSystemKey,
       false,
       false,
       {"NtfsMemoryUsage", "NtfsDisable8dot3NameCreation", "NtfsDisableLastAccessUpdate",
        "DisableDeleteNotification"}},
      {"Defrag", kDefragKey, true, true, {"OptimizeComplete", "Enable"}},
  };
  return keys;
}

std::vector<OsOptimizeTarget> OsOptimizeTargets(int32_t level) {
  std::vector<OsOptimizeTarget> targets;
  for (const ApplyRow& row : kApplyRows) {
    if (row.advanceOnly && level == kOptimizeBasic) break;
    if (row.valueName) targets.push_back({row.keyPath, row.view64, row.valueName, row.text, row.number});
  }
  return targets;
}

LSTATUS ApplyOptimizeValue(int32_t level) {
  Registry& reg = Current().Reg();
  LSTATUS last = ERROR_SUCCESS;
  for (const ApplyRow& row : kApplyRows) {
    if (row.advanceOnly && level == kOptimizeBasic) break;
    if (row.command) {
      // Started hidden; neither waited for nor examined.
      Current().Procs().WinExec(row.command, kShowHidden);
      continue;
    }
    last = ApplyRowValue(reg, row);
  }
  return last;
}

LSTATUS StorePreviousOptimizeValue() {
  LogTraceF("%sStart", kStorePrefix);
  EnableRestorePrivilege();
  Registry& reg = Current().Reg();
  HKEY product = 0;
  uint32_t disposition = 0;
  LSTATUS last = reg.RegCreateKeyExW(HKEY_LOCAL_MACHINE, kQuarnProductKey, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, &product, &disposition);
  if (last != ERROR_SUCCESS) {
    LogTraceF("%sRegCreateKeyEx(%s) fail: 0x%X\n", kStorePrefix, kQuarnProductKey, static_cast<unsigned>(last));
    LogTraceF("%sEnd\n", kStorePrefix);
    return last;
  }
  for (const OsOptimizeKey& k : OsOptimizeKeys()) {
    HKEY key = 0;
    last = reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.path, 0, AccessFor(k.view64), &key);
    if (last != ERROR_SUCCESS) {
      // Every key that cannot be opened is passed over, the prefetch key
      // too: ending the store there would leave the file-system values
      // unsaved while Apply still changes them, and Restore could not bring
      // them back.
      LogTraceF("%sRegOpenKeyEx(%s) fail: 0x%X\n", kStorePrefix, k.path, static_cast<unsigned>(last));
      continue;
    }
    for (const char* name : k.values) {
      std::vector<uint8_t> buffer(k.textValues ? kTextBytes : kNumberBytes);
      uint32_t size = static_cast<uint32_t>(buffer.size());
      uint32_t type = REG_NONE;
      last = reg.RegQueryValueExW(key, name, &type, buffer.data(), &size);
      if (last != ERROR_SUCCESS) {
        LogTraceF("%sRegQueryValueEx(%s) fail: 0x%X\n", kStorePrefix, name, static_cast<unsigned>(last));
        continue;
      }
      last = reg.RegSetValueExW(product, name, type, buffer.data(), size);
      if (last != ERROR_SUCCESS)
        LogTraceF("%sRegSetValueEx(%s) fail: 0x%X\n", kStorePrefix, name, static_cast<unsigned>(last));
    }
    last = reg.RegCloseKey(key);
    LogTraceF("%sStored %s", kStorePrefix, k.path);
  }
  last = reg.RegCloseKey(product);
  LogTraceF("%sEnd\n", kStorePrefix);
  return last;
}

LSTATUS RestorePreviousOptimizeValue(int32_t /*level*/) {
  LogTraceF("%sStart", kRestorePrefix);
  EnableRestorePrivilege();
  Registry& reg = Current().Reg();
  HKEY product = 0;
  LSTATUS last = reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, kQuarnProductKey, 0, KEY_ALL_ACCESS, &product);
  if (last != ERROR_SUCCESS) {
    LogTraceF("%sRegOpenKeyEx(%s) fail: 0x%X\n", kRestorePrefix, kQuarnProductKey, static_cast<unsigned>(last));
    return last;
  }
  for (const OsOptimizeKey& k : OsOptimizeKeys()) {
    HKEY key = 0;
    last = reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.path, 0, AccessFor(k.view64), &key);
    if (last != ERROR_SUCCESS) {
      LogTraceF("%sRegOpenKeyEx(%s) fail: 0x%X\n", kRestorePrefix, k.path, static_cast<unsigned>(last));
      continue;
    }
    for (const char* name : k.values) {
      std::vector<uint8_t> buffer(k.textValues ? kTextBytes : kNumberBytes);
      uint32_t size = static_cast<uint32_t>(buffer.size());
      uint32_t type = REG_NONE;
      last = reg.RegQueryValueExW(product, name, &type, buffer.data(), &size);
      if (last != ERROR_SUCCESS) {
        LogTraceF("%sRegQueryValueEx(%s) fail: 0x%X\n", kRestorePrefix, name, static_cast<unsigned>(last));
        continue;
      }
      last = reg.RegSetValueExW(key, name, type, buffer.data(), size);
      if (last != ERROR_SUCCESS)
        LogTraceF("%sRegSetValueEx(%s) fail: 0x%X\n", kRestorePrefix, name, static_cast<unsigned>(last));
    }
    last = reg.RegCloseKey(key);
    if (last != ERROR_SUCCESS)
      LogTraceF("%sRegCloseKey(%s) fail: 0x%X\n", kRestorePrefix, k.path, static_cast<unsigned>(last));
  }
  return reg.RegCloseKey(product);
}

}  // namespace zel
