// Running a built program as its own process, the way a batch job does:
// arguments, working directory, standard output and standard error captured
// apart, exit code. TX_TEST_LAUNCHER, when set, is put in front of the
// program on POSIX systems: an emulator (qemu-user) or a dynamic loader that
// runs a build for another processor.
#pragma once

#include <string>
#include <vector>

namespace txtest {

struct RunResult {
  int exit_code = -1;  // -1 when the process did not exit normally
  int signal = 0;      // the signal that ended it, if any
  std::string out;     // standard output
  std::string err;     // standard error
};

// With broken_stderr, standard error is a pipe whose reading end is already
// closed, so that every console write fails.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, bool broken_stderr = false);

// Runs a program with standard descriptor fd (0, 1 or 2) closed, the way a
// careless scheduler starts it; the other two go nowhere (POSIX only).
int run_with_closed_descriptor(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, int fd);

// The same for a program started through another command that runs it
// (setpriv, fiu-run): the wrapper's words come first, then the launcher, the
// program and its arguments.
RunResult run_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                      const std::vector<std::string>& args, const std::string& cwd);
// The words that start a program: the wrapper, the launcher, the program,
// its arguments.
std::vector<std::string> launch_words(const std::vector<std::string>& wrapper,
                                      const std::string& program,
                                      const std::vector<std::string>& args);

// Starts a program with its output thrown away and returns its process id,
// for tests that interrupt it; wait_program returns what run_program would.
int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd);
RunResult wait_program(int pid);
// The same for a program started through another command (run_wrapped).
int spawn_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                  const std::vector<std::string>& args, const std::string& cwd);

// Ends a program started by spawn_program at once, as kill -9 does.
void kill_program(int pid);
// Sends signal sig to a program started by spawn_program (POSIX only).
void signal_program(int pid, int sig);
// The signals that end a run from outside: a shutdown, a closed terminal, a
// quit key (none on Windows).
std::vector<int> termination_signals();
// The signal that a terminal or socket set for signal-driven input raises
// (SIGIO; 0 on Windows, which has none).
int input_signal();

}  // namespace txtest
