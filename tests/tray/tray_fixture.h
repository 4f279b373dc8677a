// The fixture of the tray program's tests: a simulated machine with two of
// the maker's drives whose schedules a test sets, one of another maker and
// one of the maker without settings; the dialog with a scripted shell; and
// reading the stored values back as bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog/scripted_shell.h"
#include "device/ata_command.h"
#include "optimize/quarn_registry.h"
#include "platform/sim/sim_registry.h"
#include "support/sim_fixture.h"
#include "tray/zelvane_sys_tray_dlg.h"

namespace zel::test {

// The product key as the store keeps it for a 32-bit program.
inline constexpr const char* kStoredProductKey = "SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane";
// The machine's clock: 2026-12-11T12:00:00Z.
inline constexpr int64_t kNow = 1796990400;

class TrayTest : public SimTest {
 protected:
  // Disk 0 and 1: the maker's, with volumes C: and D: (a small fill each);
  // disk 2: another maker's; disk 3: the maker's, never given settings.
  static std::string MachineWith(const std::string& extra) {
    return R"({"clock": {"time": "2026-12-11T12:00:00Z"},
      "drives": [{"index": 0, "model": "QUARN SSD KD785 512GB", "serial": "A0"},
                 {"index": 1, "model": "QUARN SSD K986 256GB", "serial": "A1"},
                 {"index": 2, "model": "OTHERCO SSD 860 500GB", "serial": "B2"},
                 {"index": 3, "model": "QUARN SSD KD755 480GB", "serial": "A3"}],
      "volumes": [{"letter": "C", "disk": 0, "size": 107374182400, "free": 8589934592},
                  {"letter": "D", "disk": 1, "size": 107374182400, "free": 8589934592},
                  {"letter": "E", "disk": 2, "size": 107374182400, "free": 8589934592}])" +
           extra + "}";
  }
  std::string MachineJson() const override { return MachineWith(""); }

  PhysicalDriveTable Drives() {
    ATACommand ata;
    PhysicalDriveTable table;
    ata.UpdatePhysicalDrivesInfo(table);
    return table;
  }
  // The subkey of disk `disk` as the programs name it, and as it is stored.
  std::string Subkey(int disk) {
    for (const PhysicalDriveRecord& r : Drives())
      if (r.PhysicalDriveIndex == disk) return DriveSubkey(r);
    ADD_FAILURE() << "no disk " << disk;
    return std::string();
  }
  std::string StoredSubkey(int disk) {
    std::string key = Subkey(disk);
    return std::string(kStoredProductKey) + key.substr(std::string(kQuarnProductKey).size());
  }
  // A schedule as the desktop program saves it, plus a last-TRIM time when given.
  void Schedule(int disk, uint32_t enable, uint32_t intervalSeconds, std::optional<int64_t> lastTime = {}) {
    const std::string key = Subkey(disk);
    WriteQuarnDword(key, kScheduledTrimEnableValue, enable);
    WriteQuarnDword(key, kScheduledTrimIntervalValue, intervalSeconds);
    if (lastTime) WriteQuarnQword(key, kScheduledTrimLastTimeValue, *lastTime);
  }
  std::optional<std::vector<uint8_t>> Stored(const std::string& key, const std::string& name) {
    auto v = sim::RegistryOf(Machine()).Find(key, name);
    if (!v) return std::nullopt;
    return v->data;
  }
  std::optional<std::vector<uint8_t>> DriveValue(int disk, const std::string& name) {
    return Stored(StoredSubkey(disk), name);
  }
  std::optional<std::vector<uint8_t>> ProductValue(const std::string& name) {
    return Stored(kStoredProductKey, name);
  }

  ScriptedShell shell;
};

// Little-endian bytes of a 32-bit and a 64-bit value, for stating expected
// stored values.
inline std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline std::vector<uint8_t> Le64(int64_t value) {
  uint64_t v = static_cast<uint64_t>(value);
  std::vector<uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

}  // namespace zel::test
