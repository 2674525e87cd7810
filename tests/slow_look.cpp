// A stand-in for a machine with thousands of the run's user's processes,
// preloaded into TX_CLEAN by a test: each look through /proc for writers
// takes TX_LOOK_MS milliseconds longer, spent at its end, as the run closes
// its listing of /proc.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace {

using ClosedirCall = int (*)(DIR*);

bool is_proc(DIR* d) {
  struct stat listed {
  }, proc{};
  return ::fstat(::dirfd(d), &listed) == 0 && ::stat("/proc", &proc) == 0 &&
         listed.st_dev == proc.st_dev && listed.st_ino == proc.st_ino;
}

}  // namespace

extern "C" int closedir(DIR* d) {
  static const auto real = reinterpret_cast<ClosedirCall>(dlsym(RTLD_NEXT, "closedir"));
  const char* ms = std::getenv("TX_LOOK_MS");
  if (ms != nullptr && is_proc(d)) {
    const long n = std::strtol(ms, nullptr, 10);
    struct timespec t {
      static_cast<time_t>(n / 1000), (n % 1000) * 1'000'000L
    };
    while (::nanosleep(&t, &t) != 0) {
    }
  }
  return real(d);
}
