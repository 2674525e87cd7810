// Windows machinery, for tests that skip on POSIX: on POSIX each of these
// does nothing and says so.
#pragma once

#include <string>

namespace txtest {

// A file's access rights (the access control list of its security
// descriptor) in the system's string form, and setting them from that form.
// False or empty on POSIX.
bool set_access_rights(const std::string& path, const std::string& rights);
std::string access_rights(const std::string& path);

// A file held open by another program that lets others read it but not
// delete or replace it, the way a door keeps its log open. Tests of it skip
// on POSIX, which has no such sharing rules.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

 private:
  [[maybe_unused]] void* handle_;  // the Windows handle; POSIX has none
};

}  // namespace txtest
