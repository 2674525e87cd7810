// The log's place on Windows.
#include <string>

#include "file.h"
#include "handle_win32.h"
#include "log_place.h"
#include "run_error.h"

namespace tx {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::uint64_t current_dir_device(Site site) {
  FileInfo id;
  if (!path_info(".", id)) io_error(site);
  return id.device;
}

std::string resolved_path(const std::string& path, Site site, Missing missing) {
  // The final path of the open file, so that a log named through a link is
  // replaced where the link points.
  const HANDLE h =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && missing == Missing::kAllowed) return "";
  if (h == INVALID_HANDLE_VALUE) io_error(site);
  std::string final(32768, '\0');
  const DWORD n = ::GetFinalPathNameByHandleA(h, final.data(), static_cast<DWORD>(final.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (n == 0 || n >= final.size()) {
    ::SetLastError(error);
    io_error(site);
  }
  final.resize(n);
  // "\\?\C:\..." names a drive path, "\\?\UNC\server\..." a share.
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + final.substr(8);
  if (final.rfind("\\\\?\\", 0) == 0) return final.substr(4);
  return final;
}

std::string dir_prefix(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1]) && path[end - 1] != ':') --end;
  if (end == 0) return ".\\";
  return path.substr(0, end);
}

void sync_dir_of(const std::string&, Site) {
  // MOVEFILE_WRITE_THROUGH has already made the new entry durable.
}

}  // namespace tx
