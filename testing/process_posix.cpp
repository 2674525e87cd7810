#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <stdexcept>

#include "posix_child.h"
#include "process.h"

namespace txtest {

namespace {

RunResult run_words(std::vector<std::string> words, const std::string& cwd, bool broken_stderr) {
  std::vector<char*> argv = argv_of(words);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  if (broken_stderr) close(err_pipe[0]);  // before the child starts: no reader ever
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    close(out_pipe[0]);
    if (!broken_stderr) close(err_pipe[0]);
    exec_in(cwd, argv);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {broken_stderr ? -1 : err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_fds = broken_stderr ? 1 : 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  wait_for_child(pid, result.exit_code, result.signal);
  return result;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, bool broken_stderr) {
  return run_words(launch_words({}, program, args), cwd, broken_stderr);
}

RunResult run_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                      const std::vector<std::string>& args, const std::string& cwd) {
  return run_words(launch_words(wrapper, program, args), cwd, false);
}

namespace {

// A child with its standard descriptors on the null device, and closed_fd,
// when not -1, closed.
pid_t start_quietly(std::vector<std::string> words, const std::string& cwd, int closed_fd) {
  std::vector<char*> argv = argv_of(words);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    for (int i = 0; i <= 2; ++i) dup2(devnull, i);
    if (devnull > 2) close(devnull);
    if (closed_fd >= 0) close(closed_fd);
    exec_in(cwd, argv);
  }
  return pid;
}

}  // namespace

int run_with_closed_descriptor(const std::string& program, const std::vector<std::string>& args,
                               const std::string& cwd, int fd) {
  return wait_program(start_quietly(launch_words({}, program, args), cwd, fd)).exit_code;
}

int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd) {
  return start_quietly(launch_words({}, program, args), cwd, -1);
}

int spawn_wrapped(const std::vector<std::string>& wrapper, const std::string& program,
                  const std::vector<std::string>& args, const std::string& cwd) {
  return start_quietly(launch_words(wrapper, program, args), cwd, -1);
}

RunResult wait_program(int pid) {
  RunResult result;
  wait_for_child(pid, result.exit_code, result.signal);
  return result;
}

void kill_program(int pid) { kill(pid, SIGKILL); }

void signal_program(int pid, int sig) { kill(pid, sig); }

std::vector<int> termination_signals() { return {SIGTERM, SIGHUP, SIGQUIT}; }

int input_signal() { return SIGIO; }

}  // namespace txtest
