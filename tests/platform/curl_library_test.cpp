// libcurl is opened on the first HTTP request: a library that is missing or
// lacks a call is a clear error and a request that fails, never a crash.
#include <gtest/gtest.h>

#include "platform/host/curl_library.h"
#include "platform/host/host_net.h"

namespace zel {
namespace {

TEST(CurlLibraryTest, TheInstalledLibraryOpensWithEveryCall) {
  std::string error;
  const host::CurlLibrary* shared = host::CurlLibrary::Shared(&error);
  ASSERT_NE(shared, nullptr) << error;
  EXPECT_EQ(host::CurlLibrary::Shared(&error), shared);
  CURL* curl = shared->Calls().easy_init();
  ASSERT_NE(curl, nullptr);
  shared->Calls().easy_cleanup(curl);
}

TEST(CurlLibraryTest, AMissingLibraryOrCallIsNamed) {
  struct Case {
    std::string library;
    std::string error;
  };
  // libc is loaded in every process and has no curl call.
  const Case cases[] = {
      {"libzelvane-no-such-curl.so.4", "cannot load libzelvane-no-such-curl.so.4: "},
      {"libc.so.6", "libc.so.6 has no curl_global_init"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(host::CurlLibrary::Open(c.library, &error), nullptr) << c.library;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

TEST(CurlLibraryTest, WithoutTheLibraryARequestFailsAndSaysWhyOnce) {
  auto net = host::MakeHostNet(nullptr, "libzelvane-no-such-curl.so.4");
  platform::HttpGetRequest request;
  request.host = "127.0.0.1:9";
  request.target = "/";
  int blocks = 0;
  auto sink = [&](const uint8_t*, size_t) { return ++blocks, true; };
  testing::internal::CaptureStderr();
  EXPECT_FALSE(net->HttpGet(request, 8191, sink));
  EXPECT_FALSE(net->HttpGet(request, 8191, sink));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(said.find("HTTP request not sent: cannot load libzelvane-no-such-curl.so.4: "), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

}  // namespace
}  // namespace zel
