// The POSIX machinery itself.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_machinery.h"

namespace txtest {

bool make_fifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

// Read and write, so that the open does not wait for a reader.
FifoWriter::FifoWriter(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}

bool FifoWriter::write(const std::string& bytes) {
  return fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void FifoWriter::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool mount_tmpfs(const std::string& path, const std::string& size) {
  mkdir(path.c_str(), 0755);
  return mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

void unmount(const std::string& path) { umount2(path.c_str(), MNT_DETACH); }

bool set_owner(const std::string& path, unsigned owner, unsigned group) {
  return chown(path.c_str(), owner, group) == 0;
}

bool owner_of(const std::string& path, unsigned& owner, unsigned& group) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  owner = st.st_uid;
  group = st.st_gid;
  return true;
}

}  // namespace txtest
