// A stand-in for a busy disk, preloaded into TX_CLEAN by a test: every fsync
// and fdatasync first waits TX_SYNC_MS milliseconds with every signal held
// off, as a sync that the kernel cannot interrupt holds them, and the file
// TX_SYNC_MARK exists from the start of the wait until the sync has returned,
// holding the sync's number and the wall clock's nanoseconds at its start.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using SyncCall = int (*)(int);

int slowly(SyncCall real, int fd) {
  static unsigned syncs = 0;
  const char* mark = std::getenv("TX_SYNC_MARK");
  const char* ms = std::getenv("TX_SYNC_MS");
  if (mark == nullptr || ms == nullptr) return real(fd);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  struct timespec start {};
  clock_gettime(CLOCK_REALTIME, &start);
  char number[48];
  const int n =
      std::snprintf(number, sizeof number, "%u %lld", ++syncs,
                    static_cast<long long>(start.tv_sec) * 1'000'000'000LL + start.tv_nsec);
  const int m = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (m >= 0) {
    if (::write(m, number, static_cast<std::size_t>(n)) != n) std::abort();
    ::close(m);
  }
  const long wait = std::atol(ms);
  struct timespec t {
    wait / 1000, (wait % 1000) * 1'000'000L
  };
  while (::nanosleep(&t, &t) != 0) {
  }
  const int result = real(fd);
  ::unlink(mark);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, "fsync"));
  return slowly(real, fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, "fdatasync"));
  return slowly(real, fd);
}
