// The real machine's registry: the keys of the settings systemd keeps
// (platform/linux/systemd_os_settings.h) answered from systemd, every other
// key from the store behind. The keys of the settings have handles of their
// own, far above the store's, so a handle says which side it belongs to.
#include <map>
#include <mutex>

#include "platform/errors.h"
#include "platform/linux/systemd_os_settings.h"
#include "platform/text.h"

namespace zel::linuxbackend {

using namespace zel::platform;

namespace {

constexpr HKEY kFirstSettingHandle = 0x7F000000;

class OsSettingsRegistry final : public Registry {
 public:
  OsSettingsRegistry(std::unique_ptr<Registry> store, std::shared_ptr<const SystemdOsSettings> settings)
      : store_(std::move(store)), settings_(std::move(settings)) {}

  LSTATUS RegOpenKeyExW(HKEY root, const std::string& subKey, uint32_t options, uint32_t sam,
                        HKEY* result) override {
    OsSetting setting = SettingAt(root, subKey);
    if (setting == OsSetting::None) {
      if (Mine(root)) return ERROR_FILE_NOT_FOUND;  // the settings' keys have no subkeys
      return store_->RegOpenKeyExW(root, subKey, options, sam, result);
    }
    if (!result) return ERROR_INVALID_PARAMETER;
    if (!settings_->Exists(setting)) return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(setting, sam);
    return ERROR_SUCCESS;
  }

  LSTATUS RegCreateKeyExW(HKEY root, const std::string& subKey, uint32_t options, uint32_t sam, HKEY* result,
                          uint32_t* disposition) override {
    OsSetting setting = SettingAt(root, subKey);
    if (setting == OsSetting::None) {
      // No key is made below a setting's key, nor one that is not installed.
      if (Mine(root)) return ERROR_ACCESS_DENIED;
      return store_->RegCreateKeyExW(root, subKey, options, sam, result, disposition);
    }
    if (!result) return ERROR_INVALID_PARAMETER;
    if (!settings_->Exists(setting)) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(setting, sam);
    return ERROR_SUCCESS;
  }

  LSTATUS RegQueryValueExW(HKEY key, const std::string& valueName, uint32_t* type, uint8_t* data,
                           uint32_t* dataSize) override {
    if (!Mine(key)) return store_->RegQueryValueExW(key, valueName, type, data, dataSize);
    Open open;
    if (!Lookup(key, &open)) return ERROR_INVALID_HANDLE;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    if (!EqualsNoCaseAscii(valueName, SystemdOsSettings::ValueNameOf(open.setting))) return ERROR_FILE_NOT_FOUND;
    std::optional<uint32_t> value = settings_->Read(open.setting);
    if (!value) return ERROR_FILE_NOT_FOUND;
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(*value >> (8 * i));
    return AnswerValueQuery(REG_DWORD, bytes, type, data, dataSize);
  }

  LSTATUS RegSetValueExW(HKEY key, const std::string& valueName, uint32_t type, const uint8_t* data,
                         uint32_t dataSize) override {
    if (!Mine(key)) return store_->RegSetValueExW(key, valueName, type, data, dataSize);
    Open open;
    if (!Lookup(key, &open)) return ERROR_INVALID_HANDLE;
    if (!(open.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // Only the setting's own value, and only as the number it is.
    if (!EqualsNoCaseAscii(valueName, SystemdOsSettings::ValueNameOf(open.setting))) return ERROR_ACCESS_DENIED;
    if (type != REG_DWORD || dataSize != 4 || !data) return ERROR_INVALID_PARAMETER;
    const uint32_t value = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                           (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    return settings_->Write(open.setting, value) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }

  LSTATUS RegDeleteValueW(HKEY key, const std::string& valueName) override {
    if (!Mine(key)) return store_->RegDeleteValueW(key, valueName);
    return ERROR_ACCESS_DENIED;
  }

  LSTATUS RegDeleteKeyExW(HKEY root, const std::string& subKey, uint32_t sam) override {
    if (Mine(root) || SettingAt(root, subKey) != OsSetting::None) return ERROR_ACCESS_DENIED;
    return store_->RegDeleteKeyExW(root, subKey, sam);
  }

  LSTATUS RegEnumKeyExW(HKEY key, uint32_t index, std::string* name) override {
    if (!Mine(key)) return store_->RegEnumKeyExW(key, index, name);
    Open open;
    return Lookup(key, &open) ? ERROR_NO_MORE_ITEMS : ERROR_INVALID_HANDLE;
  }

  LSTATUS RegCloseKey(HKEY key) override {
    if (!Mine(key)) return store_->RegCloseKey(key);
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  }

 private:
  struct Open {
    OsSetting setting = OsSetting::None;
    uint32_t access = 0;
  };

  // Below the predefined roots (HKEY_LOCAL_MACHINE is 0x80000002).
  static bool Mine(HKEY key) { return key >= kFirstSettingHandle && key < 0x80000000u; }

  // The setting a key names: only a path from the root of the machine.
  static OsSetting SettingAt(HKEY root, const std::string& subKey) {
    return root == HKEY_LOCAL_MACHINE ? SystemdOsSettings::SettingOfKey(subKey) : OsSetting::None;
  }

  HKEY NewHandle(OsSetting setting, uint32_t access) {
    std::lock_guard<std::mutex> lock(mutex_);
    HKEY id = next_++;
    open_[id] = Open{setting, access};
    return id;
  }

  bool Lookup(HKEY key, Open* open) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(key);
    if (it == open_.end()) return false;
    *open = it->second;
    return true;
  }

  std::unique_ptr<Registry> store_;
  std::shared_ptr<const SystemdOsSettings> settings_;
  std::mutex mutex_;
  std::map<HKEY, Open> open_;
  HKEY next_ = kFirstSettingHandle;
};

}  // namespace

std::unique_ptr<Registry> MakeOsSettingsRegistry(std::unique_ptr<Registry> store,
                                                 std::shared_ptr<const SystemdOsSettings> settings) {
  return std::make_unique<OsSettingsRegistry>(std::move(store), std::move(settings));
}

}  // namespace zel::linuxbackend
