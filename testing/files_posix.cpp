// Where the programs put their files, and a file held in use, on POSIX.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "files.h"

namespace txtest {

char separator() { return '/'; }

std::string null_device() { return "/dev/null"; }

bool mark_as_temp(const std::string& path) {
  return ::lsetxattr(path.c_str(), "user.torvexal.temp", "1", 1, 0) == 0;
}

bool has_temp_mark(const std::string& path) {
  char value = 0;
  return ::lgetxattr(path.c_str(), "user.torvexal.temp", &value, 1) >= 0;
}

FileInUse::FileInUse(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
}

FileInUse::~FileInUse() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace txtest
