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
// Pseudo-terminals, FIFOs, /dev/full, tmpfs mounts, permission bits, owners
// and fault injection into system calls are POSIX machinery; where it is
// missing (Windows), a test that needs it skips with a reason.
bool is_posix();
#define SKIP_UNLESS_POSIX(what) \
  if (!::txtest::is_posix()) GTEST_SKIP() << "needs " what ", which this system does not have"
bool running_as_root();
bool have_command(const std::string& name);
// True when the programs under test carry the sanitizer runtime, which does
// not mix with preloaded fault-injection libraries.
bool programs_sanitized();
// Why fiu's preloaded library (fiu-run) cannot act on a program: it is built
// for another processor than the program, which then runs under an emulator
// or ignores the library. Empty when it can act.
std::string fiu_cannot_act_on(const std::string& program);
// Why a test cannot inject faults into program with fiu-run here (no POSIX,
// no fiu-utils, a sanitized build, another processor); empty when it can.
inline std::string fiu_unusable_for(const std::string& program) {
  if (!is_posix())
    return "needs fault injection into system calls (fiu), which this system does not have";
  if (!have_command("fiu-run")) return "fiu-run (Debian package fiu-utils) is not installed";
  if (programs_sanitized())
    return "fiu's preloaded library cannot run beside the sanitizer runtime";
  return fiu_cannot_act_on(program);
}
#define SKIP_UNLESS_FIU_ACTS_ON(program)                                                 \
  if (const std::string why_fiu = ::txtest::fiu_unusable_for(program); !why_fiu.empty()) \
  GTEST_SKIP() << why_fiu

// Where TX_VIEW puts a report: the directory and the name joined with the
// system's separator, unless the directory already ends in one.
std::string report_path(const std::string& dir, const std::string& name);
char separator();
// The device that reads as an empty file.
std::string null_device();

// POSIX machinery, for tests that skip elsewhere (see is_posix).
bool make_fifo(const std::string& path);
bool mount_tmpfs(const std::string& path, const std::string& size);  // root only
void unmount(const std::string& path);
bool set_owner(const std::string& path, unsigned owner, unsigned group);
bool owner_of(const std::string& path, unsigned& owner, unsigned& group);

// Windows machinery, for tests that skip on POSIX: a file's access rights
// (the access control list of its security descriptor) in the system's
// string form, and setting them from that form. False or empty on POSIX.
bool set_access_rights(const std::string& path, const std::string& rights);
std::string access_rights(const std::string& path);

// Windows machinery: a file held open by another program that lets others
// read it but not delete or replace it, the way a door keeps its log open.
// Tests of it skip on POSIX, which has no such sharing rules.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

 private:
  [[maybe_unused]] void* handle_;  // the Windows handle; POSIX has none
};

// Ends a program started by spawn_program at once, as kill -9 does.
void kill_program(int pid);
// Sends signal sig to a program started by spawn_program (POSIX only).
void signal_program(int pid, int sig);
// The signals that end a run from outside: a shutdown, a closed terminal, a
// quit key (none on Windows).
std::vector<int> termination_signals();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
void append_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace txtest
