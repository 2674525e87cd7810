// Starting a child process and seeing it end, for the POSIX runners
// (process_posix.cpp, pty_runner_posix.cpp).
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace txtest {

// execv's argument vector over words, which must outlive it.
inline std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

// In the child, once its descriptors are in place: runs argv in directory
// cwd (the parent's when empty). Ends the child with 126 when it cannot go
// there, 127 when the program does not start.
[[noreturn]] inline void exec_in(const std::string& cwd, std::vector<char*>& argv) {
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  execv(argv[0], argv.data());
  _exit(127);
}

// Waits for child pid to end and tells how: its exit code, or the signal
// that ended it (exit_code is then left as it is).
inline void wait_for_child(pid_t pid, int& exit_code, int& ended_by) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended_by = WTERMSIG(status);
}

}  // namespace txtest
