// What a POSIX system running the tests offers.
#include <unistd.h>

#include <cstdlib>

#include "probes.h"

namespace txtest {

bool is_posix() { return true; }

bool running_as_root() { return geteuid() == 0; }

bool have_command(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> as_another_user(std::string& why) {
  if (!running_as_root())
    why = "needs root to run a program as another user";
  else if (!have_command("setpriv"))
    why = "setpriv (Debian package util-linux) is missing";
  if (!why.empty()) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

bool programs_sanitized() {
#ifdef TX_PROGRAMS_SANITIZED
  return true;
#else
  return false;
#endif
}

}  // namespace txtest
