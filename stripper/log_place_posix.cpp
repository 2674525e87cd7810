// The log's place on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "log_place.h"
#include "run_error.h"

namespace tx {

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

}  // namespace tx
