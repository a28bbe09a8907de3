#pragma once

// Machine-level set-ups for hostile tests, each undone when it goes away:
// FUSE file systems that misbehave, bind mounts, kernel settings. They need
// root; Ready() says whether the set-up took.

#include <sys/types.h>

#include <string>
#include <vector>

namespace dwg::test {

// tests/support/test_fs.py mounted at `mountPoint` (see the script for kinds).
class TestFileSystem {
 public:
  TestFileSystem(const std::vector<std::string>& args, const std::string& mountPoint);
  ~TestFileSystem();
  TestFileSystem(const TestFileSystem&) = delete;
  TestFileSystem& operator=(const TestFileSystem&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string mountPoint_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// `folder` shown again at `alias`.
class BindMount {
 public:
  BindMount(const std::string& folder, const std::string& alias);
  ~BindMount();
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string alias_;
  bool ready_ = false;
};

// A file under /proc/sys set to `value`, its old value put back afterwards.
class KernelSetting {
 public:
  KernelSetting(const std::string& path, const std::string& value);
  ~KernelSetting();
  KernelSetting(const KernelSetting&) = delete;
  KernelSetting& operator=(const KernelSetting&) = delete;
  bool Ready() const { return ready_; }

 private:
  std::string path_;
  std::string previous_;
  bool ready_ = false;
};

}  // namespace dwg::test
