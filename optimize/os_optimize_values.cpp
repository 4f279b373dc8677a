// Reading the OS-optimization settings and their saved copies without
// changing anything, for a person to look at them.
#include "optimize/os_optimize.h"
#include "optimize/quarn_registry.h"
#include "platform/format.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace zel {

using namespace zel::platform;

namespace {

std::optional<OsOptimizeValue> ReadValue(const char* keyPath, bool view64, const char* valueName) {
  Registry& reg = Current().Reg();
  HKEY key = 0;
  if (reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE | (view64 ? KEY_WOW64_64KEY : 0),
                        &key) != ERROR_SUCCESS)
    return std::nullopt;
  OsOptimizeValue value;
  uint32_t size = 0;
  LSTATUS status = reg.RegQueryValueExW(key, valueName, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.data.resize(size);
    status = reg.RegQueryValueExW(key, valueName, &value.type, value.data.data(), &size);
    value.data.resize(size);
  }
  reg.RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

}  // namespace

std::optional<OsOptimizeValue> ReadOsOptimizeSetting(const OsOptimizeKey& key, const char* valueName) {
  return ReadValue(key.path, key.view64, valueName);
}

bool OsOptimizeKeyExists(const OsOptimizeKey& k) {
  Registry& reg = Current().Reg();
  HKEY key = 0;
  if (reg.RegOpenKeyExW(HKEY_LOCAL_MACHINE, k.path, 0, KEY_QUERY_VALUE | (k.view64 ? KEY_WOW64_64KEY : 0), &key) !=
      ERROR_SUCCESS)
    return false;
  reg.RegCloseKey(key);
  return true;
}

std::optional<OsOptimizeValue> ReadSavedOptimizeValue(const char* valueName) {
  return ReadValue(kQuarnProductKey, false, valueName);
}

bool OsOptimizeValueIs(const OsOptimizeValue& value, const OsOptimizeTarget& target) {
  if (target.text) {
    std::string bytes = Utf8ToUtf16LeBytes(target.text, false);
    std::vector<uint8_t> want(bytes.begin(), bytes.end());
    if (value.data == want) return true;
    want.push_back(0);
    want.push_back(0);
    return value.data == want;
  }
  const std::vector<uint8_t> want = {static_cast<uint8_t>(target.number), static_cast<uint8_t>(target.number >> 8),
                                     static_cast<uint8_t>(target.number >> 16),
                                     static_cast<uint8_t>(target.number >> 24)};
  return value.data == want;
}

std::string OsOptimizeValueText(const OsOptimizeValue& value) {
  const std::vector<uint8_t>& d = value.data;
  if (value.type == REG_DWORD && d.size() == 4) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | d[i];
    return Format("%u", n);
  }
  if (value.type == REG_SZ && d.size() % 2 == 0) {
    size_t bytes = d.size();
    // Up to the first terminator, if the text has one.
    for (size_t i = 0; i + 1 < d.size(); i += 2)
      if (d[i] == 0 && d[i + 1] == 0) {
        bytes = i;
        break;
      }
    return "\"" + Utf16LeBytesToUtf8(d.data(), bytes) + "\"";
  }
  std::string hex = "hex:";
  for (uint8_t b : d) hex += Format("%02x", b);
  return hex;
}

}  // namespace zel
