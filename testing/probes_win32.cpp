// What Windows running the tests offers: none of the POSIX machinery.
#include "probes.h"

namespace txtest {

bool is_posix() { return false; }

bool running_as_root() { return false; }

bool have_command(const std::string&) { return false; }

bool programs_sanitized() { return false; }

}  // namespace txtest
