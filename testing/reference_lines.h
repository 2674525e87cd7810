// A plain reference split of a log, byte by byte, that the line reader must
// agree with: CR ends a line, an LF right after it belongs to the line end,
// a Ctrl-Z or the end of the bytes ends the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace txtest {

struct RefLine {
  std::string text;
  std::size_t offset;  // where the line starts
};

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

}  // namespace txtest
