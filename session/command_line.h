#pragma once

#include <QCommandLineParser>
#include <QString>
#include <string>
#include <vector>

namespace dwg {

// What every program's command line shares: arguments go through Qt's parser
// one byte to one character (Latin-1) and come back the same way, so that a
// file name need not be UTF-8 to reach the file system unchanged.
QString ArgumentText(const std::string& bytes);
std::string ArgumentBytes(const QString& text);

// Parses `args` (without the program's name). Single-dash words are options
// of their own ("-dash.dwg" is never "-d ash.dwg"). Returns the message for
// a failure, naming the argument as typed, or "" when parsing succeeded.
std::string ParseArguments(QCommandLineParser& parser, const std::vector<std::string>& args);

}  // namespace dwg
