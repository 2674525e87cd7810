// Stand-ins for what happens around TX_CLEAN's look through /proc for
// writers, preloaded into TX_CLEAN by a test; the run ends each look by
// closing its listing of /proc.
//
// TX_LOOK_MS: each look takes that many milliseconds longer, spent at its
// end, as beside thousands of the run's user's processes.
//
// TX_DOOR_LOG, TX_DOOR_LINES, TX_DOOR_DONE: a door that opens the log just
// after the run's first look. A door process is forked that opens the log
// TX_DOOR_LOG for appending and writes TX_DOOR_LINES lines one every 50 ms,
// holding the log open all the while, and then makes the file TX_DOOR_DONE.
// Its first line comes at once, or with TX_DOOR_WAIT_MS that many
// milliseconds after the open. The run goes on only once the door has
// opened the log (and written its first line, when that comes at once).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using ClosedirCall = int (*)(DIR*);

void write_all(int fd, const char* bytes, std::size_t n) {
  if (::write(fd, bytes, n) != static_cast<ssize_t>(n)) ::_exit(2);
}

void pause_ms(long ms) {
  const struct timespec pause { static_cast<time_t>(ms / 1000), (ms % 1000) * 1'000'000L };
  ::nanosleep(&pause, nullptr);
}

void tell(int told) {
  write_all(told, "1", 1);
  ::close(told);
}

// The door: lines D000000, D000001, ... as the door stand-in writes them.
[[noreturn]] void door(const char* log, long lines, long wait_ms, const char* done, int told) {
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != told) ::close(fd);
  const int out = ::open(log, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out < 0) ::_exit(2);
  if (wait_ms > 0) {
    tell(told);
    pause_ms(wait_ms);
  }
  for (long n = 0; n < lines; ++n) {
    char line[96];
    const int len =
        std::snprintf(line, sizeof line, "01-Jan-93 12:00 C:\\DOOR\\D%06ld.ZIP - Door\r\n", n);
    write_all(out, line, static_cast<std::size_t>(len));
    if (n == 0 && wait_ms == 0) tell(told);
    pause_ms(50);
  }
  ::close(out);
  const int mark = ::open(done, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (mark >= 0) ::close(mark);
  ::_exit(0);
}

bool is_proc(DIR* d) {
  struct stat listed {
  }, proc{};
  return ::fstat(::dirfd(d), &listed) == 0 && ::stat("/proc", &proc) == 0 &&
         listed.st_dev == proc.st_dev && listed.st_ino == proc.st_ino;
}

}  // namespace

extern "C" int closedir(DIR* d) {
  static const auto real = reinterpret_cast<ClosedirCall>(dlsym(RTLD_NEXT, "closedir"));
  static bool done = false;
  if (const char* ms = std::getenv("TX_LOOK_MS"); ms != nullptr && is_proc(d))
    pause_ms(std::strtol(ms, nullptr, 10));
  const char* log = std::getenv("TX_DOOR_LOG");
  const char* lines = std::getenv("TX_DOOR_LINES");
  const char* mark = std::getenv("TX_DOOR_DONE");
  const char* wait = std::getenv("TX_DOOR_WAIT_MS");
  if (done || log == nullptr || lines == nullptr || mark == nullptr || !is_proc(d)) return real(d);
  done = true;
  const int result = real(d);
  int told[2];
  if (::pipe(told) != 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(told[0]);
    door(log, std::strtol(lines, nullptr, 10), wait == nullptr ? 0 : std::strtol(wait, nullptr, 10),
         mark, told[1]);
  }
  ::close(told[1]);
  char got = 0;
  if (::read(told[0], &got, 1) != 1) std::abort();
  ::close(told[0]);
  return result;
}
