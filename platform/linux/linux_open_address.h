// Opening an address (or a downloaded file) with the desktop's opener on
// Linux: `xdg-open` with the address as its one argument, never through a
// shell, and never as root. The window runs as root (through pkexec), so the
// opener is started as the user who asked for root: the user pkexec names in
// PKEXEC_UID, else the one sudo names in SUDO_UID. A root process that names
// no such user opens nothing.
#pragma once

#include <sys/types.h>

#include <string>

namespace zel::linuxbackend {

// Whom the opener runs as, decided from the process's effective user and the
// PKEXEC_UID and SUDO_UID values (null when unset).
struct OpenerUser {
  bool allowed = false;     // false: nothing may be opened
  bool switchUser = false;  // true: run the opener as `uid`
  uid_t uid = 0;
};
// A non-root process opens as itself. A root process opens as the user of
// PKEXEC_UID, else of SUDO_UID: a plain decimal number other than 0; a value
// that is anything else is passed over.
OpenerUser ChooseOpenerUser(uid_t effectiveUid, const char* pkexecUid, const char* sudoUid);

// Runs `xdg-open ADDRESS` as ChooseOpenerUser says, waits for it and returns
// whether it succeeded. An address that starts with "-" or holds a control
// character is refused, so it can never be taken for an option or split into
// lines. As another user, the opener gets that user's groups, HOME, USER,
// LOGNAME, and the session's runtime folder and bus when they exist; the
// display variables pass through.
bool OpenAddressWithDesktop(const std::string& address);

}  // namespace zel::linuxbackend
