// The wall clock and the step of file times on POSIX systems.
#include <sys/vfs.h>

#include <ctime>

#include "clocks.h"

namespace tx {

std::int64_t wall_clock_ns() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t time_step_ns(Handle h, const FileInfo& id) {
  // FAT keeps the time of a write to 2 seconds, and a file system that keeps
  // whole seconds (an ext4 of small inodes) shows times without a fraction.
  struct statfs fs {};
  constexpr long kMsdos = 0x4d44;
  if (::fstatfs(static_cast<int>(h), &fs) == 0 && static_cast<long>(fs.f_type) == kMsdos)
    return 2'000'000'000;
  if (id.modified_ns % 1'000'000'000 == 0 && id.changed_ns % 1'000'000'000 == 0)
    return 1'000'000'000;
  // Others take the time of a write from the clock that moves once a tick.
  struct timespec tick {};
  if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return 20'000'000;
  return 2 * (static_cast<std::int64_t>(tick.tv_sec) * 1'000'000'000 + tick.tv_nsec);
}

}  // namespace tx
