// What the system running the tests is and offers, for tests that need it,
// and the skips of those that cannot run where it is missing. Pseudo-
// terminals, FIFOs, tmpfs mounts, permission bits, owners and fault
// injection into system calls are POSIX machinery; where it is missing
// (Windows), a test that needs it skips with a reason.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace txtest {

bool is_posix();
#define SKIP_UNLESS_POSIX(what) \
  if (!::txtest::is_posix()) GTEST_SKIP() << "needs " what ", which this system does not have"
bool running_as_root();
bool have_command(const std::string& name);
// The words that run a program as an ordinary user (65534) who owns neither
// the logs nor the directories of a test (setpriv, as root): the system
// grants such a run no lease on a log it does not own. Empty where that
// cannot be had here, with the reason in why.
std::vector<std::string> as_another_user(std::string& why);
// True when the programs under test carry the sanitizer runtime, which does
// not mix with preloaded fault-injection libraries.
bool programs_sanitized();

}  // namespace txtest
