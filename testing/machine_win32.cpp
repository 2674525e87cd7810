#include "machine.h"

namespace txtest {

bool is_posix() { return false; }

char separator() { return '\\'; }

std::string report_path(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() != '\\' ? dir + "\\" + name : dir + name;
}

std::string null_device() { return "NUL"; }

bool running_as_root() { return false; }

bool have_command(const std::string&) { return false; }

bool programs_sanitized() { return false; }

std::string fiu_cannot_act_on(const std::string&) { return "fiu works on POSIX systems only"; }

}  // namespace txtest
