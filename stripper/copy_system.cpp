// The part of the copy's system layer that every system shares. The system
// calls themselves are in copy_system_posix.cpp and copy_system_win32.cpp.
#include "copy_system.h"

#include "run_error.h"

namespace tx {

void copy_range(Handle from, std::uint64_t offset, std::uint64_t length, Handle to, Site read_site,
                Site write_site) {
  const std::uint64_t copied = system_copy(from, offset, length, to, read_site, write_site);
  offset += copied;
  length -= copied;
  char buf[64 * 1024];
  while (length > 0) {
    const std::size_t chunk = length > sizeof buf ? sizeof buf : static_cast<std::size_t>(length);
    const std::size_t got = read_at(from, buf, chunk, offset, read_site);
    if (got == 0) run_error(kLogChanged, read_site);
    write_all(to, buf, got, write_site);
    offset += got;
    length -= got;
  }
}

}  // namespace tx
