// The part of the file layer that every system shares. The system calls
// themselves are in file_posix.cpp and file_win32.cpp.
#include "file.h"

#include <string>

#include "per_system.h"

namespace tx {

std::string join_path(std::string_view dir, std::string_view name) {
  // ADDBACKSLASH's rule with the system's separator (on Windows the
  // backslash itself; a slash does not count), on the whole path: a short
  // string would cut a long one at 255 bytes.
  const char separator = sys::path_separator();
  std::string path(dir);
  if (path.empty() || path.back() != separator) path += separator;
  path += name;
  return path;
}

}  // namespace tx
