#include "windows/desktop_program.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows/desktop_arguments.h"
#include "windows/drawing_load.h"
#include "windows/main_window.h"
#include "file_safety/signal_cleanup.h"
#include "session/version.h"
#include "windows/drawing_window.h"

namespace dwg {
namespace {

bool HasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  const std::string platform = set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform.rfind("xcb", 0) == 0) return set("DISPLAY");
  if (platform.rfind("wayland", 0) == 0) return set("WAYLAND_DISPLAY");
  return !platform.empty() || set("DISPLAY") || set("WAYLAND_DISPLAY");  // offscreen, vnc, ...
}

}  // namespace

int RunDesktopProgram(int argc, char** argv, const BuildSettings& build) {
  const char* program = build.programName.c_str();
  // Help and version need no display.
  const DesktopArguments early = ParseDesktopArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (early.showHelp) {
    std::fputs(DesktopUsage(build.programName).c_str(), stdout);
    return 0;
  }
  if (early.showVersion) {
    std::printf("%s %s\n", program, kVersion);
    return 0;
  }
  if (!HasDisplay()) {
    std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set); "
                 "for headless work use dwg2pads\n", program);
    return 1;
  }
  // A save past a file-size limit is reported like a full disk, not fatal.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ctrl+C in the terminal, a kill, a logout: a save part-way leaves no temporary.
  EndCleanlyOnSignals();
  QApplication application(argc, argv);  // takes its own options out of argv
  const DesktopArguments arguments = ParseDesktopArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", program, arguments.error.c_str(), DesktopUsage(build.programName).c_str());
    return 2;
  }
  QtDialogRunner dialogs;
  QtErrorBox errors;
  TForm1 form1(build, dialogs, errors);
  TForm2 form2(build.drawingWindow, build.paintBox);
  form1.SetDrawingWindow(&form2);
  // "Fill window" is remembered between runs, per program.
  QSettings settings(QStringLiteral("quillon-tarnwick"), QString::fromStdString(build.programName));
  form2.SetFillWindow(settings.value(QStringLiteral("view/fillWindow"), false).toBool());
  QObject::connect(&form2, &TForm2::fillWindowChanged, &form2,
                   [&settings](bool fill) { settings.setValue(QStringLiteral("view/fillWindow"), fill); });
  form1.show();
  // Opened once the windows run, so that closing one while it loads ends
  // the program as it would at any other time.
  if (arguments.drawing) {
    QTimer::singleShot(0, &form1, [&form1, drawing = *arguments.drawing] { form1.OpenDrawing(drawing); });
  }
  const int status = application.exec();
  if (!DrawingLoad::WaitForAll(std::chrono::seconds(5))) {  // a cancelled scan ends within a record
    // A read hung on a dead share still runs: taking Qt and the program's
    // statics down under its feet would crash it. The program ends here
    // instead, its settings saved, without running their destructors.
    settings.sync();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace dwg
