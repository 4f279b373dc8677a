#include "platform/host/host_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host/curl_library.h"

namespace zel::host {
namespace {

struct TransferState {
  size_t maxBlock = 0;
  size_t maxBytes = 0;
  size_t total = 0;
  bool capped = false;
  bool stopped = false;
  const platform::HttpBlockSink* sink = nullptr;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  size_t length = size * count;
  size_t take = length;
  if (state->total + take > state->maxBytes) {
    take = state->maxBytes - state->total;
    state->capped = true;
  }
  size_t done = 0;
  while (done < take) {
    size_t piece = std::min(state->maxBlock, take - done);
    if (!(*state->sink)(reinterpret_cast<const uint8_t*>(data) + done, piece)) {
      state->stopped = true;
      return 0;
    }
    done += piece;
  }
  state->total += take;
  // Returning less than given ends the transfer; a capped answer keeps what it got.
  return state->capped ? 0 : length;
}

// Waits until `fd` is ready for `events`; false on time-out or error.
bool WaitFor(int fd, short events, uint32_t timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// The target as a URL may carry it: bytes a URL cannot hold (blanks,
// control bytes, non-ASCII, quotes and brackets) as %XX, and "#" too, so a
// value that holds one is sent whole instead of being cut off as a fragment.
std::string EncodeTarget(const std::string& target) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : target) {
    bool plain = c > 0x20 && c < 0x7F && c != '"' && c != '<' && c != '>' && c != '\\' && c != '#' &&
                 c != '^' && c != '`' && c != '{' && c != '|' && c != '}';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

class HostNet final : public platform::Net {
 public:
  HostNet(AddressOpener opener, std::string curlLibraryName)
      : opener_(std::move(opener)), curlLibraryName_(std::move(curlLibraryName)) {}

  bool HttpGet(const platform::HttpGetRequest& request, size_t maxBlock,
               const platform::HttpBlockSink& sink) override {
    std::string name;
    uint16_t port = 0;
    if (maxBlock == 0 || !platform::SplitHostPort(request.host, request.defaultPort, &name, &port))
      return false;
    const CurlLibrary* library = Curl();
    if (!library) return false;
    const CurlCalls& c = library->Calls();
    CURL* curl = c.easy_init();
    if (!curl) return false;
    std::string url = "http://" + name + ":" + std::to_string(port) + EncodeTarget(request.target);
    TransferState state;
    state.maxBlock = maxBlock;
    state.maxBytes = request.maxBytes;
    state.sink = &sink;
    const long idleSeconds = static_cast<long>((request.idleTimeoutMs + 999) / 1000);
    curl_slist* headers = c.slist_append(nullptr, "Cache-Control: no-cache");
    headers = c.slist_append(headers, "Pragma: no-cache");
    c.easy_setopt(curl, CURLOPT_URL, url.c_str());
    c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    c.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    c.easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    c.easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    c.easy_setopt(curl, CURLOPT_PROXY, "");  // never a proxy, whatever the environment says
    c.easy_setopt(curl, CURLOPT_NOPROXY, "*");
    c.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.idleTimeoutMs));
    c.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds);
    c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    c.easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    CURLcode code = c.easy_perform(curl);
    c.slist_free_all(headers);
    c.easy_cleanup(curl);
    if (code == CURLE_OK) return true;
    return code == CURLE_WRITE_ERROR && state.capped && !state.stopped;
  }

  platform::ConnectResult Connect(const std::string& host, uint16_t defaultPort,
                                  uint32_t timeoutMs, platform::SOCKET* socketOut) override {
    *socketOut = platform::INVALID_SOCKET;
    std::string name;
    uint16_t port = 0;
    if (!platform::SplitHostPort(host, defaultPort, &name, &port))
      return platform::ConnectResult::NotResolved;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
      return platform::ConnectResult::NotResolved;
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return platform::ConnectResult::NotConnected;
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    bool ok = r == 0;
    if (!ok && errno == EINPROGRESS && WaitFor(fd, POLLOUT, timeoutMs)) {
      int error = 0;
      socklen_t length = sizeof error;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    if (!ok) {
      ::close(fd);
      return platform::ConnectResult::NotConnected;
    }
    *socketOut = fd;
    return platform::ConnectResult::Connected;
  }

  int64_t Send(platform::SOCKET socket, const uint8_t* data, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      if (!WaitFor(static_cast<int>(socket), POLLOUT, 30000)) return -1;
      ssize_t n = ::send(static_cast<int>(socket), data + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return -1;
      }
      sent += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(sent);
  }

  int64_t Receive(platform::SOCKET socket, uint8_t* buffer, size_t size,
                  uint32_t idleTimeoutMs) override {
    for (;;) {
      if (!WaitFor(static_cast<int>(socket), POLLIN, idleTimeoutMs)) return platform::kReceiveTimedOut;
      ssize_t n = ::recv(static_cast<int>(socket), buffer, size, 0);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return platform::kReceiveError;
      }
      return n;
    }
  }

  void CloseSocket(platform::SOCKET socket) override {
    if (socket != platform::INVALID_SOCKET) ::close(static_cast<int>(socket));
  }

  bool OpenAddress(const std::string& address) override { return opener_ && opener_(address); }

 private:
  // The opened libcurl: the process's shared one under its usual name, else
  // this object's own. It is opened on the first request; one that cannot
  // be opened is said once on standard error, and every HTTP request then
  // fails as one that could not be sent.
  const CurlLibrary* Curl() {
    std::lock_guard<std::mutex> lock(curlMutex_);
    if (!curlTried_) {
      curlTried_ = true;
      std::string error;
      if (curlLibraryName_ == kCurlLibraryName) {
        curl_ = CurlLibrary::Shared(&error);
      } else {
        ownCurl_ = CurlLibrary::Open(curlLibraryName_, &error);
        curl_ = ownCurl_.get();
      }
      if (!curl_)
        std::fprintf(stderr, "HTTP request not sent: %s (the update queries need libcurl)\n",
                     error.c_str());
    }
    return curl_;
  }

  AddressOpener opener_;
  std::string curlLibraryName_;
  std::mutex curlMutex_;
  bool curlTried_ = false;
  const CurlLibrary* curl_ = nullptr;
  std::unique_ptr<CurlLibrary> ownCurl_;
};

}  // namespace

std::unique_ptr<platform::Net> MakeHostNet(AddressOpener opener) {
  return MakeHostNet(std::move(opener), kCurlLibraryName);
}

std::unique_ptr<platform::Net> MakeHostNet(AddressOpener opener, const std::string& curlLibraryName) {
  return std::make_unique<HostNet>(std::move(opener), curlLibraryName);
}

}  // namespace zel::host
