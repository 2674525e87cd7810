// Where the programs put their files, and a file held in use, on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "files.h"

namespace txtest {

char separator() { return '\\'; }

std::string null_device() { return "NUL"; }

bool mark_as_temp(const std::string&) { return false; }
bool has_temp_mark(const std::string&) { return false; }

FileInUse::FileInUse(const std::string& path)
    : handle_(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  held_ = handle_ != INVALID_HANDLE_VALUE;
}

FileInUse::~FileInUse() {
  if (held_) ::CloseHandle(handle_);
}

}  // namespace txtest
