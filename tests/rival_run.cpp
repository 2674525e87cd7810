// A stand-in for a second TX_CLEAN run in the same current directory,
// preloaded into TX_CLEAN by a test. When TX_CLEAN renames a file onto the
// path TX_RIVAL_LOG, the rival does, in the moment before, what a run that
// starts then does with its temporary file: it removes the TMP.LOG in the
// current directory, if there is one, and makes an empty one afresh. Once
// per run. With TX_RIVAL_NO_DIR_LOCKS set, no directory can be locked, as in
// a directory the run may write to but not read. With TX_RIVAL_FAIL_AGAIN
// set, the next rename onto TX_RIVAL_LOG fails (EIO).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using RenameCall = int (*)(const char*, const char*);
using FlockCall = int (*)(int, int);

}  // namespace

extern "C" int flock(int fd, int operation) {
  static const auto real = reinterpret_cast<FlockCall>(dlsym(RTLD_NEXT, "flock"));
  struct stat st {};
  if (std::getenv("TX_RIVAL_NO_DIR_LOCKS") != nullptr && ::fstat(fd, &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    errno = ENOLCK;
    return -1;
  }
  return real(fd, operation);
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = reinterpret_cast<RenameCall>(dlsym(RTLD_NEXT, "rename"));
  static int renames = 0;
  const char* log = std::getenv("TX_RIVAL_LOG");
  if (log == nullptr || std::strcmp(to, log) != 0 || ++renames > 2) return real(from, to);
  if (renames == 2) {
    if (std::getenv("TX_RIVAL_FAIL_AGAIN") == nullptr) return real(from, to);
    errno = EIO;
    return -1;
  }
  if (::unlink("TMP.LOG") != 0 && errno != ENOENT) std::abort();
  const int fd = ::open("TMP.LOG", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  ::close(fd);
  return real(from, to);
}
