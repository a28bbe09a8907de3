#pragma once

#include <string>
#include <vector>

namespace dwg::test {

struct ProgramRun {
  int status = -1;      ///< exit status; -1 when it did not exit normally
  std::string output;   ///< standard output and standard error together
};

// Runs a program with arguments passed as they are (no shell), and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace dwg::test
