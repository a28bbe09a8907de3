/*
 * Starts a program with its output going into a pipe, collects that output and reports how the
 * program ended. The constructor spawns it, Wait reads to the end of the pipe and then reaps the
 * process, and the destructor kills and reaps one that was not waited for. pid_ and output_ hold
 * what is still owned, with -1 for nothing.
 */
#include "support/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace dwg::test {

namespace {

// The environment with the changes made, in the form exec wants.
std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

}  // namespace

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const EnvironmentChanges& environment) {
  std::vector<std::string> envEntries = ChangedEnvironment(environment);
  std::vector<char*> envp;
  // These pointers lead into envEntries, which must stay unchanged until the spawn below is done.
  for (auto& entry : envEntries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The destructor does not run when a constructor throws, so the read end is closed here.
  if (spawned != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  pid_ = pid;
  output_ = pipeFds[0];
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) ::close(output_);
}

void StartedProgram::Signal(int signal) const {
  // After Wait pid_ is -1, and kill with -1 would signal every process this one may reach.
  if (pid_ > 0) ::kill(pid_, signal);
}

ProgramRun StartedProgram::Wait() {
  ProgramRun run;
  char buffer[4096];
  // Reads before waiting: a program that fills the pipe would block and never exit. The end comes
  // once the write ends are closed, which is why the constructor closes its own copy.
  for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(output_);
  output_ = -1;
  int raw = 0;
  rusage usage{};
  ::wait4(pid_, &raw, 0, &usage);
  // Keeps the destructor from killing a process number that the system may have given to another
  // program.
  pid_ = -1;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  run.peakKiB = usage.ru_maxrss;
  return run;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const EnvironmentChanges& environment) {
  return StartedProgram(program, args, environment).Wait();
}

}  // namespace dwg::test
