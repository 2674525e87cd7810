#include "files.h"

namespace txtest {

char separator() { return '/'; }

std::string null_device() { return "/dev/null"; }

}  // namespace txtest
