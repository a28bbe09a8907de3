#pragma once

// The one failure type: what went wrong (its kind), with what (a path, as
// the bytes the user gave), and why (the system's error number, where there
// is one). Thrown where a failure is found, caught once at each edge: the
// windows' error box and dwg2pads' messages and exit status, each of which
// formats it with Message below.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dwg {

enum class FailureKind : std::uint8_t {
  CannotOpenFile,       ///< a drawing that cannot be opened (or is no regular file)
  CannotReadFile,       ///< a read that failed part-way
  DrawingChanged,       ///< the drawing on show changed on disk: its log is read from it no more
  NoSuchDrawing,        ///< a drawing name that names no file
  CannotCreateFile,     ///< an output that cannot be made or must not be replaced
  StreamWrite,          ///< writing an output failed (a full disk, a closed pipe)
  CannotSyncFolder,     ///< saved, but its folder could not be put on the disk
  CannotCreateFolder,   ///< an output folder
  CannotEncodePicture,  ///< a picture's compressor or font program failed
  CannotLoadFont,       ///< the plot's fonts; the detail says which and why
  CannotPrint,          ///< no printer would start a page
  BadRequest,           ///< a request that cannot be done as asked; the detail says why
  Cancelled,            ///< the user stopped a scan
};

class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, std::string path, int systemError = 0);
  // A failure told in words of its own (fonts, requests), not by a path.
  static Failure Saying(FailureKind kind, const std::string& detail);

  FailureKind Kind() const { return kind_; }
  const std::string& Path() const { return path_; }
  int SystemError() const { return systemError_; }

 private:
  Failure(FailureKind kind, std::string path, int systemError, const std::string& text);

  FailureKind kind_;
  std::string path_;
  int systemError_;
};

// How a failure reads where it is shown. A window saves one file at a time:
// its write errors name no file (the box adds the full stop). dwg2pads
// writes several: they name the file.
enum class FailureReader : std::uint8_t { Window, Converter };
std::string Message(const Failure& failure, FailureReader reader);
// Any exception at an edge: a Failure as above, anything else (memory that
// ran out) by its own text.
std::string Message(const std::exception& error, FailureReader reader);

// The drawing's failures, and the saves'.
inline Failure CannotOpenFile(const std::string& name, int systemError = 0) {
  return {FailureKind::CannotOpenFile, name, systemError};
}
inline Failure CannotReadFile(const std::string& name, int systemError = 0) {
  return {FailureKind::CannotReadFile, name, systemError};
}
inline Failure CannotCreateFile(const std::string& name, int systemError = 0) {
  return {FailureKind::CannotCreateFile, name, systemError};
}

}  // namespace dwg
