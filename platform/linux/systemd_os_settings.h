// The OS-optimization settings that have a meaning on Linux, kept by systemd
// and presented under the key and value names the system uses for them:
//
//   SYSTEM\CurrentControlSet\Control\FileSystem  DisableDeleteNotification
//       0 while the periodic TRIM timer (fstrim.timer) is enabled, else 1;
//       writing 0 enables it, anything else disables it.
//   SYSTEM\CurrentControlSet\Control\Power  HibernateEnabled
//       1 while hibernation is allowed (hibernate.target not masked), else 0;
//       writing 0 masks hibernate.target and hybrid-sleep.target, anything
//       else unmasks them.
//   SYSTEM\CurrentControlSet\services\WSearch  Start
//       2 while the file-indexing timer (plocate-updatedb.timer, or
//       updatedb.timer where that is the one installed) is enabled, else 4;
//       writing 2 (or 0, 1: started with the system) enables it, anything
//       else disables it.
//
// A key exists only while its unit is installed; every other value of these
// keys, and every other operating-system key, is absent. The values are
// REG_DWORD. Units are changed with `systemctl` as an argument vector; on a
// running systemd an enabled timer is started and a disabled one stopped, so
// the change takes effect now and not only at the next start. With
// `--root=DIR` (tests, images) only the unit files of DIR change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/systemd.h"
#include "platform/registry.h"

namespace zel::linuxbackend {

enum class OsSetting { None, DeleteNotification, Hibernate, Search };

class SystemdOsSettings {
 public:
  // `offline`: systemctl works on unit files only (it has --root), so units
  // are never started or stopped.
  SystemdOsSettings(Systemctl systemctl, bool offline);

  // The setting a key path stands for (any case, "\\" separated); None for
  // any other key.
  static OsSetting SettingOfKey(const std::string& keyPath);
  // Its one value's name: "DisableDeleteNotification", "HibernateEnabled", "Start".
  static const char* ValueNameOf(OsSetting setting);

  // Whether the setting's unit is installed.
  bool Exists(OsSetting setting) const;
  // The value now; none when the unit is not installed.
  std::optional<uint32_t> Read(OsSetting setting) const;
  // Changes the units; false when systemctl refused.
  bool Write(OsSetting setting, uint32_t value) const;

  // The indexing timer installed here, empty when there is none.
  std::string IndexingUnit() const;
  // "net stop wsearch": stops the indexing timer. False when there is none
  // or systemctl refused.
  bool StopIndexing() const;
  // The `sc config` line: disables it.
  bool DisableIndexing() const;

  // `systemctl is-enabled UNIT` as one word ("enabled", "disabled",
  // "masked", "static", ...); empty when the unit is not installed.
  std::string UnitFileState(const std::string& unit) const;

 private:
  bool Ok(const std::string& verb, const std::string& unit) const;
  bool EnableUnit(const std::string& unit, bool enable) const;

  Systemctl systemctl_;
  bool offline_;
};

// The registry of the real machine: the three keys above answered from
// `settings`, everything else from `store`.
std::unique_ptr<platform::Registry> MakeOsSettingsRegistry(std::unique_ptr<platform::Registry> store,
                                                           std::shared_ptr<const SystemdOsSettings> settings);

}  // namespace zel::linuxbackend
