/*
 * Converts file names between bytes and shown text. A name without U+FFFD is encoded directly;
 * otherwise the path is rebuilt from the left, each doubtful part being looked up on disk in the
 * folder resolved so far.
 */
#include "windows/window_file_names.h"

#include <QFile>
#include <QStringList>
#include <filesystem>

namespace dwg {
namespace {

std::string Utf8Bytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The one entry of `folder` that Qt shows as `shown`.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& shown) {
  std::optional<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    // Compared as shown text, since the lost bytes cannot be recovered from `shown`.
    if (FileNameText(entry) != shown) continue;
    if (found) return std::nullopt;  // two entries look alike: which one is meant cannot be told
    found = entry;
  }
  return found;
}

}  // namespace

std::optional<std::string> FileNameBytes(const QString& name) {
  if (!name.contains(QChar::ReplacementCharacter)) return Utf8Bytes(name);
  const QStringList parts = name.split(QLatin1Char('/'));
  std::string path;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // Taken before the slash is added: "/a/b" splits into "", "a" and "b", so "a" is sought in "/"
    // and "b" in "/a". A relative name starts in ".".
    const std::string folder = i == 0 ? "." : path.empty() ? "/" : path;
    if (i > 0) path += '/';
    if (!parts[i].contains(QChar::ReplacementCharacter)) {
      path += Utf8Bytes(parts[i]);
      continue;
    }
    const std::optional<std::string> entry = EntryShownAs(folder, parts[i]);
    if (!entry) return std::nullopt;
    path += *entry;
  }
  return path;
}

QString FileNameText(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

}  // namespace dwg
