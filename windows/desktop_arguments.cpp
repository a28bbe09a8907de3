/*
 * Turns the command line into a DesktopArguments value and supplies the matching usage text;
 * nothing is printed here, the caller acts on the result.
 */
#include "windows/desktop_arguments.h"

#include <QStringList>

#include "session/command_line.h"

namespace dwg {

// RunDesktopProgram calls this twice: before Qt has removed its own options, when it reads only
// the help and version flags, and afterwards for the error and the drawing.
DesktopArguments ParseDesktopArguments(const std::vector<std::string>& args) {
  DesktopArguments parsed;
  // Descriptions stay empty because DesktopUsage writes the help text itself.
  const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")}, {});
  const QCommandLineOption version(QStringLiteral("version"), {});
  QCommandLineParser parser;
  parser.addOptions({help, version});
  parser.addPositionalArgument(QStringLiteral("DRAWING"), {});
  parsed.error = ParseArguments(parser, args);
  // Help and version answer even beside arguments that make no sense.
  parsed.showHelp = parser.isSet(help);
  parsed.showVersion = parser.isSet(version);
  // On an error drawing stays unset, and likewise when two names are given below.
  if (!parsed.error.empty()) return parsed;

  const QStringList drawings = parser.positionalArguments();
  if (drawings.size() > 1) parsed.error = "name at most one drawing";
  else if (drawings.size() == 1) parsed.drawing = ArgumentBytes(drawings.constFirst());
  return parsed;
}

std::string DesktopUsage(const std::string& programName) {
  return "usage: " + programName + " [DRAWING]\n"
         "  DRAWING     a FutureNet drawing to open at start, as Select File would\n"
         "  --help      show this text\n"
         "  --version   show the version\n"
         "Qt's own options (-platform, -display, -style) apply too.\n";
}

}  // namespace dwg
