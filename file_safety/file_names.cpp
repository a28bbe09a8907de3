#include "file_safety/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

#include "file_safety/file_ledger.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// What `name` points to when it is a symbolic link, read against the link's
// folder; nothing when it is not a link, "" when the link cannot be read.
std::optional<std::string> LinkTarget(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
  // Links under /proc tell a size of 64 whatever they hold: room for a whole path.
  std::string target(std::max<std::size_t>(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)), 4096) + 1,
                     '\0');
  const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::string();
  target.resize(static_cast<std::size_t>(length));
  const fs::path folder = fs::path(name).parent_path();
  return (target.front() == '/' || folder.empty()) ? target : (folder / target).string();
}

}  // namespace

std::optional<std::string> FollowLinks(const std::string& fileName) {
  std::string name = fileName;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const std::optional<std::string> target = LinkTarget(name);
    if (!target) return name;
    if (target->empty()) return std::nullopt;
    name = *target;
  }
  return std::nullopt;
}

std::optional<int> OwnDescriptorNamed(const std::string& fileName) {
  // This process's descriptor folders as /proc shows them: /proc may be
  // another PID namespace's, where our number is not getpid()'s.
  std::vector<fs::path> ownFolders;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    std::error_code error;
    fs::path folder = fs::canonical(own, error);
    if (!error) ownFolders.push_back(std::move(folder));
  }
  const auto number = [](const std::string& text) -> std::optional<int> {
    int fd = -1;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (failed == std::errc() && end == text.data() + text.size() && fd >= 0) return fd;
    return std::nullopt;
  };
  if (ownFolders.empty()) {  // no /proc (a container, a chroot): the names everybody writes still work
    if (fileName == "/dev/stdout") return 1;
    if (fileName == "/dev/stderr") return 2;
    if (fileName.rfind("/dev/fd/", 0) == 0) return number(fileName.substr(8));
    return std::nullopt;
  }
  std::string name = fileName;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const fs::path path(name);
    std::error_code error;
    const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
    if (!error && std::find(ownFolders.begin(), ownFolders.end(), folder) != ownFolders.end()) {
      return number(path.filename().string());
    }
    const std::optional<std::string> target = LinkTarget(name);
    if (!target || target->empty()) return std::nullopt;
    name = *target;
  }
  return std::nullopt;
}

namespace {

std::string StampKey(const char* kind, const FileStamp& stamp) {
  return std::string(kind) + std::to_string(stamp.device) + ":" + std::to_string(stamp.inode);
}

// A name that is no file (yet, or no file of its own): its folder's device
// and inode and its own name, else the name made absolute.
std::string InFolderKey(const fs::path& name) {
  const fs::path folder = name.parent_path().empty() ? fs::path(".") : name.parent_path();
  if (const std::optional<FileStamp> place = StampOf(folder.string())) {
    return StampKey("in ", *place) + "/" + name.filename().string();
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(name, error);
  return "path " + (error ? name : absolute).lexically_normal().string();
}

}  // namespace

std::string ProgramDataKey(const std::string& fileName) {
  struct stat status {};
  if (::lstat(fileName.c_str(), &status) != 0) {
    // No file, nor a link, by that name: PlaceKey would find so again.
    if (errno == ENOENT) return InFolderKey(fs::path(fileName));
    return PlaceKey(fileName);
  }
  if (S_ISREG(status.st_mode)) return PlaceKey(fileName);
  return InFolderKey(fs::path(fileName));
}

std::string PlaceKey(const std::string& fileName) {
  if (const std::optional<FileStamp> file = StampOf(fileName)) return StampKey("file ", *file);
  return InFolderKey(FollowLinks(fileName).value_or(fileName));
}

}  // namespace dwg
