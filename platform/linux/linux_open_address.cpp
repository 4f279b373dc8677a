#include "platform/linux/linux_open_address.h"

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace zel::linuxbackend {
namespace {

// The folders the opener is looked for in, and its PATH, when it runs as
// another user: the system's own, not whatever the caller's PATH says.
constexpr const char* kOpenerPath = "/usr/local/bin:/usr/bin:/bin";

// A user id as PKEXEC_UID and SUDO_UID carry it: plain decimal, not root.
bool ParseUserId(const char* text, uid_t* uid) {
  if (!text || !*text) return false;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // (uid_t)-1 means "no user" to the system calls.
    if (value >= 0xFFFFFFFFull) return false;
  }
  if (value == 0) return false;
  *uid = static_cast<uid_t>(value);
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::string FindOpener() {
  std::string folders = kOpenerPath;
  size_t start = 0;
  while (start <= folders.size()) {
    size_t colon = folders.find(':', start);
    std::string candidate = folders.substr(start, colon - start) + "/xdg-open";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::string();
}

bool WaitForSuccess(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OpenAsThisUser(std::string address) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  return WaitForSuccess(pid);
}

// Everything the child needs is prepared before the fork: after it, in a
// process that may have other threads, only system calls follow.
bool OpenAsUser(std::string address, uid_t uid) {
  std::vector<char> text(16384);
  passwd entry{};
  passwd* user = nullptr;
  if (::getpwuid_r(uid, &entry, text.data(), text.size(), &user) != 0 || !user) return false;
  const gid_t gid = user->pw_gid;
  const std::string name = user->pw_name;
  const std::string home = user->pw_dir;

  int count = 32;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (::getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (::getgrouplist(name.c_str(), gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<size_t>(count));

  std::string program = FindOpener();
  if (program.empty()) return false;

  std::vector<std::string> env = {"HOME=" + home, "USER=" + name, "LOGNAME=" + name,
                                  std::string("PATH=") + kOpenerPath};
  for (const char* keep : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LANG", "LC_ALL", "LC_MESSAGES"})
    if (const char* value = std::getenv(keep)) env.push_back(std::string(keep) + "=" + value);
  const std::string runtime = "/run/user/" + std::to_string(uid);
  if (IsFolder(runtime)) {
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    if (Exists(runtime + "/bus")) env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string opener = "xdg-open";
  char* argv[] = {opener.data(), address.data(), nullptr};

  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Groups first, then the group, then the user: once the user is dropped
    // the others can no longer be changed. Any failure ends the child before
    // anything runs with root's rights.
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
        ::getuid() != uid || ::geteuid() != uid || ::setuid(0) == 0)
      ::_exit(126);
    if (::chdir(home.c_str()) != 0 && ::chdir("/") != 0) ::_exit(126);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  return WaitForSuccess(pid);
}

}  // namespace

OpenerUser ChooseOpenerUser(uid_t effectiveUid, const char* pkexecUid, const char* sudoUid) {
  OpenerUser who;
  if (effectiveUid != 0) {
    who.allowed = true;
    return who;
  }
  uid_t uid = 0;
  if (ParseUserId(pkexecUid, &uid) || ParseUserId(sudoUid, &uid)) {
    who.allowed = true;
    who.switchUser = true;
    who.uid = uid;
  }
  return who;
}

bool OpenAddressWithDesktop(const std::string& address) {
  if (address.empty() || address[0] == '-') return false;
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7F) return false;
  const OpenerUser who =
      ChooseOpenerUser(::geteuid(), std::getenv("PKEXEC_UID"), std::getenv("SUDO_UID"));
  if (!who.allowed) return false;
  return who.switchUser ? OpenAsUser(address, who.uid) : OpenAsThisUser(address);
}

}  // namespace zel::linuxbackend
