// The scheduled-TRIM values of one drive as the tray program uses them: which
// drives take part (the maker's drives whose subkey exists and opens with
// full access; the subkey is never created here), the due rule, and the
// values a check, a TRIM, a cancel and a postponement write.
#pragma once

#include <cstdint>
#include <string>

#include "device/drive_record.h"
#include "platform/registry.h"

namespace zel {

// Due when now > last + interval, strictly: at exactly one interval after
// the last TRIM the drive is not due yet. The interval is added as an
// unsigned 32-bit number to the signed 64-bit time; a last time so far in
// the future that the sum would not fit is never due.
bool IsScheduledTrimDue(int64_t now, int64_t lastTime, uint32_t interval);

// A drive's subkey, held open while the tray program looks at the drive.
class TrayDriveKey {
 public:
  // Opens the subkey of a maker's drive with full access; a drive of another
  // maker, or one without a subkey (or one that does not open), takes no part.
  explicit TrayDriveKey(const PhysicalDriveRecord& record);
  ~TrayDriveKey();
  TrayDriveKey(const TrayDriveKey&) = delete;
  TrayDriveKey& operator=(const TrayDriveKey&) = delete;

  bool TakesPart() const { return key_ != 0; }
  const std::string& Subkey() const { return subkey_; }

  // ScheduledTrimEnable is 1.
  bool ScheduleEnabled() const;
  // The due rule with ScheduledTrimInterval and ScheduledTrimLastTime, both
  // 0 when absent (so a newly enabled drive is due at once).
  bool Due(int64_t now) const;

  // After the drive's TRIM: ScheduledTrimTimes + 1, then
  // ScheduledTrimLastTime = now.
  void RecordTrim(int64_t now) const;
  // A check that found the drive not due: ScheduleCheckWoTrim + 1, then
  // CurrentTime = now.
  void RecordCheckWithoutTrim(int64_t now) const;
  // Cancel: ScheduledTrimLastTime = now.
  void RecordCancel(int64_t now) const;
  // Postpone by `hours`: PostponeTime = hours (8 bytes), then
  // ScheduledTrimLastTime = now + hours x 3600.
  void RecordPostpone(int64_t now, int32_t hours) const;

 private:
  std::string subkey_;
  platform::HKEY key_ = 0;
};

}  // namespace zel
