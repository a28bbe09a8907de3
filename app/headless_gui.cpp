/*
 * Keeps a Qt application alive on the offscreen platform, with a temporary runtime folder when the
 * environment names none. The destructor ends the application before removing that folder, and
 * leaves a folder it did not make alone.
 */
#include "app/headless_gui.h"

#include <cstdlib>
#include <filesystem>

namespace dwg {

HeadlessGui::HeadlessGui(const char* programName) : argv_{const_cast<char*>(programName), nullptr} {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/dwg2pads-XXXXXX";
    // The X's are replaced inside folder itself, so its name is final only after this succeeds.
    if (::mkdtemp(folder.data())) {  // mode 0700, as Qt wants it
      runtimeFolder_ = folder;
      ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
  }
  application_.emplace(argc_, argv_);  // sees no argument of the program's
}

HeadlessGui::~HeadlessGui() {
  application_.reset();
  if (!runtimeFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtimeFolder_, ignored);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace dwg
