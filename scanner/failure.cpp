#include "scanner/failure.h"

#include <cerrno>
#include <cstring>

namespace dwg {
namespace {

// The words of each kind, as the windows show them: the one place they are
// written.
std::string Words(FailureKind kind, const std::string& path) {
  switch (kind) {
    case FailureKind::CannotOpenFile: return "Cannot open file " + path;
    case FailureKind::CannotReadFile: return "Cannot read file " + path;
    case FailureKind::DrawingChanged: return path + " has changed on disk since it was opened: open it again";
    case FailureKind::NoSuchDrawing: return "No such drawing file " + path;
    case FailureKind::CannotCreateFile: return "Cannot create file " + path;
    case FailureKind::StreamWrite: return "Stream write error";
    case FailureKind::CannotSyncFolder: return "Saved " + path + ", but its folder could not be synced";
    case FailureKind::CannotCreateFolder: return "Cannot create folder " + path;
    case FailureKind::CannotEncodePicture: return "Cannot encode picture " + path;
    case FailureKind::CannotLoadFont: return "Cannot load fonts";
    case FailureKind::CannotPrint: return "Cannot print";
    case FailureKind::BadRequest: return "Cannot do that";
    case FailureKind::Cancelled: return "Cancelled";
  }
  return "Failed";
}

// Why, where the words alone would mislead: a file that could be made but
// for the process's (or the system's) descriptors running out. In English
// whatever the locale, as every other word here.
std::string Why(int systemError) {
  return systemError == EMFILE || systemError == ENFILE ? ": Too many open files" : "";
}

}  // namespace

Failure::Failure(FailureKind kind, std::string path, int systemError)
    : std::runtime_error(Words(kind, path) + Why(systemError)),
      kind_(kind),
      path_(std::move(path)),
      systemError_(systemError) {}

Failure::Failure(FailureKind kind, std::string path, int systemError, const std::string& text)
    : std::runtime_error(text), kind_(kind), path_(std::move(path)), systemError_(systemError) {}

Failure Failure::Saying(FailureKind kind, const std::string& detail) { return Failure(kind, {}, 0, detail); }

std::string Message(const Failure& failure, FailureReader reader) {
  std::string message = failure.what();
  if (reader != FailureReader::Converter) return message;
  if (failure.Kind() == FailureKind::StreamWrite && !failure.Path().empty()) message += " in " + failure.Path();
  // dwg2pads says why, as cp does ("Permission denied", "Not a directory"),
  // where the system said and the words do not already.
  const int why = failure.SystemError();
  if (why != 0 && why != EMFILE && why != ENFILE) {
    if (const char* reason = ::strerrordesc_np(why)) message += std::string(": ") + reason;
  }
  return message;
}

std::string Message(const std::exception& error, FailureReader reader) {
  // The pointer form of dynamic_cast gives null for other exceptions instead of throwing.
  if (const auto* failure = dynamic_cast<const Failure*>(&error)) return Message(*failure, reader);
  return error.what();
}

}  // namespace dwg
