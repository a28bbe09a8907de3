#include "session/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string>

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
  const std::string ownFolder = "/proc/" + std::to_string(::getpid()) + "/fd";
  std::string name = fileName;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const fs::path path(name);
    std::error_code error;
    const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
    if (!error && folder == ownFolder) {
      const std::string number = path.filename().string();
      int fd = -1;
      const auto [end, failed] = std::from_chars(number.data(), number.data() + number.size(), fd);
      if (failed == std::errc() && end == number.data() + number.size() && fd >= 0) return fd;
      return std::nullopt;
    }
    const std::optional<std::string> target = LinkTarget(name);
    if (!target || target->empty()) return std::nullopt;
    name = *target;
  }
  return std::nullopt;
}

std::string FileIdentity(const std::string& fileName) {
  const fs::path followed = FollowLinks(fileName).value_or(fileName);
  std::error_code error;
  fs::path absolute = fs::absolute(followed, error);
  if (error) absolute = followed;
  const fs::path canonical = fs::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : canonical).string();
}

bool IsSameFile(const std::string& first, const std::string& second) {
  struct stat a {}, b {};
  if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  return FileIdentity(first) == FileIdentity(second);
}

}  // namespace dwg
