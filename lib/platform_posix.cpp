// The system layer on POSIX systems: the system calls only (what every
// system shares is in platform.cpp).
#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform.h"
#include "platform_system.h"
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

FileInfo id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint32_t>(st.st_mode & 07777),
          st.st_uid,
          st.st_gid,
          static_cast<std::uint64_t>(st.st_nlink),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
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

namespace sys {

ConsoleKind start_process() {
  open_missing_standard_descriptors();
  // A closed pipe on standard error or output must not end the run.
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes the write that passes it fail (EFBIG), which the
  // run reports, instead of ending the run with the copy left behind.
  ::signal(SIGXFSZ, SIG_IGN);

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

  struct sigaction lease {};
  lease.sa_handler = on_lease_break;
  sigemptyset(&lease.sa_mask);
  lease.sa_flags = SA_RESTART;
  ::sigaction(SIGIO, &lease, nullptr);
  // The lease's signal must arrive, whatever mask whoever started us left.
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  ::sigprocmask(SIG_UNBLOCK, &io, nullptr);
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

char path_separator() { return '/'; }

std::uint32_t process_number() { return static_cast<std::uint32_t>(::getpid()); }

std::uint64_t fine_clock() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(t.tv_nsec);
}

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

Handle open_log(const std::string& path, Accept accept) {
  // O_NONBLOCK so that a FIFO without a writer cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoHandle;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      (accept == Accept::kRegularFileOnly && !S_ISREG(st.st_mode))) {
    ::close(fd);
    return kNoHandle;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    ::close(fd);
    return kNoHandle;
  }
  return fd;
}

bool is_device(Handle h) {
  struct stat st {};
  return ::fstat(static_cast<int>(h), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

std::size_t read_some(Handle h, char* buf, std::size_t n, Site site) {
  for (;;) {
    const ssize_t r = ::read(static_cast<int>(h), buf, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) io_error(site);
  }
}

std::size_t read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Site site) {
  for (;;) {
    const ssize_t r = ::pread(static_cast<int>(h), buf, n, static_cast<off_t>(offset));
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) io_error(site);
  }
}

void write_all(Handle h, const char* buf, std::size_t n, Site site) {
  while (n > 0) {
    const ssize_t w = ::write(static_cast<int>(h), buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) io_error(site);
    if (w == 0) run_error(kDiskFull, site);
    buf += w;
    n -= static_cast<std::size_t>(w);
  }
}

void sync_file(Handle h, Site site) {
  if (::fsync(static_cast<int>(h)) != 0) io_error(site);
}

void start_writeback(Handle h, std::uint64_t offset, std::uint64_t length) {
  // Errors surface at the sync that follows; this only starts the work early.
  ::sync_file_range(static_cast<int>(h), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

void close_file(Handle h, Site site) {
  if (::close(static_cast<int>(h)) != 0 && errno != EINTR) io_error(site);
}

FileInfo file_info(Handle h, Site site) {
  struct stat st {};
  if (::fstat(static_cast<int>(h), &st) != 0) io_error(site);
  return id_of(st);
}

bool path_info(const std::string& path, FileInfo& id) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  id = id_of(st);
  return true;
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

Handle create_new_file(const std::string& path, Readers readers) {
  const mode_t mode = readers == Readers::kShared ? 0666 : S_IRUSR | S_IWUSR;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return fd < 0 ? kNoHandle : fd;
}

Renamed rename_over(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? Renamed::kDone : Renamed::kFailed;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> names_in_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// The mark is an exclusive lock on the file, which lives as long as the
// descriptor: a run that is killed leaves its file unlocked.
void mark_in_use(Handle h) {
  while (::flock(static_cast<int>(h), LOCK_EX) != 0 && errno == EINTR) {
  }
}

bool remove_if_unused(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  struct stat at_name {};
  // Only what the lock shows unused, and only while the name still leads to
  // the file locked.
  const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                       st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       ::lstat(path.c_str(), &at_name) == 0 && at_name.st_dev == st.st_dev &&
                       at_name.st_ino == st.st_ino && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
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

bool replace_file(const std::string& from, const std::string& to, Site site) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EXDEV) return false;
  io_error(site);
}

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

Lease take_lease(Handle log) {
  const int fd = static_cast<int>(log);
  g_lease_broken = 0;
  g_lease_fd.store(fd);
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::kHeld;
  const int e = errno;
  g_lease_fd.store(-1);
  // EAGAIN: the file is open for writing somewhere. Otherwise the run may not
  // lease this file (another owner) or its file system has no leases.
  return e == EAGAIN || e == EBUSY ? Lease::kWriterOpen : Lease::kUnavailable;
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

std::int64_t wall_clock_ns() { return static_cast<std::int64_t>(sys::fine_clock()); }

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
