// What starting a program means on every system (process.h).
#include "process.h"

#include <cstdlib>
#include <sstream>

namespace txtest {

// The launcher comes from TX_TEST_LAUNCHER, which the tests of a build for
// another processor have set (the Windows tests, which Wine itself runs,
// have none).
std::vector<std::string> launch_words(const std::vector<std::string>& wrapper,
                                      const std::string& program,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words = wrapper;
  if (const char* launcher = std::getenv("TX_TEST_LAUNCHER"); launcher && *launcher) {
    std::istringstream in(launcher);
    for (std::string w; in >> w;) words.push_back(w);
  }
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace txtest
