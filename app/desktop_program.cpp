/*
 * Starts the windowed program and runs its message loop, or returns 1 when there is no display.
 * The locals in RunDesktopProgram stand in a needed order: Qt wants its application before the
 * first widget, and destruction in reverse removes the windows before the dialogs and the
 * application.
 */
#include "app/desktop_program.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/tform1.h"
#include "view/tform2.h"

namespace dwg {
namespace {

// A variable that is set but empty counts as missing. QT_QPA_PLATFORM is accepted too, so an
// offscreen run passes without a display.
bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int RunDesktopProgram(int argc, char** argv, const BuildSettings& build) {
  // Checked before QApplication is built, because Qt aborts the process when it cannot reach a
  // display.
  if (!HasDisplay()) {
    std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set); "
                 "for headless work use dwg2pads\n", build.programName.c_str());
    return 1;
  }
  // A save past a file-size limit is reported like a full disk, not fatal.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  QtDialogRunner dialogs;
  QtErrorBox errors;
  TForm1 form1(build, dialogs, errors);
  TForm2 form2(build.drawingWindow, build.paintBox);
  form1.SetDrawingWindow(&form2, &form2);
  form1.show();
  return application.exec();
}

}  // namespace dwg
