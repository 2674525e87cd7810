// POSIX has none of the Windows machinery: each part does nothing and says so.
#include <stdexcept>

#include "windows_machinery.h"

namespace txtest {

bool set_access_rights(const std::string&, const std::string&) { return false; }
std::string access_rights(const std::string&) { return ""; }

HeldOpen::HeldOpen(const std::string&) : handle_(nullptr) {
  throw std::logic_error("no sharing rules on POSIX");
}
HeldOpen::~HeldOpen() = default;

}  // namespace txtest
