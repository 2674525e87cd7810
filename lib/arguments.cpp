// The command line, as the C runtime hands it over on every platform.
#include "platform.h"

namespace tx {

std::vector<std::string_view> program_arguments(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') args.emplace_back(argv[i]);
  return args;
}

}  // namespace tx
