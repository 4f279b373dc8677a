#include "platform/linux/systemd_os_settings.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace zel::linuxbackend {

using namespace zel::platform;

namespace {

constexpr const char* kTrimTimer = "fstrim.timer";
constexpr const char* kHibernateTarget = "hibernate.target";
constexpr const char* kHybridSleepTarget = "hybrid-sleep.target";
// The indexing timers, in the order they are looked for.
constexpr const char* kIndexingTimers[] = {"plocate-updatedb.timer", "updatedb.timer"};

// Every state `systemctl is-enabled` names for an installed unit.
constexpr const char* kInstalledStates[] = {"enabled", "enabled-runtime", "linked", "linked-runtime",
                                            "alias",   "masked",          "masked-runtime", "static",
                                            "indirect", "disabled",       "generated", "transient"};

bool IsEnabledState(const std::string& s) { return s == "enabled" || s == "enabled-runtime"; }
bool IsMaskedState(const std::string& s) { return s == "masked" || s == "masked-runtime"; }

// "a\\\\b\\" -> "a\\b", lower case.
std::string NormalisedKey(const std::string& path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out += (out.empty() ? "" : "\\") + path.substr(start, end - start);
    start = end + 1;
  }
  return ToLowerAscii(out);
}

}  // namespace

SystemdOsSettings::SystemdOsSettings(Systemctl systemctl, bool offline)
    : systemctl_(std::move(systemctl)), offline_(offline) {}

OsSetting SystemdOsSettings::SettingOfKey(const std::string& keyPath) {
  const std::string key = NormalisedKey(keyPath);
  if (key == "system\\currentcontrolset\\control\\filesystem") return OsSetting::DeleteNotification;
  if (key == "system\\currentcontrolset\\control\\power") return OsSetting::Hibernate;
  if (key == "system\\currentcontrolset\\services\\wsearch") return OsSetting::Search;
  return OsSetting::None;
}

const char* SystemdOsSettings::ValueNameOf(OsSetting setting) {
  switch (setting) {
    case OsSetting::DeleteNotification: return "DisableDeleteNotification";
    case OsSetting::Hibernate: return "HibernateEnabled";
    case OsSetting::Search: return "Start";
    case OsSetting::None: break;
  }
  return "";
}

std::string SystemdOsSettings::UnitFileState(const std::string& unit) const {
  CommandResult r = systemctl_.Run("is-enabled", unit);
  if (!r.started) return std::string();
  std::string word = r.output.substr(0, r.output.find('\n'));
  while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.pop_back();
  for (const char* s : kInstalledStates)
    if (word == s) return word;
  return std::string();
}

std::string SystemdOsSettings::IndexingUnit() const {
  for (const char* unit : kIndexingTimers)
    if (!UnitFileState(unit).empty()) return unit;
  return std::string();
}

bool SystemdOsSettings::Exists(OsSetting setting) const {
  switch (setting) {
    case OsSetting::DeleteNotification: return !UnitFileState(kTrimTimer).empty();
    case OsSetting::Hibernate: return !UnitFileState(kHibernateTarget).empty();
    case OsSetting::Search: return !IndexingUnit().empty();
    case OsSetting::None: break;
  }
  return false;
}

std::optional<uint32_t> SystemdOsSettings::Read(OsSetting setting) const {
  switch (setting) {
    case OsSetting::DeleteNotification: {
      const std::string state = UnitFileState(kTrimTimer);
      if (state.empty()) return std::nullopt;
      return IsEnabledState(state) ? 0u : 1u;
    }
    case OsSetting::Hibernate: {
      const std::string state = UnitFileState(kHibernateTarget);
      if (state.empty()) return std::nullopt;
      return IsMaskedState(state) ? 0u : 1u;
    }
    case OsSetting::Search: {
      const std::string unit = IndexingUnit();
      if (unit.empty()) return std::nullopt;
      return IsEnabledState(UnitFileState(unit)) ? 2u : 4u;
    }
    case OsSetting::None: break;
  }
  return std::nullopt;
}

bool SystemdOsSettings::Ok(const std::string& verb, const std::string& unit) const {
  CommandResult r = systemctl_.Run(verb, unit);
  return r.started && r.exitStatus == 0;
}

bool SystemdOsSettings::EnableUnit(const std::string& unit, bool enable) const {
  if (!Ok(enable ? "enable" : "disable", unit)) return false;
  // The timer follows at once on a running system; whether it could is not
  // part of the setting, which is the unit file's state.
  if (!offline_) Ok(enable ? "start" : "stop", unit);
  return true;
}

bool SystemdOsSettings::Write(OsSetting setting, uint32_t value) const {
  switch (setting) {
    case OsSetting::DeleteNotification:
      if (UnitFileState(kTrimTimer).empty()) return false;
      return EnableUnit(kTrimTimer, value == 0);
    case OsSetting::Hibernate: {
      if (UnitFileState(kHibernateTarget).empty()) return false;
      const char* verb = value == 0 ? "mask" : "unmask";
      bool ok = Ok(verb, kHibernateTarget);
      if (!UnitFileState(kHybridSleepTarget).empty()) ok = Ok(verb, kHybridSleepTarget) && ok;
      return ok;
    }
    case OsSetting::Search: {
      const std::string unit = IndexingUnit();
      if (unit.empty()) return false;
      return EnableUnit(unit, value <= 2);
    }
    case OsSetting::None: break;
  }
  return false;
}

bool SystemdOsSettings::StopIndexing() const {
  const std::string unit = IndexingUnit();
  return !unit.empty() && !offline_ && Ok("stop", unit);
}

bool SystemdOsSettings::DisableIndexing() const {
  const std::string unit = IndexingUnit();
  return !unit.empty() && Ok("disable", unit);
}

}  // namespace zel::linuxbackend
