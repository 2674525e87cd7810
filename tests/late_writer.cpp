// A stand-in for a door that looked the log's name up in the moment before
// TX_CLEAN renames its copy over the log, preloaded into TX_CLEAN by a test:
// when TX_CLEAN renames a file onto the path TX_LATE_LOG, the line
// TX_LATE_LINE is written into the file that path names then (the old log),
// right before the rename with TX_LATE_WHEN=before, or through a descriptor
// opened before it, right after, with TX_LATE_WHEN=after, or 200 ms after
// by a process that holds that descriptor open till then, with
// TX_LATE_WHEN=held. With TX_LATE_WHEN=closed-in-a-pause that process
// writes its line and ends while TX_CLEAN is in its first pause at least
// 20 ms after the rename: TX_CLEAN wakes to find the line written and the
// log closed. Once per run.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using RenameCall = int (*)(const char*, const char*);
using NanosleepCall = int (*)(const struct timespec*, struct timespec*);

NanosleepCall real_nanosleep() {
  static const auto real = reinterpret_cast<NanosleepCall>(dlsym(RTLD_NEXT, "nanosleep"));
  return real;
}

void write_line(int fd, const char* line) {
  const std::size_t n = std::strlen(line);
  if (fd < 0 || ::write(fd, line, n) != static_cast<ssize_t>(n)) std::abort();
}

std::uint64_t now_ns() {
  struct timespec t {};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(t.tv_nsec);
}

// The door of closed-in-a-pause: its process, the pipe that tells it to
// write, and when the rename was.
pid_t pausing_door = -1;
int go_pipe = -1;
std::uint64_t renamed_at = 0;

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<RenameCall>(dlsym(RTLD_NEXT, "rename"));
  static bool done = false;
  const char* log = std::getenv("TX_LATE_LOG");
  const char* line = std::getenv("TX_LATE_LINE");
  const char* when = std::getenv("TX_LATE_WHEN");
  if (done || log == nullptr || line == nullptr || when == nullptr || std::strcmp(to, log) != 0)
    return real(from, to);
  done = true;
  const int fd = ::open(to, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (std::strcmp(when, "before") == 0) write_line(fd, line);
  const int result = real(from, to);
  if (std::strcmp(when, "after") == 0) write_line(fd, line);
  if (std::strcmp(when, "held") == 0 && ::fork() == 0) {
    const struct timespec pause { 0, 200'000'000 };
    real_nanosleep()(&pause, nullptr);
    write_line(fd, line);
    ::_exit(0);
  }
  if (std::strcmp(when, "closed-in-a-pause") == 0) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) std::abort();
    pausing_door = ::fork();
    if (pausing_door < 0) std::abort();
    if (pausing_door == 0) {
      ::close(p[1]);
      char go = 0;
      if (::read(p[0], &go, 1) != 1) ::_exit(1);
      write_line(fd, line);
      ::_exit(0);
    }
    ::close(p[0]);
    go_pipe = p[1];
    renamed_at = now_ns();
  }
  ::close(fd);
  return result;
}

extern "C" int nanosleep(const struct timespec* pause, struct timespec* left) {
  if (pausing_door > 0 && now_ns() - renamed_at >= 20'000'000u) {
    const pid_t door = pausing_door;
    pausing_door = -1;
    if (::write(go_pipe, "w", 1) != 1) std::abort();
    ::close(go_pipe);
    int status = 0;
    if (::waitpid(door, &status, 0) != door || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::abort();
  }
  return real_nanosleep()(pause, left);
}
