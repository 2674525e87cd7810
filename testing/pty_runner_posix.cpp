#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "posix_child.h"
#include "process.h"
#include "pty_runner.h"

namespace txtest {

PtyResult run_in_pty(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, unsigned short columns, bool echo_control,
                     const PtyWatcher& on_output) {
  // Through the launcher, as run_program starts a program.
  std::vector<std::string> words = launch_words({}, program, args);
  std::vector<char*> argv = argv_of(words);

  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  // Output bytes pass unchanged; ^C raises SIGINT.
  struct termios tio {};
  cfmakeraw(&tio);
  tio.c_lflag |= ISIG;
  if (echo_control) tio.c_lflag |= ECHO | ECHOCTL;
  tio.c_cc[VINTR] = 3;
  tio.c_cc[VMIN] = 1;
  struct winsize ws {};
  ws.ws_col = columns;
  ws.ws_row = 25;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, &tio, &ws);
  if (pid < 0) throw std::runtime_error("forkpty");
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    close(out_pipe[0]);
    close(out_pipe[1]);
    exec_in(cwd, argv);
  }
  close(out_pipe[1]);
  PtyResult result;
  auto type = [&](const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) < 0) throw std::runtime_error("type");
  };
  struct pollfd fds[2] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
  bool master_open = true, out_open = true;
  while (master_open || out_open) {
    if (poll(fds, 2, 20000) <= 0) break;
    char buf[65536];
    if (master_open && fds[0].revents) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        result.console.append(buf, static_cast<std::size_t>(n));
        if (on_output) on_output(result.console, type);
      } else {
        master_open = false;  // EIO once the last holder of the terminal is gone
        fds[0].fd = -1;
      }
    }
    if (out_open && fds[1].revents) {
      const ssize_t n = read(out_pipe[0], buf, sizeof buf);
      if (n > 0) {
        result.out.append(buf, static_cast<std::size_t>(n));
      } else {
        out_open = false;
        fds[1].fd = -1;
      }
    }
  }
  close(master);
  close(out_pipe[0]);
  wait_for_child(pid, result.exit_code, result.signal);
  return result;
}

}  // namespace txtest
