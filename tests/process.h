// Running a built program as its own process, the way a batch job does:
// arguments, working directory, standard output and standard error captured
// apart, exit code. TX_TEST_LAUNCHER, when set, is put in front of the
// program (for example an emulator that runs a build for another system).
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

// Starts a program with its output thrown away and returns its process id,
// for tests that interrupt it; wait_program returns what run_program would.
int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd);
RunResult wait_program(int pid);

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// What the machine running the tests offers, for tests that need it.
bool running_as_root();
bool have_command(const std::string& name);
// True when the programs under test carry the sanitizer runtime, which does
// not mix with preloaded fault-injection libraries.
bool programs_sanitized();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
void append_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace txtest
