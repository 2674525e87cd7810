// fiu is for POSIX systems only.
#include "fault_injection.h"

namespace txtest {

std::string fiu_cannot_act_on(const std::string&) { return "fiu works on POSIX systems only"; }

}  // namespace txtest
