#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dwg::test {

// A private folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Root() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Makes a listening Unix socket at `path`: it exists, yet cannot be opened as a file.
void MakeUnixSocket(const std::string& path);

}  // namespace dwg::test
