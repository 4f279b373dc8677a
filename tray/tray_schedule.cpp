#include "tray/tray_schedule.h"

#include <limits>

#include "optimize/quarn_registry.h"
#include "platform/platform.h"

namespace zel {

using namespace zel::platform;

bool IsScheduledTrimDue(int64_t now, int64_t lastTime, uint32_t interval) {
  if (lastTime > std::numeric_limits<int64_t>::max() - static_cast<int64_t>(interval)) return false;
  return now > lastTime + static_cast<int64_t>(interval);
}

TrayDriveKey::TrayDriveKey(const PhysicalDriveRecord& record) {
  if (!IsQuarnDrive(record)) return;
  subkey_ = DriveSubkey(record);
  EnableRestorePrivilege();
  HKEY key = 0;
  if (Current().Reg().RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey_, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS)
    key_ = key;
}

TrayDriveKey::~TrayDriveKey() {
  if (key_) Current().Reg().RegCloseKey(key_);
}

bool TrayDriveKey::ScheduleEnabled() const {
  return TakesPart() && ReadQuarnDword(subkey_, kScheduledTrimEnableValue, 0) == 1;
}

bool TrayDriveKey::Due(int64_t now) const {
  const uint32_t interval = ReadQuarnDword(subkey_, kScheduledTrimIntervalValue, 0);
  const int64_t last = ReadQuarnQword(subkey_, kScheduledTrimLastTimeValue, 0);
  return IsScheduledTrimDue(now, last, interval);
}

void TrayDriveKey::RecordTrim(int64_t now) const {
  WriteQuarnDword(subkey_, kScheduledTrimTimesValue, ReadQuarnDword(subkey_, kScheduledTrimTimesValue, 0) + 1);
  WriteQuarnQword(subkey_, kScheduledTrimLastTimeValue, now);
}

void TrayDriveKey::RecordCheckWithoutTrim(int64_t now) const {
  WriteQuarnDword(subkey_, kScheduleCheckWoTrimValue, ReadQuarnDword(subkey_, kScheduleCheckWoTrimValue, 0) + 1);
  WriteQuarnQword(subkey_, kCurrentTimeValue, now);
}

void TrayDriveKey::RecordCancel(int64_t now) const { WriteQuarnQword(subkey_, kScheduledTrimLastTimeValue, now); }

void TrayDriveKey::RecordPostpone(int64_t now, int32_t hours) const {
  WriteQuarnQword(subkey_, kPostponeTimeValue, hours);
  WriteQuarnQword(subkey_, kScheduledTrimLastTimeValue, now + static_cast<int64_t>(hours) * 3600);
}

}  // namespace zel
