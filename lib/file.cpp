// The part of the file layer that every system shares. The system calls
// themselves are in file_posix.cpp and file_win32.cpp.
#include "file.h"

#include <algorithm>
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

bool is_one_of(const FileInfo& id, const std::vector<FileInfo>& ids) {
  return std::any_of(ids.begin(), ids.end(), [&](const FileInfo& i) { return same_file(i, id); });
}

void add_named_file(std::vector<FileInfo>& ids, const std::string& path) {
  FileInfo id;
  if (path_info(path, id)) ids.push_back(id);
  if (target_info(path, id)) ids.push_back(id);
}

}  // namespace tx
