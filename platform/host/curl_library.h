// libcurl, opened on the first HTTP request instead of at program start.
//
// libcurl and the libraries it needs (TLS, Kerberos, LDAP, SSH, IDN, PSL,
// compression) are some thirty shared objects. Linked at build time, each
// one is searched, mapped and relocated on every start of every program,
// although only the update queries use them. Opened here, a run that makes
// no HTTP request never loads them. The build still compiles against
// libcurl's headers, so its types and constants are checked as before.
#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

namespace zel::host {

// The libcurl calls the HTTP request makes, resolved from the opened library.
struct CurlCalls {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  void (*easy_cleanup)(CURL* curl);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// The name the library is opened by: its ABI version, as the package installs it.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// An opened libcurl with its calls resolved, and curl_global_init made.
// The library stays loaded for the rest of the process (libcurl's global
// state may not be torn down while other threads could still use it).
class CurlLibrary {
 public:
  // Opens `name` and resolves every call; nullptr when the library cannot
  // be opened or lacks a call, with `*error` saying which and why.
  static std::unique_ptr<CurlLibrary> Open(const std::string& name, std::string* error);

  // The process's libcurl under kCurlLibraryName, opened on the first call
  // and kept; nullptr (and the same `*error` each time) when it cannot be.
  static const CurlLibrary* Shared(std::string* error);

  const CurlCalls& Calls() const { return calls_; }

 private:
  CurlLibrary() = default;
  void* handle_ = nullptr;
  CurlCalls calls_{};
};

}  // namespace zel::host
