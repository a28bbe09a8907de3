#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dwg::test {

struct ProgramRun {
  int status = -1;      ///< exit status; -1 when it did not exit normally
  std::string output;   ///< standard output and standard error together
};

// Environment variables to set (or, without a value, to remove) for one run.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs a program with arguments passed as they are (no shell), and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const EnvironmentChanges& environment = {});

}  // namespace dwg::test
