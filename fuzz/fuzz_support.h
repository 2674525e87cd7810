// Shared pieces of the fuzz harnesses: a log in memory behind a file handle,
// and the plain reference split of a log (shared with the unit tests).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "handle.h"
#include "reference_lines.h"

namespace txfuzz {

// One memory file for the whole run, refilled for every input.
inline tx::Handle memory_log(std::string_view bytes) {
  static const int fd = memfd_create("fuzz-log", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, 0, SEEK_SET) != 0)
    std::abort();
  return fd;
}

using txtest::reference_lines;
using txtest::RefLine;

#define FUZZ_CHECK(cond)       \
  do {                         \
    if (!(cond)) std::abort(); \
  } while (0)

}  // namespace txfuzz
