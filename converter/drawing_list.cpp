#include "converter/drawing_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "converter/read_all.h"
#include "scanner/failure.h"

namespace dwg {

std::vector<std::string> SplitDrawingList(const std::string& bytes, bool nulSeparated) {
  std::vector<std::string> names;
  const char separator = nulSeparated ? '\0' : '\n';
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    std::size_t length = end - start;
    if (!nulSeparated && length > 0 && bytes[end - 1] == '\r') --length;  // a list written with CR LF
    if (length > 0) {
      if (names.size() == kMaxListNames) {
        throw Failure::Saying(FailureKind::BadRequest, "--files-from: list too long (more than " +
                                                           std::to_string(kMaxListNames) + " names)");
      }
      names.push_back(bytes.substr(start, length));
    }
    start = end + 1;
  }
  return names;
}

std::string ReadDrawingList(const std::string& listFile) {
  const bool standardInput = listFile == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(listFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(FailureKind::CannotOpenFile, listFile, errno);
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) ::close(fd);
    }
  } closer{fd, !standardInput};
  std::string bytes;
  if (!ReadAll(fd, bytes, kMaxListBytes)) throw Failure(FailureKind::CannotReadFile, listFile, errno);
  if (bytes.size() > kMaxListBytes) {
    throw Failure::Saying(FailureKind::BadRequest, "--files-from: list too long (more than " +
                                                       std::to_string(kMaxListBytes >> 20) + " MiB)");
  }
  return bytes;
}

}  // namespace dwg
