// Shared pieces of the fuzz harnesses: a log in memory behind a file handle,
// and the plain reference split of a log that the reader must agree with.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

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

struct RefLine {
  std::string text;
  std::size_t offset;
};

// Byte by byte: CR ends a line, an LF right after it belongs to the line end,
// Ctrl-Z or the end of the bytes ends the log.
inline std::vector<RefLine> reference_lines(std::string_view bytes) {
  std::size_t n = bytes.find('\x1a');
  if (n == std::string_view::npos) n = bytes.size();
  std::vector<RefLine> lines;
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && bytes[j] != '\r') ++j;
    lines.push_back({std::string(bytes.substr(i, j - i)), i});
    if (j < n) {
      ++j;
      if (j < n && bytes[j] == '\n') ++j;
    }
    i = j;
  }
  return lines;
}

#define FUZZ_CHECK(cond)       \
  do {                         \
    if (!(cond)) std::abort(); \
  } while (0)

}  // namespace txfuzz
