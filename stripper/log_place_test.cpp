#include "log_place.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "probes.h"

namespace tx {
namespace {

struct PrefixCase {
  const char* path;
  const char* prefix;
};

// The directory a copy beside the log goes into: the log's own, named as
// the log's path names it, or the current one.
TEST(LogPlace, TheDirectoryPartOfALogsPath) {
  static const PrefixCase posix[] = {
      {"UP.LOG", "./"},
      {"logs/UP.LOG", "logs/"},
      {"/bbs/logs/UP.LOG", "/bbs/logs/"},
      {"/UP.LOG", "/"},
      {"a//UP.LOG", "a//"},
      {"C:\\BBS\\UP.LOG", "./"},  // a backslash is part of a name here
      {"../UP LOG", "../"},
  };
  static const PrefixCase windows[] = {
      {"UP.LOG", ".\\"},
      {"C:\\BBS\\LOGS\\UP.LOG", "C:\\BBS\\LOGS\\"},
      {"C:UP.LOG", "C:"},  // the current directory of drive C:
      {"logs/UP.LOG", "logs/"},
      {"C:\\BBS/logs\\UP.LOG", "C:\\BBS/logs\\"},
      {"\\\\server\\share\\UP.LOG", "\\\\server\\share\\"},
  };
  for (const PrefixCase& c : txtest::is_posix() ? std::span<const PrefixCase>(posix)
                                                : std::span<const PrefixCase>(windows))
    EXPECT_EQ(dir_prefix(c.path), c.prefix) << c.path;
}

}  // namespace
}  // namespace tx
