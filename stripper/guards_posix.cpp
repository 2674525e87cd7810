// The locks and the lease on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "clocks.h"
#include "guards.h"

namespace tx {

namespace {

// The log whose lease a writer may break, and whether one has.
std::atomic<int> g_lease_fd{-1};
volatile sig_atomic_t g_lease_broken = 0;

// A writer that opens a leased log waits until the lease is given up: it is
// given up at once, and the rewrite learns of it from the flag.
extern "C" void on_lease_break(int) {
  const int saved = errno;
  const int fd = g_lease_fd.exchange(-1);
  if (fd >= 0) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  g_lease_broken = 1;
  errno = saved;
}

// The lease's signal handler, set up when the first lease is taken. The
// signal must arrive, whatever mask whoever started us left.
void handle_lease_breaks() {
  static bool handled = false;
  if (handled) return;
  handled = true;
  struct sigaction lease {};
  lease.sa_handler = on_lease_break;
  sigemptyset(&lease.sa_mask);
  lease.sa_flags = SA_RESTART;
  ::sigaction(SIGIO, &lease, nullptr);
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  ::sigprocmask(SIG_UNBLOCK, &io, nullptr);
}

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Whether the descriptor that /proc/PID/fdinfo/N tells of is open for
// writing: its "flags:" line, in octal.
bool open_for_writing(const std::string& fdinfo) {
  const int fd = ::open(fdinfo.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* flags = std::strstr(text, "flags:");
  if (flags == nullptr) return false;
  const unsigned long mode = std::strtoul(flags + 6, nullptr, 8);
  return (mode & O_ACCMODE) != O_RDONLY;
}

// Without a lease the system does not tell of writers, but /proc shows the
// files that every process this run may look at has open (its own user's,
// or all of them for root): true when one of them, other than this run, has
// the log open for writing. Processes it may not look at are not seen.
bool writer_seen_in_proc(int log) {
  struct stat id {};
  if (::fstat(log, &id) != 0) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const std::string self = std::to_string(::getpid());
  bool seen = false;
  while (!seen) {
    const dirent* p = ::readdir(proc);
    if (p == nullptr) break;
    if (!all_digits(p->d_name) || self == p->d_name) continue;
    const std::string dir = std::string("/proc/") + p->d_name;
    DIR* fds = ::opendir((dir + "/fd").c_str());
    if (fds == nullptr) continue;
    while (const dirent* f = ::readdir(fds)) {
      struct stat st {};
      if (!all_digits(f->d_name) || ::stat((dir + "/fd/" + f->d_name).c_str(), &st) != 0 ||
          st.st_dev != id.st_dev || st.st_ino != id.st_ino)
        continue;
      if (open_for_writing(dir + "/fdinfo/" + f->d_name)) {
        seen = true;
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return seen;
}

}  // namespace

Handle lock_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kNoHandle;
  for (;;) {
    if (::flock(fd, LOCK_EX) == 0) return fd;
    if (errno != EINTR) break;
  }
  // A file system without locks (some network ones): no guard there.
  ::close(fd);
  return kNoHandle;
}

void unlock_dir(Handle lock) {
  if (lock != kNoHandle) ::close(static_cast<int>(lock));
}

namespace {

// The look through /proc reads every process's descriptors, which takes
// long beside a busy board: a look that saw no writer stands for
// kProcLookMs, so that the rewrite's rounds stay short enough for a door
// that writes every few milliseconds to leave it a moment of quiet. A door
// that holds the log open is seen at the next look; one that opens it for
// each line is not waited for (the old file is watched after the rename).
constexpr std::uint64_t kProcLookMs = 250;

bool writer_seen_unleased(int log) {
  static std::uint64_t looked_at = 0;
  static struct stat looked_for {};
  struct stat id {};
  if (::fstat(log, &id) != 0) return false;
  const std::uint64_t now = now_ms();
  if (looked_at != 0 && id.st_dev == looked_for.st_dev && id.st_ino == looked_for.st_ino &&
      now - looked_at < kProcLookMs)
    return false;
  if (writer_seen_in_proc(log)) return true;
  looked_at = now;
  looked_for = id;
  return false;
}

}  // namespace

Lease take_lease(Handle log) {
  handle_lease_breaks();
  const int fd = static_cast<int>(log);
  g_lease_broken = 0;
  g_lease_fd.store(fd);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::kHeld;
  const int e = errno;
  g_lease_fd.store(-1);
  // EAGAIN: the file is open for writing somewhere. Otherwise the run may not
  // lease this file (another owner) or its file system has no leases; then
  // the writers that can be seen are looked for.
  if (e == EAGAIN || e == EBUSY) return Lease::kWriterOpen;
  return writer_seen_unleased(fd) ? Lease::kWriterOpen : Lease::kUnavailable;
}

bool lease_broken() { return g_lease_broken != 0; }

void drop_lease(Handle log) {
  if (g_lease_fd.exchange(-1) >= 0) ::fcntl(static_cast<int>(log), F_SETLEASE, F_UNLCK);
}

void wait_for_lease_break(unsigned ms) {
  struct timespec t {
    static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L
  };
  // The lease's signal ends the sleep; any other starts it again for the rest.
  while (g_lease_broken == 0 && ::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace tx
