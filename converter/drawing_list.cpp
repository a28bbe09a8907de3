/*
 * Gathers drawing names from bytes that may be cut anywhere: ReadDrawingList hands each block it
 * reads to DrawingListNames::Add, which carries an unfinished name over to the next block, and
 * Finish ends the last one.
 */
#include "converter/drawing_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "scanner/failure.h"

namespace dwg {
namespace {

Failure ListTooLong(const std::string& bound) {
  return Failure::Saying(FailureKind::BadRequest, "--files-from: list too long (more than " + bound + ")");
}

}  // namespace

void DrawingListNames::Add(std::string_view piece) {
  bytes_ += piece.size();
  // Counted with the separators and before any splitting, so endless blank lines or one endless
  // name are stopped too.
  if (bytes_ > kMaxListBytes) throw ListTooLong(std::to_string(kMaxListBytes >> 20) + " MiB");
  for (std::size_t start = 0; start < piece.size();) {
    const std::size_t end = piece.find(separator_, start);
    name_.append(piece.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // The rest has no separator and waits in name_: "a/S.D" and then "WG\n" give the one name
    // a/S.DWG.
    if (end == std::string_view::npos) break;
    EndName();
    start = end + 1;
  }
}

void DrawingListNames::EndName() {
  if (separator_ == '\n' && !name_.empty() && name_.back() == '\r') name_.pop_back();  // a list written with CR LF
  if (name_.empty()) return;
  if (names_.size() == kMaxListNames) throw ListTooLong(std::to_string(kMaxListNames) + " names");
  names_.push_back(std::move(name_));
  // A moved-from string has an unspecified value, so it is emptied before the next name.
  name_.clear();
}

std::vector<std::string> DrawingListNames::Finish() {
  EndName();
  return std::move(names_);
}

std::vector<std::string> ReadDrawingList(const std::string& listFile, bool nulSeparated) {
  const bool standardInput = listFile == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(listFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(FailureKind::CannotOpenFile, listFile, errno);
  // Closes the list on a throw too, but leaves standard input open.
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) ::close(fd);
    }
  } closer{fd, !standardInput};
  DrawingListNames names(nulSeparated);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(FailureKind::CannotReadFile, listFile, errno);
    if (got == 0) return names.Finish();
    names.Add(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

}  // namespace dwg
