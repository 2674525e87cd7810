// Where the programs put their files, and a file held in use, on POSIX.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "files.h"

namespace txtest {

char separator() { return '/'; }

std::string null_device() { return "/dev/null"; }

FileInUse::FileInUse(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
}

FileInUse::~FileInUse() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace txtest
