#include "app/launch/download_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOption = "--download-dir";

// The user a root process works for (PKEXEC_UID, else SUDO_UID); false when
// the process is not root or names no user other than root.
bool UserWeWorkFor(uid_t* uid) {
  if (::geteuid() != 0) return false;
  for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
    const char* text = std::getenv(name);
    if (!text || !*text) continue;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] < '0' || text[0] > '9' || value == 0 ||
        value >= 0xFFFFFFFFul)
      continue;
    *uid = static_cast<uid_t>(value);
    return true;
  }
  return false;
}

// Gives a folder the program just created to the user it works for, when
// that user owns the folder it was created in.
void HandOver(const fs::path& created) {
  uid_t uid = 0;
  if (!UserWeWorkFor(&uid)) return;
  struct stat parent{};
  if (::stat(created.parent_path().c_str(), &parent) != 0 || parent.st_uid != uid) return;
  // lchown: the folder itself, never what a link put in its place points to.
  if (::lchown(created.c_str(), uid, parent.st_gid) != 0) return;
}

}  // namespace

std::string TakeDownloadDir(std::vector<std::string>& args, std::string* dir) {
  dir->clear();
  const std::string prefix = std::string(kOption) + "=";
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == kOption) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return "--download-dir needs a folder";
      *dir = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return std::string();
    }
    if (args[i].rfind(prefix, 0) == 0) {
      *dir = args[i].substr(prefix.size());
      args.erase(args.begin() + static_cast<long>(i));
      if (dir->empty()) return "--download-dir needs a folder";
      return std::string();
    }
  }
  return std::string();
}

std::string EnterDownloadDir(const std::string& dir) {
  std::error_code ec;
  const fs::path folder = fs::absolute(dir, ec);
  if (ec) return "--download-dir " + dir + ": " + ec.message();
  const fs::file_status status = fs::status(folder, ec);
  if (status.type() == fs::file_type::not_found) {
    if (!fs::is_directory(folder.parent_path(), ec))
      return "--download-dir " + dir + ": its parent folder " + folder.parent_path().string() +
             " does not exist";
    if (!fs::create_directory(folder, ec)) return "--download-dir " + dir + ": " + ec.message();
    ::chmod(folder.c_str(), 0755);
    HandOver(folder);
  } else if (status.type() != fs::file_type::directory) {
    return "--download-dir " + dir + ": not a folder";
  }

  if (::chdir(folder.c_str()) != 0)
    return "--download-dir " + dir + ": " + std::strerror(errno);
  return std::string();
}

}  // namespace zel
