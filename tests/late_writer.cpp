// A stand-in for a door that looked the log's name up in the moment before
// TX_CLEAN renames its copy over the log, preloaded into TX_CLEAN by a test:
// when TX_CLEAN renames a file onto the path TX_LATE_LOG, the line
// TX_LATE_LINE is written into the file that path names then (the old log),
// right before the rename with TX_LATE_WHEN=before, or through a descriptor
// opened before it, right after, with TX_LATE_WHEN=after, or 200 ms after
// by a process that holds that descriptor open till then, with
// TX_LATE_WHEN=held. Once per run.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using RenameCall = int (*)(const char*, const char*);

void write_line(int fd, const char* line) {
  const std::size_t n = std::strlen(line);
  if (fd < 0 || ::write(fd, line, n) != static_cast<ssize_t>(n)) std::abort();
}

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
    ::nanosleep(&pause, nullptr);
    write_line(fd, line);
    ::_exit(0);
  }
  ::close(fd);
  return result;
}
