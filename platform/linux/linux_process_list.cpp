// The running processes of the real machine, from procfs, and the
// single-instance lock: an exclusive flock on "<name>.lock" in the folder of
// the shared settings store. The lock goes with the process however it
// ends, so a crashed run never blocks the next one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/errors.h"
#include "platform/linux/errors_linux.h"
#include "platform/linux/linux_machine.h"
#include "platform/linux/registry_store.h"

namespace zel::linuxbackend {

using namespace zel::platform;

namespace {

bool AllDigits(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// The executable's file name of a process: the name of what /proc/PID/exe
// points to; for a process whose link cannot be read (a kernel thread,
// another user's process without the right to look), the name the kernel
// keeps in /proc/PID/comm.
std::string ExeFileOf(const HostFiles& files, const std::string& pid) {
  char target[PATH_MAX];
  const std::string link = files.Path("/proc/" + pid + "/exe");
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::string path(target, static_cast<size_t>(n));
    // A program replaced while it runs is shown "(deleted)".
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      path.resize(path.size() - deleted.size());
    return BaseName(path);
  }
  return files.Attribute("/proc/" + pid + "/comm");
}

// Makes a folder and its missing parents (0755, as the settings store makes
// its folder); true when the folder is there.
bool MakeFolders(const std::string& folder) {
  struct stat st = {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t at = folder.rfind('/');
  if (at != std::string::npos && at > 0 && !MakeFolders(folder.substr(0, at))) return false;
  return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

class LinuxProcessList final : public ProcessList {
 public:
  LinuxProcessList(std::shared_ptr<LinuxMachine> machine, std::string lockFolder)
      : machine_(std::move(machine)), lockFolder_(std::move(lockFolder)) {}
  ~LinuxProcessList() override {
    for (int fd : held_) ::close(fd);
  }

  bool SnapshotProcesses(std::vector<ProcessEntry>* processes) override {
    const HostFiles& files = machine_->Files();
    if (!files.IsDirectory("/proc")) return FailWith(ERROR_NOT_SUPPORTED);
    processes->clear();
    for (const std::string& name : files.List("/proc")) {
      if (!AllDigits(name) || name.size() > 10) continue;
      unsigned long long pid = std::stoull(name);
      if (pid > 0xFFFFFFFFull) continue;
      std::string exe = ExeFileOf(files, name);
      // A process that ended while the list was read has no name any more.
      if (exe.empty()) continue;
      processes->push_back({static_cast<uint32_t>(pid), exe});
    }
    SetLastError(ERROR_SUCCESS);
    return true;
  }

  uint32_t GetCurrentProcessId() override { return static_cast<uint32_t>(::getpid()); }

  std::intptr_t LockProgramInstance(const std::string& name) override {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      SetLastError(ERROR_INVALID_NAME);
      return 0;
    }
    if (!MakeFolders(lockFolder_)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    // The lock file itself is never reached through a link.
    const std::string path = lockFolder_ + "/" + name + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      SetLastError(error == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ErrorFromErrno(error));
      return 0;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    held_.push_back(fd);
    SetLastError(ERROR_SUCCESS);
    return static_cast<std::intptr_t>(fd) + 1;
  }

 private:
  std::shared_ptr<LinuxMachine> machine_;
  std::string lockFolder_;
  std::mutex mutex_;
  std::vector<int> held_;
};

}  // namespace

std::unique_ptr<ProcessList> MakeLinuxProcessList(std::shared_ptr<LinuxMachine> machine) {
  const std::string& store = machine->Options().registryPath;
  std::string folder = DirName(store.empty() ? DefaultRegistryDatabasePath() : store);
  return std::make_unique<LinuxProcessList>(std::move(machine), std::move(folder));
}

}  // namespace zel::linuxbackend
