// The platform layer on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform.h"

namespace tx {
namespace {

// Decided once at the start: whether counts are shown, and whether the
// cursor may be moved to column 60.
bool g_console_counts = false;
bool g_console_column60 = false;
// The terminal echoes ^C itself when it shows control characters.
bool g_terminal_echoes_break = false;

std::atomic<const char*> g_remove_on_stop{nullptr};
std::string g_remove_on_stop_path;

void write_fd_ignoring_errors(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void remove_stop_file() {
  if (const char* path = g_remove_on_stop.exchange(nullptr)) ::unlink(path);
}

extern "C" void on_keyboard_break(int) {
  const int saved = errno;
  if (g_terminal_echoes_break)
    write_fd_ignoring_errors(STDERR_FILENO, "\r\n", 2);
  else
    write_fd_ignoring_errors(STDERR_FILENO, "^C\r\n", 4);
  remove_stop_file();
  errno = saved;
  ::_exit(255);
}

}  // namespace

void platform_init() {
  // A closed pipe on standard error or output must not end the run.
  ::signal(SIGPIPE, SIG_IGN);

  struct winsize ws {};
  if (::isatty(STDERR_FILENO) == 1) {
    g_console_counts = true;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 60) g_console_column60 = true;
    struct termios tio {};
    if (::tcgetattr(STDERR_FILENO, &tio) == 0)
      g_terminal_echoes_break = (tio.c_lflag & ECHO) != 0 && (tio.c_lflag & ECHOCTL) != 0;
  }

  struct sigaction sa {};
  sa.sa_handler = on_keyboard_break;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
}

void stop_run(int code) {
  remove_stop_file();
  ::_exit(code);
}

int last_error_code() {
  const int e = errno;
  if (e == ENOSPC || e == EDQUOT) return kDiskFull;
  return e != 0 ? e : kDiskFull;
}

void set_remove_on_stop(const std::string& path) {
  g_remove_on_stop.store(nullptr);
  g_remove_on_stop_path = path;
  if (!path.empty()) g_remove_on_stop.store(g_remove_on_stop_path.c_str());
}

const char* find_text(const char* p, std::size_t n, std::string_view text) {
  return static_cast<const char*>(::memmem(p, n, text.data(), text.size()));
}

void stdout_write(std::string_view text) {
  write_fd_ignoring_errors(STDOUT_FILENO, text.data(), text.size());
}

void console_write(std::string_view text) {
  write_fd_ignoring_errors(STDERR_FILENO, text.data(), text.size());
}

bool console_shows_counts() { return g_console_counts; }

bool console_has_column60() { return g_console_column60; }

Handle open_log(const std::string& path, bool regular_only) {
  // O_NONBLOCK so that a FIFO without a writer cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNoHandle;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regular_only && !S_ISREG(st.st_mode))) {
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

Handle create_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? kNoHandle : fd;
}

std::size_t read_some(Handle h, char* buf, std::size_t n, Site site) {
  for (;;) {
    const ssize_t r = ::read(static_cast<int>(h), buf, n);
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) IOFAIL(site);
  }
}

std::size_t read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Site site) {
  for (;;) {
    const ssize_t r = ::pread(static_cast<int>(h), buf, n, static_cast<off_t>(offset));
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) IOFAIL(site);
  }
}

void write_all(Handle h, const char* buf, std::size_t n, Site site) {
  while (n > 0) {
    const ssize_t w = ::write(static_cast<int>(h), buf, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) IOFAIL(site);
    if (w == 0) RUNERROR(kDiskFull, site);
    buf += w;
    n -= static_cast<std::size_t>(w);
  }
}

void sync_file(Handle h, Site site) {
  if (::fsync(static_cast<int>(h)) != 0) IOFAIL(site);
}

void start_writeback(Handle h, std::uint64_t offset, std::uint64_t length) {
  // Errors surface at the sync that follows; this only starts the work early.
  ::sync_file_range(static_cast<int>(h), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

void close_file(Handle h, Site site) {
  if (::close(static_cast<int>(h)) != 0 && errno != EINTR) IOFAIL(site);
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

FileId file_id(Handle h, Site site) {
  struct stat st {};
  if (::fstat(static_cast<int>(h), &st) != 0) IOFAIL(site);
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint32_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

bool path_id(const std::string& path, FileId& id) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint32_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  return true;
}

std::uint64_t current_dir_device(Site site) {
  struct stat st {};
  if (::stat(".", &st) != 0) IOFAIL(site);
  return static_cast<std::uint64_t>(st.st_dev);
}

std::string resolved_path(const std::string& path, Site site) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) IOFAIL(site);
  std::string result(real);
  std::free(real);
  return result;
}

std::string dir_prefix(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

Handle create_new_file(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  return fd < 0 ? kNoHandle : fd;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void keep_mode(Handle h, const FileId& id, Site site) {
  const int fd = static_cast<int>(h);
  // Owner and group first: changing them may clear set-id bits, which the
  // mode below then puts back. Only a privileged run may give a file away;
  // otherwise the copy belongs to whoever runs the rewrite.
  if ((id.owner != ::geteuid() || id.group != ::getegid()) &&
      ::fchown(fd, static_cast<uid_t>(id.owner), static_cast<gid_t>(id.group)) != 0 &&
      errno != EPERM)
    IOFAIL(site);
  if (::fchmod(fd, static_cast<mode_t>(id.mode)) != 0) IOFAIL(site);
}

void replace_file(const std::string& from, const std::string& to, Site site) {
  if (::rename(from.c_str(), to.c_str()) != 0) IOFAIL(site);
}

void sync_dir_of(const std::string& path, Site site) {
  const std::string dir = dir_prefix(path);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) IOFAIL(site);
  // Some file systems cannot sync a directory and say so with EINVAL.
  if (::fsync(fd) != 0 && errno != EINVAL) IOFAIL(site);
  ::close(fd);
}

std::uint32_t run_nonce() {
  return static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
         static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace tx
