// POSIX machinery, for tests that skip elsewhere (see is_posix in
// probes.h): on Windows each of these does nothing and says so.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "probes.h"

namespace txtest {

bool make_fifo(const std::string& path);

// The writing end of a FIFO, held by the test alone (the programs it starts
// do not inherit it), so that closing it ends what a reader reads.
class FifoWriter {
 public:
  explicit FifoWriter(const std::string& path);
  ~FifoWriter() { close(); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;
  bool write(const std::string& bytes);
  void close();

 private:
  int fd_ = -1;
};
bool mount_tmpfs(const std::string& path, const std::string& size);  // root only
void unmount(const std::string& path);
bool set_owner(const std::string& path, unsigned owner, unsigned group);
bool owner_of(const std::string& path, unsigned& owner, unsigned& group);

// A small file system of its own, mounted at path for one test (root only)
// and unmounted when the object goes; a test that needs it skips through
// SKIP_UNLESS_MOUNTED when it is not there.
class Tmpfs {
 public:
  Tmpfs(const std::string& path, const std::string& size) : path_(path) {
    mounted_ = running_as_root() && mount_tmpfs(path, size);
  }
  ~Tmpfs() {
    if (mounted_) unmount(path_);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

#define SKIP_UNLESS_MOUNTED(tmpfs)                                      \
  SKIP_UNLESS_POSIX("a tmpfs mount");                                   \
  if (!::txtest::running_as_root())                                     \
    GTEST_SKIP() << "needs root to mount a tmpfs; not running as root"; \
  if (!(tmpfs).mounted()) GTEST_SKIP() << "mounting a tmpfs failed here"

}  // namespace txtest
