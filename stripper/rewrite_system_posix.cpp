// TX_CLEAN's system layer on POSIX systems: the system calls only (what
// every system shares is in rewrite_system.cpp).
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "rewrite_system.h"
#include "run_error.h"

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

// Failures to copy attributes come back as the call's result; libattr's own
// messages are not wanted on the console.
void quiet_error(struct error_context*, const char*, ...) {}
const char* quiet_quote(struct error_context*, const char* name) { return name; }
void quiet_quote_free(struct error_context*, const char*) {}

// Every extended attribute but the access control lists, which the
// permission copy takes care of.
int copy_other_attribute(const char* name, struct error_context* ctx) {
  const std::string_view n(name);
  if (n.rfind("system.posix_acl_", 0) == 0 || n.rfind("system.nfs4", 0) == 0) return 0;
  return attr_copy_check_permissions(name, ctx);
}

}  // namespace

std::uint64_t system_copy(Handle from, std::uint64_t offset, std::uint64_t length, Handle to,
                          Site read_site, Site write_site) {
  auto in_off = static_cast<off_t>(offset);
  std::uint64_t copied = 0;
  while (copied < length) {
    const std::uint64_t left = length - copied;
    const std::size_t want = left > (1u << 30) ? (1u << 30) : static_cast<std::size_t>(left);
    const ssize_t n =
        ::copy_file_range(static_cast<int>(from), &in_off, static_cast<int>(to), nullptr, want, 0);
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) run_error(kLogChanged, read_site);
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
        errno != EPERM)
      io_error(errno == EIO ? read_site : write_site);
    break;
  }
  return copied;
}

std::uint64_t current_dir_device(Site site) {
  struct stat st {};
  if (::stat(".", &st) != 0) io_error(site);
  return static_cast<std::uint64_t>(st.st_dev);
}

std::string resolved_path(const std::string& path, Site site, Missing missing) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr && missing == Missing::kAllowed) return "";
  if (real == nullptr) io_error(site);
  std::string result(real);
  std::free(real);
  return result;
}

std::string dir_prefix(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

void copy_owner_and_attributes(Handle copy, const std::string& copy_path, Handle log,
                               const std::string& log_path, const FileInfo& id, Site site) {
  const int fd = static_cast<int>(copy);
  const int from = static_cast<int>(log);
  // Owner and group first: changing them may clear set-id bits, which the
  // permissions below then put back. Only a privileged run may give a file
  // away; otherwise the copy belongs to whoever runs the rewrite.
  if ((id.owner != ::geteuid() || id.group != ::getegid()) &&
      ::fchown(fd, static_cast<uid_t>(id.owner), static_cast<gid_t>(id.group)) != 0 &&
      errno != EPERM)
    io_error(site);
  struct error_context quiet = {quiet_error, quiet_quote, quiet_quote_free};
  // The permission bits with the access control list, if the log has one.
  errno = 0;
  if (::perm_copy_fd(log_path.c_str(), from, copy_path.c_str(), fd, &quiet) != 0) io_error(site);
  // The set-id and sticky bits, which the copy above leaves out. The
  // permission bits are the log's own, so an access control list's mask
  // stays as it was.
  if ((id.attributes & 07000) != 0 && ::fchmod(fd, static_cast<mode_t>(id.attributes)) != 0)
    io_error(site);
  // Other extended attributes (user attributes, security labels). A log with
  // none, or a file system without them, has nothing to copy.
  errno = 0;
  if (::attr_copy_fd(log_path.c_str(), from, copy_path.c_str(), fd, copy_other_attribute, &quiet) !=
          0 &&
      errno != ENOTSUP && errno != 0)
    io_error(site);
}

bool open_files_can_be_replaced() { return true; }

bool lift_read_only(const std::string&, Site) { return false; }

void put_read_only_back(const std::string&, Replaced, Site) {}

void append_from_now_on(Handle h, Site site) {
  const int fd = static_cast<int>(h);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_APPEND) != 0) io_error(site);
}

void sync_dir_of(const std::string& path, Site site) {
  const std::string dir = dir_prefix(path);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory the run may write to but not read (mode 0333) cannot be
  // opened to be synced; the rename is done, and the system writes the entry
  // in its own time.
  if (fd < 0 && errno == EACCES) return;
  if (fd < 0) io_error(site);
  // Some file systems cannot sync a directory and say so with EINVAL.
  if (::fsync(fd) != 0 && errno != EINVAL) io_error(site);
  ::close(fd);
}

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
  return writer_seen_in_proc(fd) ? Lease::kWriterOpen : Lease::kUnavailable;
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

std::int64_t wall_clock_ns() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t time_step_ns(Handle h, const FileInfo& id) {
  // FAT keeps the time of a write to 2 seconds, and a file system that keeps
  // whole seconds (an ext4 of small inodes) shows times without a fraction.
  struct statfs fs {};
  constexpr long kMsdos = 0x4d44;
  if (::fstatfs(static_cast<int>(h), &fs) == 0 && static_cast<long>(fs.f_type) == kMsdos)
    return 2'000'000'000;
  if (id.modified_ns % 1'000'000'000 == 0 && id.changed_ns % 1'000'000'000 == 0)
    return 1'000'000'000;
  // Others take the time of a write from the clock that moves once a tick.
  struct timespec tick {};
  if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return 20'000'000;
  return 2 * (static_cast<std::int64_t>(tick.tv_sec) * 1'000'000'000 + tick.tv_nsec);
}

void sleep_us(unsigned us) {
  struct timespec t {
    static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000L
  };
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

std::uint64_t now_ms() {
  struct timespec t {};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000u +
         static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
}

}  // namespace tx
