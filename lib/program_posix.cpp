// A program's start, end and console on POSIX systems: the closed standard
// descriptors, the Ctrl-C and termination handlers, and the terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "per_system.h"
#include "program.h"
#include "run_error.h"

namespace tx {
namespace {

// The terminal echoes ^C itself when it shows control characters.
bool g_terminal_echoes_break = false;

// The signals that stop a run, held off while the files they remove change.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
sigset_t g_unheld;

void write_fd_ignoring_errors(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// A shutdown, a closed terminal or a quit key: the half-written copy goes,
// then the signal ends the run as it would have without us.
extern "C" void on_termination(int sig) {
  remove_stop_files();
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

// Standard input, output and error closed by whoever started us are opened
// on the null device, so that no file the run opens takes their numbers and
// gets console text or the run-time error report.
void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open by now, so this one gets fd.
    if (::open("/dev/null", O_RDWR) < 0) ::_exit(127);
  }
}

extern "C" void on_keyboard_break(int) {
  const int saved = errno;
  if (g_terminal_echoes_break)
    write_fd_ignoring_errors(STDERR_FILENO, "\r\n", 2);
  else
    write_fd_ignoring_errors(STDERR_FILENO, "^C\r\n", 4);
  remove_stop_files();
  errno = saved;
  ::_exit(255);
}

}  // namespace

namespace sys {

ConsoleKind start_process() {
  open_missing_standard_descriptors();
  // A closed pipe on standard error or output must not end the run.
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes the write that passes it fail (EFBIG), which the
  // run reports, instead of ending the run with the copy left behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // Nor a SIGIO, which a terminal or a caller's socket set for signal-driven
  // input raises in the whole process group when a key comes: the only one a
  // run asks for is its lease's, whose handler TX_CLEAN sets up with the
  // lease.
  ::signal(SIGIO, SIG_IGN);

  ConsoleKind console;
  struct winsize ws {};
  if (::isatty(STDERR_FILENO) == 1) {
    console.shows_counts = true;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 60)
      console.has_column60 = true;
    struct termios tio {};
    if (::tcgetattr(STDERR_FILENO, &tio) == 0)
      g_terminal_echoes_break = (tio.c_lflag & ECHO) != 0 && (tio.c_lflag & ECHOCTL) != 0;
  }

  // A signal that whoever started us ignores stays ignored: a job that a
  // script starts in the background ignores SIGINT and SIGQUIT.
  const auto handle_unless_ignored = [](int sig, void (*handler)(int)) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  };
  handle_unless_ignored(SIGINT, on_keyboard_break);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) handle_unless_ignored(sig, on_termination);
  return console;
}

void exit_process(int code) { ::_exit(code); }

void remove_now(const char* path) { ::unlink(path); }

void hold_stops() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : kStopSignals) sigaddset(&stops, sig);
  ::sigprocmask(SIG_BLOCK, &stops, &g_unheld);
}

void release_stops() { ::sigprocmask(SIG_SETMASK, &g_unheld, nullptr); }

std::uint32_t process_number() { return static_cast<std::uint32_t>(::getpid()); }

std::uint64_t fine_clock() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(t.tv_nsec);
}

}  // namespace sys

int last_error_code() {
  const int e = errno;
  if (e == ENOSPC || e == EDQUOT) return kDiskFull;
  return e != 0 ? e : kDiskFull;
}

void stdout_write(std::string_view text) {
  write_fd_ignoring_errors(STDOUT_FILENO, text.data(), text.size());
}

void console_write(std::string_view text) {
  write_fd_ignoring_errors(STDERR_FILENO, text.data(), text.size());
}

}  // namespace tx
