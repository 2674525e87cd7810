// Fault injection into the programs' system calls with fiu (fiu-run): whether
// it can act here, and the words that start a program under it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes.h"

namespace txtest {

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
// Why a library of the tests' own cannot be preloaded into program here (a
// sanitized build, another processor); empty when it can.
inline std::string preload_unusable_for(const std::string& program) {
  if (programs_sanitized()) return "a preloaded library cannot run beside the sanitizer";
  const std::string no = fiu_cannot_act_on(program);
  return no.empty() ? no : "a preloaded library cannot act here either: " + no;
}
#define SKIP_UNLESS_PRELOAD_ACTS_ON(program)                                   \
  if (const std::string why_preload = ::txtest::preload_unusable_for(program); \
      !why_preload.empty())                                                    \
  GTEST_SKIP() << why_preload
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

}  // namespace txtest
