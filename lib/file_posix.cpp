// The files of both programs on POSIX systems: the system calls only (what
// every system shares is in file.cpp).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "file.h"
#include "per_system.h"
#include "run_error.h"
#include "temp_file_system.h"

namespace tx {
namespace {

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

}  // namespace

char sys::path_separator() { return '/'; }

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

void seek_file(Handle h, std::uint64_t offset, Site site) {
  if (::lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_SET) < 0) io_error(site);
}

std::size_t read_at(Handle h, char* buf, std::size_t n, std::uint64_t offset, Site site) {
  for (;;) {
    const ssize_t r = ::pread(static_cast<int>(h), buf, n, static_cast<off_t>(offset));
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) io_error(site);
  }
}

bool read_exactly_at(Handle h, char* buf, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    const ssize_t r = ::pread(static_cast<int>(h), buf, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= static_cast<std::size_t>(r);
    offset += static_cast<std::uint64_t>(r);
  }
  return true;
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

bool target_info(const std::string& path, FileInfo& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  id = id_of(st);
  return true;
}

Handle create_new_file(const std::string& path, Readers readers) {
  const mode_t mode = readers == Readers::kShared ? 0666 : S_IRUSR | S_IWUSR;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return fd < 0 ? kNoHandle : fd;
}

Replaced replace_entry(const std::string& from, const std::string& to) {
  // POSIX replaces a file whoever has it open: nothing to wait for.
  if (::rename(from.c_str(), to.c_str()) == 0) return Replaced::kDone;
  return errno == EXDEV ? Replaced::kOtherDevice : Replaced::kFailed;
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

// The mark of a temporary file: an extended attribute in the user's
// namespace, which every user may set on a file of their own.
const char* const kTempMark = kTempMarkName.data();

void mark_temp(Handle h) {
  // A file system without user attributes keeps no mark.
  (void)::fsetxattr(static_cast<int>(h), kTempMark, "1", 1, 0);
}

void unmark_temp(const std::string& path) { (void)::lremovexattr(path.c_str(), kTempMark); }

Handle open_for_look(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd < 0 ? kNoHandle : fd;
}

bool regular_file_info(Handle h, FileInfo& id) {
  struct stat st {};
  if (::fstat(static_cast<int>(h), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = id_of(st);
  return true;
}

bool owner_may_be_a_run(const FileInfo& id) { return id.owner == ::geteuid() || ::geteuid() == 0; }

// The lock mark_in_use holds, tried without waiting.
bool unused_by_a_run(Handle h) { return ::flock(static_cast<int>(h), LOCK_EX | LOCK_NB) == 0; }

bool bears_temp_mark(Handle h) {
  char mark = 0;
  return ::fgetxattr(static_cast<int>(h), kTempMark, &mark, 1) == 1;
}

bool remove_looked_at(Handle, const std::string& path, const FileInfo& id) {
  // The name is removed, not the file: only while it still leads to the
  // file looked at.
  FileInfo at_name;
  return path_info(path, at_name) && same_file(at_name, id) && ::unlink(path.c_str()) == 0;
}

void close_look(Handle h) { ::close(static_cast<int>(h)); }

}  // namespace tx
