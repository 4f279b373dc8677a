// The windowed program's start-up host: where the start-up question may be
// asked before the main window.
#include <gtest/gtest.h>

#include "app/qt/qt_host.h"
#include "support/sim_fixture.h"
#include "window_fixture.h"

namespace zel::qt {
namespace {

TEST(QtStartupHost, AsksNoStartupQuestionWhereNobodyCouldAnswerIt) {
  test::App();  // offscreen
  QtStartupHost offscreen;
  EXPECT_EQ(offscreen.StartupShell(), nullptr) << "offscreen, a box would wait forever";
  QtStartupHost pictures({}, "/tmp/never-written");
  EXPECT_EQ(pictures.StartupShell(), nullptr);
  zel::test::ScopedEnv probe("ZELVANE_STARTUP_PROBE", "1");
  EXPECT_EQ(offscreen.StartupShell(), nullptr);
}

}  // namespace
}  // namespace zel::qt
