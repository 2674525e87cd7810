// The locks and the lease on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// Reads the small file at path (relative to dir) into text, which ends in
// a NUL; false when it cannot be read.
template <std::size_t N>
bool read_small(int dir, const char* path, char (&text)[N]) {
  const int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t n = ::read(fd, text, N - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  return true;
}

// Whether the descriptor that fdinfo/N tells of is open for writing: its
// "flags:" line, in octal.
bool open_for_writing(int task, const char* fd_name) {
  char path[64], text[512];
  std::snprintf(path, sizeof path, "fdinfo/%s", fd_name);
  if (!read_small(task, path, text)) return false;
  const char* flags = std::strstr(text, "flags:");
  if (flags == nullptr) return false;
  const unsigned long mode = std::strtoul(flags + 6, nullptr, 8);
  return (mode & O_ACCMODE) != O_RDONLY;
}

// What the system shows of one process or thread.
enum class Seen { kNothing, kWriter, kUnreadable };

// The log among the descriptors of one thread's table (task: its directory
// in /proc, open).
Seen writer_among_descriptors(int task, const struct stat& log) {
  const int fd_dir = ::openat(task, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_dir < 0) return errno == EACCES ? Seen::kUnreadable : Seen::kNothing;
  DIR* fds = ::fdopendir(fd_dir);
  if (fds == nullptr) {
    ::close(fd_dir);
    return Seen::kNothing;
  }
  Seen seen = Seen::kNothing;
  while (const dirent* f = ::readdir(fds)) {
    struct stat st {};
    if (!all_digits(f->d_name)) continue;
    if (::fstatat(fd_dir, f->d_name, &st, 0) != 0) {
      // Entries that are listed but cannot be followed (a security module's
      // rule): none of this table's can be.
      if (errno == EACCES) break;
      continue;
    }
    if (st.st_dev != log.st_dev || st.st_ino != log.st_ino) continue;
    if (open_for_writing(task, f->d_name)) {
      seen = Seen::kWriter;
      break;
    }
  }
  ::closedir(fds);
  return seen;
}

// A shared mapping of the log ("??s" in maps): writes go through it, or may
// once it is made writable, even with its descriptor closed. The file is read a piece at a time; a
// line cut at a piece's end is read again at the next.
bool log_mapped_shared(int process, const struct stat& log) {
  const int fd = ::openat(process, "maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char want[48];
  std::snprintf(want, sizeof want, " %02x:%02x %llu", static_cast<unsigned>(major(log.st_dev)),
                static_cast<unsigned>(minor(log.st_dev)),
                static_cast<unsigned long long>(log.st_ino));
  static char text[64 * 1024];
  std::size_t kept = 0;
  bool mapped = false;
  for (;;) {
    const ssize_t n = ::read(fd, text + kept, sizeof text - 1 - kept);
    if (n <= 0) break;
    const std::size_t have = kept + static_cast<std::size_t>(n);
    text[have] = '\0';
    char* line = text;
    for (char* end; !mapped && (end = std::strchr(line, '\n')) != nullptr; line = end + 1) {
      *end = '\0';
      // "start-end perms offset dev inode path"
      const char* perms = std::strchr(line, ' ');
      if (perms == nullptr || std::strlen(perms) < 5 || perms[4] != 's') continue;
      const char* offset = std::strchr(perms + 1, ' ');
      const char* dev = offset == nullptr ? nullptr : std::strchr(offset + 1, ' ');
      if (dev == nullptr) continue;
      const std::size_t w = std::strlen(want);
      if (std::strncmp(dev, want, w) == 0 && (dev[w] == ' ' || dev[w] == '\0')) mapped = true;
    }
    if (mapped) break;
    kept = have - static_cast<std::size_t>(line - text);
    if (kept == sizeof text - 1) kept = 0;  // a line longer than the buffer: not a mapping's
    std::memmove(text, line, kept);
  }
  ::close(fd);
  return mapped;
}

// Whether a process whose directory /proc shows as root's may be a writer
// hidden from the run: one of the run's own user that is not dumpable (it
// gave up root without an exec, or was started set-id), whose files the
// system hides even from that user, or root's own acting as that user
// (seteuid). Its users are in "status": real, effective, saved and file
// system.
bool may_be_own_users(int process, uid_t me) {
  char text[4096];
  if (!read_small(process, "status", text)) return false;
  const char* uid = std::strstr(text, "\nUid:");
  if (uid == nullptr) return false;
  const char* at = uid + 5;
  for (int i = 0; i < 4; ++i) {
    char* next = nullptr;
    const unsigned long id = std::strtoul(at, &next, 10);
    if (next == at) break;
    if (id == me) return true;
    at = next;
  }
  return false;
}

// One process that /proc shows as the run's own (or any, for root): each of
// its threads' descriptor tables (a thread may have one of its own, and a
// process whose first thread has ended shows none but under its other
// threads), and its mappings. One whose files the run may not read all the
// same (it acts as the run's user, with root's real user) is unreadable:
// it may be a writer.
Seen writer_in_process(int process, const struct stat& log) {
  const int tasks_dir = ::openat(process, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks_dir < 0) return Seen::kNothing;  // gone meanwhile
  DIR* tasks = ::fdopendir(tasks_dir);
  if (tasks == nullptr) {
    ::close(tasks_dir);
    return Seen::kNothing;
  }
  Seen seen = Seen::kNothing;
  pid_t first = 0;
  while (seen != Seen::kWriter) {
    const dirent* t = ::readdir(tasks);
    if (t == nullptr) break;
    if (!all_digits(t->d_name)) continue;
    const pid_t tid = static_cast<pid_t>(std::strtol(t->d_name, nullptr, 10));
    // A thread that shares the table of the first one looked at adds nothing.
    if (first != 0 && ::syscall(SYS_kcmp, first, tid, KCMP_FILES, 0, 0) == 0) continue;
    const int task = ::openat(tasks_dir, t->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (task < 0) continue;
    const Seen here = writer_among_descriptors(task, log);
    ::close(task);
    if (here == Seen::kUnreadable) {
      seen = Seen::kUnreadable;
      break;
    }
    if (here == Seen::kWriter) seen = Seen::kWriter;
    if (first == 0) first = tid;
  }
  ::closedir(tasks);
  if (seen == Seen::kNothing && log_mapped_shared(process, log)) seen = Seen::kWriter;
  return seen;
}

// Without a lease the system does not tell of writers, but /proc shows the
// files that every process this run may look at has open (its own user's,
// or all of them for root). Another user's processes are passed over by the
// owner of their directory, without a look inside; for one shown as root's,
// its users tell whether it may be a writer hidden from the run.
Writers writers_in_proc(int log) {
  struct stat id {};
  if (::fstat(log, &id) != 0) return Writers::kNoneSeen;
  const int proc_dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc_dir < 0) return Writers::kNoneSeen;
  DIR* proc = ::fdopendir(proc_dir);
  if (proc == nullptr) {
    ::close(proc_dir);
    return Writers::kNoneSeen;
  }
  const uid_t me = ::geteuid();
  const std::string self = std::to_string(::getpid());
  Writers writers = Writers::kNoneSeen;
  while (writers == Writers::kNoneSeen) {
    const dirent* p = ::readdir(proc);
    if (p == nullptr) break;
    if (!all_digits(p->d_name) || self == p->d_name) continue;
    struct stat owner {};
    if (me != 0 && (::fstatat(proc_dir, p->d_name, &owner, 0) != 0 ||
                    (owner.st_uid != me && owner.st_uid != 0)))
      continue;
    const int process = ::openat(proc_dir, p->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (process < 0) continue;
    // Shown as root's to a run that is not: root's own, or one hidden from
    // the run.
    const bool hidden = me != 0 && owner.st_uid == 0;
    if (hidden ? may_be_own_users(process, me) : writer_in_process(process, id) != Seen::kNothing)
      writers = Writers::kMayBeThere;
    ::close(process);
  }
  ::closedir(proc);
  return writers;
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
  // the writers that can be seen are looked for (look_for_writers).
  if (e == EAGAIN || e == EBUSY) return Lease::kWriterOpen;
  return Lease::kUnavailable;
}

Writers look_for_writers(Handle log) { return writers_in_proc(static_cast<int>(log)); }

namespace {

// The watch on the log's opens: an inotify instance with one watch, on the
// file the handle is open on, and what it has told so far.
struct OpenWatch {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  Opens seen;
};
OpenWatch g_watch;

// What the watch has queued since the last time.
void take_events() {
  alignas(struct inotify_event) char events[4096];
  for (;;) {
    const ssize_t n = ::read(g_watch.fd, events, sizeof events);
    if (n <= 0) return;  // none queued (EAGAIN), or the watch is gone
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct inotify_event*>(events + at);
      if ((e->mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0) g_watch.seen.known = false;
      // In the order they came: a close with none of the opens since open
      // closes a file opened before the watch.
      if ((e->mask & IN_OPEN) != 0) ++g_watch.seen.open_now;
      if ((e->mask & IN_CLOSE) != 0 && g_watch.seen.open_now > 0) --g_watch.seen.open_now;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
    }
  }
}

}  // namespace

void watch_opens(Handle log) {
  struct stat id {};
  if (::fstat(static_cast<int>(log), &id) != 0) return;
  if (g_watch.fd >= 0 && g_watch.device == id.st_dev && g_watch.inode == id.st_ino) return;
  stop_watching_opens();
  g_watch.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (g_watch.fd < 0) return;
  // The file the handle is open on, whatever its name leads to now.
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", static_cast<int>(log));
  if (::inotify_add_watch(g_watch.fd, path, IN_OPEN | IN_CLOSE) < 0) {
    stop_watching_opens();
    return;
  }
  g_watch.device = id.st_dev;
  g_watch.inode = id.st_ino;
  g_watch.seen.known = true;
}

Opens opens_now() {
  if (g_watch.fd >= 0) take_events();
  return g_watch.seen;
}

void stop_watching_opens() {
  if (g_watch.fd >= 0) ::close(g_watch.fd);
  g_watch = OpenWatch{};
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
