// Paths and names as the console shows them. A name comes from outside (a
// file a caller uploaded, a directory someone else made) and may hold
// control bytes that would steer the sysop's terminal: every byte below 0x20,
// and 0x7F, is shown as "?". The files the programs write keep the bytes.
#pragma once

#include <string>
#include <string_view>

namespace tx {

inline std::string shown_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return shown;
}

}  // namespace tx
