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
// True when the programs under test carry the sanitizer runtime, which does
// not mix with preloaded fault-injection libraries.
bool programs_sanitized();
// Why fiu's preloaded library (fiu-run) cannot act on a program: it is built
// for another processor than the program, which then runs under an emulator
// or ignores the library. Empty when it can act.
std::string fiu_cannot_act_on(const std::string& program);
// Why a test cannot inject faults into program with fiu-run here (no POSIX,
// no fiu-utils, a sanitized build, another processor); empty when it can.
inline std::string fiu_unusable_for(const std::string& program) {
  if (!is_posix())
    return "needs fault injection into system calls (fiu), which this system does not have";
  if (!have_command("fiu-run")) return "fiu-run (Debian package fiu-utils) is not installed";
  if (programs_sanitized())
    return "fiu's preloaded library cannot run beside the sanitizer runtime";
  return fiu_cannot_act_on(program);
}
#define SKIP_UNLESS_FIU_ACTS_ON(program)                                                 \
  if (const std::string why_fiu = ::txtest::fiu_unusable_for(program); !why_fiu.empty()) \
  GTEST_SKIP() << why_fiu
// The fiu-run words that make every mapping of a file fail (ENODEV, as on a
// file system without mappings), so that TX_VIEW reads its logs; with
// read_error, every read then fails with that error number. The program and
// its arguments, when given, follow.
inline std::vector<std::string> fiu_no_mapping(int read_error = 0,
                                               const std::vector<std::string>& then = {}) {
  std::vector<std::string> words = {"/usr/bin/fiu-run", "-x", "-c",
                                    "enable name=posix/mm/mmap,failinfo=19"};
  if (read_error != 0) {
    words.push_back("-c");
    words.push_back("enable name=posix/io/rw/read,failinfo=" + std::to_string(read_error));
  }
  words.insert(words.end(), then.begin(), then.end());
  return words;
}

// Where TX_VIEW puts a report: the directory and the name joined with the
// system's separator, unless the directory already ends in one.
std::string report_path(const std::string& dir, const std::string& name);
char separator();
// The device that reads as an empty file.
std::string null_device();

}  // namespace txtest
