// What TX_CLEAN's copy makes of a log, by the plain references: each line
// stripped (reference_strip) and ended in CR LF, and behind a Ctrl-Z every
// byte as it stands, the Ctrl-Z first, where anything follows it.
#pragma once

#include <string>

#include "reference_lines.h"
#include "reference_strip.h"

namespace txtest {

inline std::string reference_copy(const std::string& log) {
  std::string out;
  for (const RefLine& l : reference_lines(log)) out += reference_strip(l.text) + "\r\n";
  const std::size_t z = log.find('\x1a');
  if (z != std::string::npos && z + 1 < log.size()) out += log.substr(z);
  return out;
}

}  // namespace txtest
