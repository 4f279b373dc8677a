// What a drive read loads: no network library. libcurl and the thirty-odd
// objects it needs are opened only by a command that makes an HTTP request.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/cli_runner.h"

namespace zel {
namespace {

class LoadedLibrariesTest : public test::CliTest {};

TEST_F(LoadedLibrariesTest, ListAndInfoLoadNoNetworkLibrary) {
  UseFixture("demo.json");
  // The dynamic loader names every object it opens on standard error.
  ::setenv("LD_DEBUG", "files", 1);
  test::CliResult list = Run({"list"});
  test::CliResult info = Run({"info", "0"});
  ::unsetenv("LD_DEBUG");
  for (const test::CliResult* r : {&list, &info}) {
    ASSERT_EQ(r->status, 0) << r->err;
    EXPECT_NE(r->err.find("file=libc.so.6"), std::string::npos) << r->err;
    EXPECT_EQ(r->err.find("libcurl"), std::string::npos) << r->err;
  }
}

}  // namespace
}  // namespace zel
