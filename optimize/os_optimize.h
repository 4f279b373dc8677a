// OS optimization: a fixed set of operating-system settings that suit a
// solid-state system drive (boot-time defragmentation, prefetch and
// superfetch off; at the Advance level also the file-indexing service,
// hibernation and several memory-management and file-system settings).
// Every Apply first saves the values it is about to change into the product
// key, under their own names and types; Restore writes the saved copies back.
//
// A setting the platform lacks (a key that cannot be opened, a value that
// does not exist) is neither changed nor saved nor restored. Everything runs
// synchronously on the caller's thread; the results are registry statuses
// that the page does not examine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace zel {

// The operating-system keys under HKEY_LOCAL_MACHINE.
inline constexpr const char* kDefragKey = "SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction";
inline constexpr const char* kPrefetchKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
inline constexpr const char* kMemoryKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
inline constexpr const char* kFileSystemKey = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
inline constexpr const char* kPowerKey = "SYSTEM\\CurrentControlSet\\Control\\Power";
inline constexpr const char* kSearchKey = "SYSTEM\\CurrentControlSet\\services\\WSearch";

// The two commands of the Advance level: stop the indexing service, then
// switch it off.
inline constexpr const char* kStopSearchCommand = "net stop wsearch";
inline constexpr const char* kDisableSearchCommand = "sc config \"wsearch\" start= disabled";

// Levels of ApplyOptimizeValue.
inline constexpr int32_t kOptimizeBasic = 0;
inline constexpr int32_t kOptimizeAdvance = 1;

// One operating-system key and the values saved from it, in saving order.
struct OsOptimizeKey {
  const char* shortName;  // "Search", "Power", ...
  const char* path;
  bool view64;      // opened in the 64-bit view (the defragmentation key)
  bool textValues;  // its values are strings (read into 520 bytes), else numbers (4 bytes)
  std::vector<const char*> values;
};
// The keys in the order Store and Restore visit them: Search, Power,
// Memory, Prefetch, FileSystem, Defrag.
const std::vector<OsOptimizeKey>& OsOptimizeKeys();

// Saves the current values into the product key; returns the status of its
// last registry call.
platform::LSTATUS StorePreviousOptimizeValue();
// Writes the level's values (0 Basic, anything else Advance), each with the
// type the key already has for it, and at Advance starts the two commands.
// Returns the status of its last registry call.
platform::LSTATUS ApplyOptimizeValue(int32_t level);
// Writes every saved copy that exists back; `level` is accepted and not
// used. Returns the status of its last registry call.
platform::LSTATUS RestorePreviousOptimizeValue(int32_t level);

// --- Looking at the settings (zelvane optimize) -----------------------------------

// What Apply writes at a level, value by value in its order (the commands
// left out): a text (written without terminator) or a 32-bit number.
struct OsOptimizeTarget {
  const char* keyPath;
  bool view64;
  const char* valueName;
  const char* text;  // null for a number
  uint32_t number;
};
std::vector<OsOptimizeTarget> OsOptimizeTargets(int32_t level);

struct OsOptimizeValue {
  uint32_t type = platform::REG_NONE;
  std::vector<uint8_t> data;
};
// A setting as the operating-system key holds it now; none when the key or
// the value is not there. Reads only.
std::optional<OsOptimizeValue> ReadOsOptimizeSetting(const OsOptimizeKey& key, const char* valueName);
// Whether the key is there.
bool OsOptimizeKeyExists(const OsOptimizeKey& key);
// Its saved copy in the product key; none when there is none.
std::optional<OsOptimizeValue> ReadSavedOptimizeValue(const char* valueName);
// Whether a value holds what a target writes: the same text (with or
// without terminator), or the same four bytes of a number.
bool OsOptimizeValueIs(const OsOptimizeValue& value, const OsOptimizeTarget& target);
// A value for a person: a number for REG_DWORD, the text for REG_SZ
// (stored with or without its terminator), else the bytes in hex.
std::string OsOptimizeValueText(const OsOptimizeValue& value);

}  // namespace zel
