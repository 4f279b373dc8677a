// zelvane optimize basic|advance|restore|--list [--json]: the OS
// optimization, as the System Optimization page's Apply and Restore do it.
// `basic` and `advance` save the current values into the product key and
// apply the level; `restore` writes the saved copies back; `--list` shows
// every setting, whether this machine has it, its value now and its saved
// copy. After Apply or Restore the command reads the settings again and
// names each one that did not take the value it was given (exit 1), since
// the operations themselves do not report their registry failures.
// Exit 0 done, 1 a setting did not change, 2 could not run.
#include <unistd.h>

#include <string>
#include <vector>

#include "app/strings.h"
#include "cli/cli.h"
#include "cli/output.h"
#include "optimize/os_optimize.h"

namespace zel::cli {

namespace {

constexpr int kStringRestoreDone = 292;  // "Restore OS Optimization items is done."
constexpr int kStringApplyDone = 293;    // "Apply OS Optimization is done."

// A value for JSON: a number for a DWORD, the text of a string, else its
// bytes in hex; null when there is none.
Json JsonValue(const std::optional<OsOptimizeValue>& value) {
  if (!value) return nullptr;
  if (value->type == platform::REG_DWORD && value->data.size() == 4) {
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | value->data[i];
    return n;
  }
  std::string text = OsOptimizeValueText(*value);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

int List(const Context& ctx) {
  if (ctx.json) {
    Json settings = Json::array();
    for (const OsOptimizeKey& key : OsOptimizeKeys())
      for (const char* name : key.values) {
        std::optional<OsOptimizeValue> now = ReadOsOptimizeSetting(key, name);
        Json s = Json::object();
        s["key"] = key.shortName;
        s["path"] = key.path;
        s["value"] = name;
        s["exists"] = now.has_value();
        s["current"] = JsonValue(now);
        s["saved"] = JsonValue(ReadSavedOptimizeValue(name));
        settings.push_back(s);
      }
    Json doc = Json::object();
    doc["settings"] = settings;
    PrintJson(ctx, doc);
    return kExitOk;
  }
  TextTable table;
  table.AddColumn("Key");
  table.AddColumn("Value");
  table.AddColumn("Here");
  table.AddColumn("Now");
  table.AddColumn("Saved");
  for (const OsOptimizeKey& key : OsOptimizeKeys())
    for (const char* name : key.values) {
      std::optional<OsOptimizeValue> now = ReadOsOptimizeSetting(key, name);
      std::optional<OsOptimizeValue> saved = ReadSavedOptimizeValue(name);
      table.AddRow({key.shortName, name, now ? "yes" : "no", now ? OsOptimizeValueText(*now) : "-",
                    saved ? OsOptimizeValueText(*saved) : "-"});
    }
  PrintText(ctx, table.Render());
  return kExitOk;
}

std::string Where(const char* keyPath, const char* valueName) {
  return std::string(keyPath) + "\\" + valueName;
}

// The settings that exist and do not hold what Apply wrote.
std::vector<std::string> NotApplied(int32_t level) {
  std::vector<std::string> missed;
  for (const OsOptimizeTarget& t : OsOptimizeTargets(level)) {
    OsOptimizeKey key{"", t.keyPath, t.view64, t.text != nullptr, {}};
    std::optional<OsOptimizeValue> now = ReadOsOptimizeSetting(key, t.valueName);
    if (now && !OsOptimizeValueIs(*now, t)) missed.push_back(Where(t.keyPath, t.valueName));
  }
  return missed;
}

struct Copy {
  const OsOptimizeKey* key;
  const char* name;
  OsOptimizeValue saved;
};

// The saved copies Restore is about to write into keys that exist.
std::vector<Copy> RestorableCopies() {
  std::vector<Copy> copies;
  for (const OsOptimizeKey& key : OsOptimizeKeys())
    for (const char* name : key.values) {
      std::optional<OsOptimizeValue> saved = ReadSavedOptimizeValue(name);
      if (!saved) continue;
      // A key that is not there takes nothing; Restore passes it over.
      if (!ReadOsOptimizeSetting(key, name) && !OsOptimizeKeyExists(key)) continue;
      copies.push_back({&key, name, *saved});
    }
  return copies;
}

}  // namespace

int RunOptimize(Context& ctx) {
  const char* usage = " (optimize basic|advance|restore|--list [--json])";
  std::vector<std::string> words;
  bool list = false;
  for (const std::string& arg : ctx.args) {
    if (arg == "--list") list = true;
    else if (!arg.empty() && arg[0] == '-') {
      Error(ctx, "optimize: unknown option \"" + arg + "\"" + usage);
      return kExitCannotRun;
    } else {
      words.push_back(arg);
    }
  }
  if (list) {
    if (!words.empty()) {
      Error(ctx, std::string("optimize: --list takes no other argument") + usage);
      return kExitCannotRun;
    }
    return List(ctx);
  }
  if (words.size() != 1 || (words[0] != "basic" && words[0] != "advance" && words[0] != "restore")) {
    Error(ctx, std::string("optimize: expected basic, advance, restore or --list") + usage);
    return kExitCannotRun;
  }
  // The settings belong to the whole machine (systemd units on Linux).
  if (!ctx.simulated && ::geteuid() != 0) {
    Error(ctx, "optimize: needs root to change the system's settings; nothing was changed");
    return kExitCannotRun;
  }
  const std::string action = words[0];
  std::vector<std::string> missed;
  int stringId = kStringApplyDone;
  if (action == "restore") {
    std::vector<Copy> copies = RestorableCopies();
    RestorePreviousOptimizeValue(0);
    for (const Copy& c : copies) {
      std::optional<OsOptimizeValue> now = ReadOsOptimizeSetting(*c.key, c.name);
      if (!now || now->data != c.saved.data) missed.push_back(Where(c.key->path, c.name));
    }
    stringId = kStringRestoreDone;
  } else {
    const int32_t level = action == "basic" ? kOptimizeBasic : kOptimizeAdvance;
    StorePreviousOptimizeValue();
    ApplyOptimizeValue(level);
    missed = NotApplied(level);
  }
  if (ctx.json) {
    Json doc = Json::object();
    doc["action"] = action;
    doc["notChanged"] = missed;
    PrintJson(ctx, doc);
  } else {
    PrintText(ctx, LoadStringText(stringId) + "\n");
  }
  for (const std::string& m : missed) Error(ctx, "optimize: " + m + " did not take its value");
  return missed.empty() ? kExitOk : kExitFailed;
}

}  // namespace zel::cli
