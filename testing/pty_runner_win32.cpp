// Windows has no pseudo-terminal; the tests that need one skip there before
// they get here.
#include <stdexcept>

#include "pty_runner.h"

namespace txtest {

PtyResult run_in_pty(const std::string&, const std::vector<std::string>&, const std::string&,
                     unsigned short, bool, const PtyWatcher&) {
  throw std::logic_error("no pseudo-terminal on this system");
}

}  // namespace txtest
