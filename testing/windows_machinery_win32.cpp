// The Windows machinery itself.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <stdexcept>

#include "windows_machinery.h"

namespace txtest {

bool set_access_rights(const std::string& path, const std::string& rights) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(rights.c_str(), SDDL_REVISION_1, &sd,
                                                            nullptr))
    return false;
  const bool set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, sd) != 0;
  LocalFree(sd);
  return set;
}

std::string access_rights(const std::string& path) {
  DWORD need = 0;
  GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
  std::string sd(need, '\0');
  if (need == 0 ||
      !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), need, &need))
    throw std::runtime_error("cannot read the access rights of " + path);
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
          sd.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
    throw std::runtime_error("cannot show the access rights of " + path);
  std::string shown = text;
  LocalFree(text);
  return shown;
}

HeldOpen::HeldOpen(const std::string& path)
    : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)) {
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
}

HeldOpen::~HeldOpen() { CloseHandle(handle_); }

}  // namespace txtest
