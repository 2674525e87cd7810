// What Windows running the tests offers: none of the POSIX machinery.
#include "probes.h"

namespace txtest {

bool is_posix() { return false; }

bool running_as_root() { return false; }

bool have_command(const std::string&) { return false; }

std::vector<std::string> as_another_user(std::string& why) {
  why = "needs file owners and setpriv, which this system does not have";
  return {};
}

bool programs_sanitized() { return false; }

}  // namespace txtest
