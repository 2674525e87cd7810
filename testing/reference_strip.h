// The path strip written out plainly, byte by byte, that the strip must
// agree with: for a line of 18 bytes or more with ":" at byte 18, bytes 17
// up to the last backslash of the file field go, the field ending before
// the first " -" from byte 17 on; without a backslash at byte 19 or later
// only bytes 17 and 18 go.
#pragma once

#include <cstddef>
#include <string>

namespace txtest {

inline std::string reference_strip(const std::string& line) {
  if (line.size() < 18 || line[17] != ':') return line;
  std::size_t end = line.size();
  for (std::size_t i = 16; i + 1 < line.size(); ++i)
    if (line[i] == ' ' && line[i + 1] == '-') {
      end = i;
      break;
    }
  std::size_t cut = 18;
  for (std::size_t i = end; i > 18; --i)
    if (line[i - 1] == '\\') {
      cut = i;
      break;
    }
  return line.substr(0, 16) + line.substr(cut);
}

}  // namespace txtest
