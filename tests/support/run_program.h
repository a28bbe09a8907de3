#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dwg::test {

struct ProgramRun {
  int status = -1;      ///< exit status; -1 when it did not exit normally
  int signal = 0;       ///< the signal that ended it, if one did
  std::string output;   ///< standard output and standard error together
  long peakKiB = 0;     ///< the largest resident set the program had
};

// Environment variables to set (or, without a value, to remove) for one run.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A program started with arguments passed as they are (no shell), not waited
// for yet: to do something to it part-way. Killed and waited for if still running
// when it goes away.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const EnvironmentChanges& environment = {});
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  void Signal(int signal) const;
  // Its output until it ends, and how it ended.
  ProgramRun Wait();

 private:
  int pid_ = -1;
  int output_ = -1;
};

// Runs a program with arguments passed as they are (no shell), and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const EnvironmentChanges& environment = {});

}  // namespace dwg::test
