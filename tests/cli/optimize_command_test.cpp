// zelvane optimize: Advance then Restore across two runs (the registry
// carried from one to the next), the settings listed with their saved
// copies, a setting that does not take its value, and bad usage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_runner.h"

namespace zel {
namespace {

constexpr const char* kDefrag = "SOFTWARE\\Microsoft\\Dfrg\\BootOptimizeFunction";
constexpr const char* kPrefetch =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters";
constexpr const char* kPower = "SYSTEM\\CurrentControlSet\\Control\\Power";
constexpr const char* kProduct = "SOFTWARE\\WOW6432Node\\Quarn\\SSDZelvane";

class OptimizeCommandTest : public test::CliTest {
 protected:
  // A machine whose registry starts as `keys` and is written to reg.json
  // when the run ends.
  void Machine(const nlohmann::json& keys, bool admin = true) {
    nlohmann::json m = {{"program", {{"path", Dir() + "/zelvane"}}},
                        {"registry", {{"file", "reg.json"}, {"admin", admin}, {"keys", keys}}}};
    test::WriteFile(Dir() + "/machine.json", m.dump());
  }
  nlohmann::json Keys() { return nlohmann::json::parse(test::ReadFile(Dir() + "/reg.json"))["keys"]; }
  static nlohmann::json Windows() {
    return {{kDefrag, {{"OptimizeComplete", "No"}, {"Enable", "Y"}}},
            {kPrefetch, {{"EnablePrefetcher", 3}, {"EnableSuperfetch", 3}}},
            {kPower, {{"HibernateEnabled", 1}}}};
  }
};

TEST_F(OptimizeCommandTest, AdvanceThenRestoreInTwoRuns) {
  Machine(Windows());
  test::CliResult r = Run({"optimize", "advance"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Apply OS Optimization is done.\n");
  nlohmann::json keys = Keys();
  EXPECT_EQ(keys[kDefrag]["OptimizeComplete"], (nlohmann::json{{"type", "REG_SZ"}, {"bytes", "59 00 65 00 73 00"}}));
  EXPECT_EQ(keys[kPrefetch]["EnablePrefetcher"]["data"], 0);
  EXPECT_EQ(keys[kPower]["HibernateEnabled"]["data"], 0);
  EXPECT_EQ(keys[kProduct]["EnablePrefetcher"]["data"], 3);
  EXPECT_EQ(keys[kProduct]["HibernateEnabled"]["data"], 1);

  // The next run starts from what the first one left.
  Machine(keys);
  r = Run({"optimize", "--list", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json listed = nlohmann::json::parse(r.out)["settings"];
  ASSERT_EQ(listed.size(), 15u);
  EXPECT_EQ(listed[1], (nlohmann::json{{"key", "Search"},
                                       {"path", "SYSTEM\\CurrentControlSet\\services\\WSearch"},
                                       {"value", "Start"},
                                       {"exists", false},
                                       {"current", nullptr},
                                       {"saved", nullptr}}));
  EXPECT_EQ(listed[7]["value"], "EnablePrefetcher");
  EXPECT_EQ(listed[7]["current"], 0);
  EXPECT_EQ(listed[7]["saved"], 3);
  EXPECT_EQ(listed[13]["current"], "Yes");
  EXPECT_EQ(listed[13]["saved"], "No");

  r = Run({"optimize", "restore"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Restore OS Optimization items is done.\n");
  keys = Keys();
  EXPECT_EQ(keys[kPrefetch]["EnablePrefetcher"]["data"], 3);
  EXPECT_EQ(keys[kPower]["HibernateEnabled"]["data"], 1);
  EXPECT_EQ(keys[kDefrag]["Enable"]["data"], "Y");
}

TEST_F(OptimizeCommandTest, ASettingThatDoesNotTakeItsValueIsNamedAndFails) {
  Machine(Windows(), /*admin=*/false);
  test::CliResult r = Run({"optimize", "basic"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zelvane: optimize: " + std::string(kPrefetch) + "\\EnablePrefetcher did not take its value"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(std::string(kDefrag) + "\\OptimizeComplete"), std::string::npos) << r.err;
}

TEST_F(OptimizeCommandTest, BadUsageChangesNothing) {
  for (std::vector<std::string> args : {std::vector<std::string>{"optimize"},
                                        {"optimize", "fast"},
                                        {"optimize", "basic", "advance"},
                                        {"optimize", "--list", "basic"},
                                        {"optimize", "--now"}}) {
    Machine(Windows());
    test::CliResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(Keys()[kPrefetch]["EnablePrefetcher"]["data"], 3) << args.back();
    EXPECT_FALSE(Keys().contains(kProduct)) << args.back();
  }
}

}  // namespace
}  // namespace zel
