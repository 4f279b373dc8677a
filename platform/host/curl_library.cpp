#include "platform/host/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace zel::host {
namespace {

// Resolves `symbol` into `*call`; false (and `*error`) when it is missing.
template <typename Call>
bool Resolve(void* handle, const std::string& name, const char* symbol, Call* call,
             std::string* error) {
  dlerror();
  void* address = dlsym(handle, symbol);
  if (!address) {
    const char* why = dlerror();
    *error = name + " has no " + symbol + (why ? std::string(" (") + why + ")" : std::string());
    return false;
  }
  *call = reinterpret_cast<Call>(address);
  return true;
}

}  // namespace

std::unique_ptr<CurlLibrary> CurlLibrary::Open(const std::string& name, std::string* error) {
  // RTLD_LOCAL: libcurl's symbols and those of its dependencies do not join
  // the program's global namespace.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    *error = "cannot load " + name + (why ? std::string(": ") + why : std::string());
    return nullptr;
  }
  std::unique_ptr<CurlLibrary> library(new CurlLibrary());
  library->handle_ = handle;
  CurlCalls& c = library->calls_;
  bool ok = Resolve(handle, name, "curl_global_init", &c.global_init, error) &&
            Resolve(handle, name, "curl_easy_init", &c.easy_init, error) &&
            Resolve(handle, name, "curl_easy_setopt", &c.easy_setopt, error) &&
            Resolve(handle, name, "curl_easy_perform", &c.easy_perform, error) &&
            Resolve(handle, name, "curl_easy_cleanup", &c.easy_cleanup, error) &&
            Resolve(handle, name, "curl_slist_append", &c.slist_append, error) &&
            Resolve(handle, name, "curl_slist_free_all", &c.slist_free_all, error);
  if (!ok) {
    dlclose(handle);
    return nullptr;
  }
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    *error = name + ": curl_global_init failed";
    dlclose(handle);
    return nullptr;
  }
  return library;
}

const CurlLibrary* CurlLibrary::Shared(std::string* error) {
  static std::once_flag once;
  static std::unique_ptr<CurlLibrary> library;
  static std::string failure;
  std::call_once(once, [] { library = Open(kCurlLibraryName, &failure); });
  if (!library) *error = failure;
  return library.get();
}

}  // namespace zel::host
