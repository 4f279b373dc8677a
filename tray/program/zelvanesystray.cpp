// ZelvaneSysTray: the scheduled-TRIM program. The machine it runs on is
// chosen first (--machine FILE|demo, ZELVANE_MACHINE, else this machine);
// on a simulated machine --registry-out FILE names where its registry is
// written when the program ends. With a display it shows its dialog
// minimized and waits ten seconds for a choice; with no display, or with
// --headless, or on an offscreen Qt platform, it runs Perform as the
// dialog's timer would and writes what it did as lines on standard output
// instead of message boxes.
//
// Exit status: 0 when it ran (whatever the choice, also when a TRIM of the
// desktop program was running and it did nothing), 2 when it could not run
// (a bad option, a machine that cannot be used, no root on this machine),
// 3 when another instance runs.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launch/machine_choice.h"
#include "app/qt/qt_host.h"
#include "app/qt/skin.h"
#include "app/qt/tray_dialog.h"
#include "tray/headless_host.h"
#include "tray/zelvane_sys_tray_app.h"

namespace {

void Complain(const std::string& message) {
  std::fprintf(stderr, "ZelvaneSysTray: %s\n", message.c_str());
}

constexpr const char* kUsage =
    "usage: ZelvaneSysTray [--headless] [--machine FILE|demo] [--registry-out FILE]";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);

  zel::MachineChoice machine = zel::ChooseMachine(args);
  if (!machine.platform) {
    Complain(machine.error);
    return zel::kTrayExitCouldNotRun;
  }
  const std::string registryError = zel::TakeRegistryOut(args, machine);
  if (!registryError.empty()) {
    Complain(registryError);
    return zel::kTrayExitCouldNotRun;
  }
  bool headless = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--headless") {
      headless = true;
    } else if (args[i] == "--help" || args[i] == "-h") {
      std::printf("%s\n", kUsage);
      return zel::kTrayExitDone;
    } else {
      Complain("unknown option \"" + args[i] + "\"\n" + kUsage);
      return zel::kTrayExitCouldNotRun;
    }
  }
  // The drives, the shared settings store and the TRIM of this machine are
  // root's.
  if (!machine.simulated && ::geteuid() != 0) {
    Complain("needs root (the drives, the shared settings store and the TRIM); nothing was done");
    return zel::kTrayExitCouldNotRun;
  }
  if (!headless && !zel::qt::HasDisplay()) headless = true;

  int status;
  {
    zel::platform::ScopedPlatform installed(machine.platform);
    zel::CZelvaneSysTrayApp app;
    if (headless) {
      zel::HeadlessTrayHost host(stdout);
      status = app.InitInstance(host);
    } else {
      QApplication qtApp(argc, argv);
      QApplication::setApplicationName("ZelvaneSysTray");
      zel::qt::InstallFontSubstitutes();
      if (zel::qt::OnScreen()) {
        zel::qt::QtTrayHost host;
        status = app.InitInstance(host);
      } else {
        // An offscreen platform shows nobody the dialog or its message
        // boxes: the run is the one without a display.
        zel::HeadlessTrayHost host(stdout);
        status = app.InitInstance(host);
      }
    }
    if (status == zel::kTrayExitAnotherInstance) Complain("another instance runs; nothing was done");
  }

  const std::string saveError = zel::SaveRegistryOut(machine);
  if (!saveError.empty()) {
    Complain(saveError);
    if (status == zel::kTrayExitDone) status = zel::kTrayExitCouldNotRun;
  }
  return status;
}
