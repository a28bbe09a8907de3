/*
 * Carries arguments between byte strings and Qt's strings, and finds which argument made a parse
 * fail. ParseArguments lets the parser decide, then searches the arguments again, because
 * unknownOptionNames gives bare names without dashes or value.
 */
#include "session/command_line.h"

#include <QStringList>

namespace dwg {

QString ArgumentText(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ArgumentBytes(const QString& text) { return text.toLatin1().toStdString(); }

std::string ParseArguments(QCommandLineParser& parser, const std::vector<std::string>& args) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The parser skips the first entry as the program's name; without this placeholder the first
  // real argument would be lost.
  QStringList arguments{QStringLiteral("program")};
  for (const std::string& arg : args) arguments << ArgumentText(arg);
  if (parser.parse(arguments)) return {};

  const QStringList unknown = parser.unknownOptionNames();
  if (unknown.isEmpty()) {
    // "--strict=1": a value given to an option that takes none.
    for (const std::string& arg : args) {
      if (arg == "--") break;
      const std::size_t equals = arg.find('=');
      if (arg.rfind("--", 0) != 0 || equals == std::string::npos) continue;
      const QString name = ArgumentText(arg.substr(2, equals - 2));
      // The closing quote keeps "--str" from matching an error about "--strict".
      if (parser.errorText().contains(QLatin1Char('\'') + QStringLiteral("--") + name + QLatin1Char('\''))) {
        return "option '" + arg.substr(0, equals) + "' takes no value";
      }
    }
    // The only other failure: a value option last.
    return "option '" + (args.empty() ? std::string() : args.back()) + "' needs a value";
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    const std::size_t dashes = arg.rfind("--", 0) == 0 ? 2 : 1;
    // "--foo=1" compares as "foo". Without "=", find gives npos, and the huge count left after the
    // subtraction makes substr take the whole rest.
    if (arg.size() > dashes && arg[0] == '-' &&
        ArgumentText(arg.substr(dashes, arg.find('=') - dashes)) == unknown.constFirst()) {
      return "unknown option '" + arg + "'";
    }
  }
  return "unknown option '" + ArgumentBytes(unknown.constFirst()) + "'";
}

}  // namespace dwg
