// Whom the desktop's opener runs as: never root. A root process opens as the
// user that pkexec or sudo names, or not at all.
#include "platform/linux/linux_open_address.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using linuxbackend::ChooseOpenerUser;
using linuxbackend::OpenerUser;

TEST(OpenerUser, RootOpensOnlyAsTheUserWhoAskedForRoot) {
  struct Case {
    const char* name;
    uid_t euid;
    const char* pkexec;
    const char* sudo;
    bool allowed, switchUser;
    uid_t uid;
  } cases[] = {
      {"a user opens as itself", 1000, nullptr, nullptr, true, false, 0},
      {"a user ignores the variables", 1000, "1001", "1002", true, false, 0},
      {"pkexec", 0, "1000", nullptr, true, true, 1000},
      {"pkexec before sudo", 0, "1000", "1001", true, true, 1000},
      {"sudo", 0, nullptr, "1001", true, true, 1001},
      {"a malformed pkexec value falls to sudo", 0, "1000x", "1001", true, true, 1001},
      {"root with nobody named", 0, nullptr, nullptr, false, false, 0},
      {"root named as the user", 0, "0", "0", false, false, 0},
      {"empty and signed values", 0, "", "-5", false, false, 0},
      {"the no-user id", 0, "4294967295", " 7", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenerUser who = ChooseOpenerUser(c.euid, c.pkexec, c.sudo);
    EXPECT_EQ(who.allowed, c.allowed);
    EXPECT_EQ(who.switchUser, c.switchUser);
    if (c.switchUser) {
      EXPECT_EQ(who.uid, c.uid);
    }
  }
}

TEST(OpenerUser, AddressesThatCouldBeTakenForOptionsOrLinesAreRefused) {
  for (const char* address : {"", "-e", "--help", "http://h/a\nb", "http://h/\x7f"})
    EXPECT_FALSE(linuxbackend::OpenAddressWithDesktop(address)) << address;
}

}  // namespace
}  // namespace zel
